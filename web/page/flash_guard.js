// While the firmware is written and until the printer has left the bus:
// leaving the page asks first, and the screen is kept on (a sleeping
// computer can cut the printer off). Both end with release().
// document.body.dataset.guard says "engaged" meanwhile, and
// dataset.wakeLock "held" while the browser grants the screen wake lock.
export class FlashGuard {
  constructor(window, document, navigator) {
    this.window = window;
    this.document = document;
    this.navigator = navigator;
    this.engaged = false;
    this.wakeLock = null;
    this.onBeforeUnload = (event) => {
      event.preventDefault();
      event.returnValue = '';
    };
    // The browser lets a wake lock go whenever the page is hidden.
    this.onVisibilityChange = () => {
      if (this.engaged && this.document.visibilityState === 'visible' && !this.wakeLock) this.requestWakeLock();
    };
  }

  engage() {
    if (this.engaged) return;
    this.engaged = true;
    this.window.addEventListener('beforeunload', this.onBeforeUnload);
    this.document.addEventListener('visibilitychange', this.onVisibilityChange);
    this.document.body.dataset.guard = 'engaged';
    this.requestWakeLock();
  }

  release() {
    if (!this.engaged) return;
    this.engaged = false;
    this.window.removeEventListener('beforeunload', this.onBeforeUnload);
    this.document.removeEventListener('visibilitychange', this.onVisibilityChange);
    delete this.document.body.dataset.guard;
    const lock = this.wakeLock;
    this.wakeLock = null;
    delete this.document.body.dataset.wakeLock;
    if (lock) lock.release().catch(() => {});
  }

  async requestWakeLock() {
    if (!this.navigator.wakeLock) return;
    let lock;
    try {
      lock = await this.navigator.wakeLock.request('screen');
    } catch (error) {
      return;  // refused (a hidden page, a policy): the update goes on without it
    }
    if (!this.engaged || this.wakeLock) {
      lock.release().catch(() => {});
      return;
    }
    this.wakeLock = lock;
    this.document.body.dataset.wakeLock = 'held';
    lock.addEventListener('release', () => {
      if (this.wakeLock !== lock) return;
      this.wakeLock = null;
      delete this.document.body.dataset.wakeLock;
    });
  }
}
