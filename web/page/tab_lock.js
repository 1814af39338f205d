// Tabs of the page's origin take turns at the printer through Web Locks
// (navigator.locks); a tab closed meanwhile gives up what it held.
// - An update holds UPDATE_LOCK from the press of the start button until
//   the printer has left the bus or the update has failed: one update per
//   browser, and no tab touches a printer that is being written or is about
//   to restart.
// - Each use of the printer, a check or an update, holds PRINTER_LOCK, so
//   two tabs never open it at once (the second one's claim would fail).
export const UPDATE_LOCK = 'lmx-printer-update';
export const PRINTER_LOCK = 'lmx-printer';

export class TabLock {
  // locks: navigator.locks, or nothing in a browser without Web Locks (the
  // page then goes ahead as before).
  constructor(locks) {
    this.locks = locks || null;
    this.releaseHeld = null;
  }

  get held() {
    return this.releaseHeld !== null;
  }

  // True once this tab holds the update lock and the printer; false at once
  // when another tab updates.
  async acquire() {
    if (!this.locks || this.held) return true;
    const releases = [];
    const hold = (name, options) => new Promise((resolve, reject) => {
      this.locks.request(name, options, (lock) => {
        resolve(Boolean(lock));
        return lock ? new Promise((release) => releases.push(release)) : undefined;
      }).catch(reject);
    });
    try {
      if (!(await hold(UPDATE_LOCK, { ifAvailable: true }))) return false;
    } catch (error) {
      return true;  // locks refused to this document: it goes ahead alone
    }
    await hold(PRINTER_LOCK, {});  // a check in another tab ends first
    this.releaseHeld = () => releases.forEach((release) => release());
    return true;
  }

  release() {
    const release = this.releaseHeld;
    this.releaseHeld = null;
    if (release) release();
  }

  // Runs a check of the printer while no other tab uses it.
  whileChecking(check) {
    if (!this.locks || this.held) return check();
    return this.locks.request(PRINTER_LOCK, check);
  }

  // True while another tab updates a printer.
  async heldElsewhere() {
    if (!this.locks || this.held) return false;
    try {
      const { held } = await this.locks.query();
      return held.some((lock) => lock.name === UPDATE_LOCK);
    } catch (error) {
      return false;  // locks refused to this document: no other tab to wait for
    }
  }

  // Settles once no tab updates a printer.
  whenFree() {
    if (!this.locks) return Promise.resolve();
    return this.locks.request(UPDATE_LOCK, () => undefined);
  }
}
