// navigator.locks for pages that share one origin: exclusive locks by name,
// handed on in request order, with ifAvailable and query(), as the Web
// Locks API grants them.
export class FakeLocks {
  constructor() {
    this.held = new Set();
    this.waiting = new Map();  // name -> resolvers, in request order
  }

  async request(name, options, callback) {
    if (typeof options === 'function') [options, callback] = [{}, options];
    if (this.held.has(name)) {
      if (options.ifAvailable) return callback(null);
      await new Promise((resolve) => this.queue(name).push(resolve));
    } else {
      this.held.add(name);
    }
    try {
      return await callback({ name, mode: 'exclusive' });
    } finally {
      const next = this.queue(name).shift();
      if (next) next();  // still held: the next one's
      else this.held.delete(name);
    }
  }

  queue(name) {
    if (!this.waiting.has(name)) this.waiting.set(name, []);
    return this.waiting.get(name);
  }

  async query() {
    return { held: [...this.held].map((name) => ({ name, mode: 'exclusive' })), pending: [] };
  }
}
