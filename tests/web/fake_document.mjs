// Just enough of a document for the page's view: the elements of its
// contract, their text, enabled state, value, attributes and focus, and
// click handlers.
class FakeElement {
  constructor(id, document) {
    this.id = id;
    this.document = document;
    this.textContent = '';
    this.disabled = false;
    this.hidden = false;
    this.value = 0;
    this.attributes = {};
    this.handlers = [];
  }

  setAttribute(name, value) {
    this.attributes[name] = String(value);
  }

  focus() {
    this.document.activeElement = this;
  }

  addEventListener(type, handler) {
    if (type === 'click') this.handlers.push(handler);
  }

  // A person's click: nothing happens on a disabled button.
  click() {
    if (this.disabled) return [];
    return this.handlers.map((handler) => handler());
  }
}

export class FakeDocument {
  constructor() {
    this.elements = {};
    for (const id of ['title', 'description', 'message-frame', 'message', 'progress', 'buttons', 'start', 'connect', 'version']) {
      this.elements[id] = new FakeElement(id, this);
    }
    this.body = { dataset: {} };
    this.activeElement = this.body;
    this.documentElement = { lang: '' };
    this.title = '';
    this.states = [];      // every state shown, in order
    this.positions = [];   // every bar position set, in order
    const body = this.body;
    const states = this.states;
    let state;
    Object.defineProperty(body.dataset, 'state', {
      enumerable: true,
      get: () => state,
      set: (value) => { state = value; states.push(value); },
    });
    const bar = this.elements.progress;
    let position = 0;
    Object.defineProperty(bar, 'value', {
      get: () => position,
      set: (value) => { position = value; this.positions.push(value); },
    });
  }

  getElementById(id) {
    return this.elements[id] || null;
  }
}

// The flash guard's record: when it was engaged and released.
export class RecordingGuard {
  constructor() {
    this.engaged = false;
    this.history = [];
  }

  engage() {
    this.engaged = true;
    this.history.push('engage');
  }

  release() {
    if (!this.engaged) return;
    this.engaged = false;
    this.history.push('release');
  }
}
