// One update per browser: every tab of the page's origin takes the same Web
// Lock (navigator.locks) from the press of the start button until the
// printer has left the bus or the update has failed. A tab closed meanwhile
// gives it up with it.
export const UPDATE_LOCK = 'lmx-printer-update';

export class TabLock {
  // locks: navigator.locks, or nothing in a browser without Web Locks (the
  // update then goes ahead as before).
  constructor(locks) {
    this.locks = locks || null;
    this.releaseHeld = null;
  }

  get held() {
    return this.releaseHeld !== null;
  }

  // True once this tab holds the lock; false at once when another tab does.
  acquire() {
    if (!this.locks || this.held) return Promise.resolve(true);
    return new Promise((resolve, reject) => {
      this.locks.request(UPDATE_LOCK, { ifAvailable: true }, (lock) => {
        if (!lock) {
          resolve(false);
          return undefined;
        }
        resolve(true);
        return new Promise((release) => { this.releaseHeld = release; });
      }).catch(reject);
    });
  }

  release() {
    const release = this.releaseHeld;
    this.releaseHeld = null;
    if (release) release();
  }

  // True while another tab updates a printer.
  async heldElsewhere() {
    if (!this.locks || this.held) return false;
    const { held } = await this.locks.query();
    return held.some((lock) => lock.name === UPDATE_LOCK);
  }

  // Settles once no tab holds the lock.
  whenFree() {
    if (!this.locks) return Promise.resolve();
    return this.locks.request(UPDATE_LOCK, () => undefined);
  }
}
