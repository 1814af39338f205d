// The page's state machine, as the dialog's: a printer that arrives is
// checked, the start button writes the firmware, the page waits for that
// printer to leave the bus and then says the update is complete. It never
// speaks the printer's protocol: the update logic does, in WebAssembly.
import { linkFailureMessage, MODULE_FAILED, surveyFailureMessage } from './failure_messages.js';
import { CHECK_UP_TO_DATE, CHECK_UPDATE_NEEDED, ModuleLoadError } from './updater_module.js';

// States in which an arriving or leaving printer is looked at again.
const RECHECKED_ON_ARRIVAL = new Set(['no-device', 'checking', 'update-available', 'up-to-date', 'completed', 'failed']);
const RECHECKED_ON_DEPARTURE = new Set(['no-device', 'checking', 'update-available', 'up-to-date']);
const SEVERAL = Symbol('several printers');
// States in which the printer last looked at is being or has been checked.
const SETTLED_OR_CHECKING = new Set(['checking', 'update-available', 'up-to-date']);
// States in which the update runs: an arrival then is looked at once it ends.
const UPDATING = new Set(['updating', 'wait-disconnect']);
// States in which the printer the page used may leave without coming back:
// a printer without a serial number loses the browser's grant when it
// leaves, and returns without a word to the page.
const WATCHED_FOR_RETURN = new Set([...RECHECKED_ON_DEPARTURE, 'failed']);
// How long a printer that left may take to come back granted before the
// page asks for it to be chosen again: a replug takes a few seconds.
export const RETURN_WAIT_MS = 8000;

// The dialog's bar positions: 10 at the start, then 26, 43 and 60 for the
// logic's 33, 66 and 100 percent.
export function progressPosition(percent) {
  return Math.trunc((percent * 50) / 100) + 10;
}

export class PageController {
  constructor({ view, printers, updater, guard, platform, tabLock = null, returnWait = RETURN_WAIT_MS }) {
    this.view = view;
    this.platform = platform || '';  // the browser's platform, for the sentence about an open refused
    this.printers = printers;
    this.updater = updater;
    this.guard = guard;
    this.tabLock = tabLock;   // one update per browser (tab_lock.js)
    this.returnWait = returnWait;
    this.returnTimer = null;  // running while the printer used may come back
    this.arrivedWhileUpdating = false;
    this.otherTabUpdating = false;
    this.state = null;
    this.printer = null;      // the printer last checked
    this.chosen = null;       // the printer the user picked in the chooser
    this.departing = null;    // the printer whose departure completes the update
    this.busy = false;        // a check or the update is talking to a printer
    this.lookAgain = false;   // a change came while busy: survey once more
    this.startAfterCheck = false;
    this.refusal = null;      // why the browser refused the chooser, once it did
  }

  unsupported() {
    this.show('unsupported');
  }

  // In a frame of another site: no printer is touched, the page only offers
  // itself on its own.
  framed(url) {
    this.show('unsupported', 'framed');
    this.view.addLink(url, 'open-alone');
  }

  async start() {
    this.show('no-device');
    this.view.onStart(() => this.startUpdate());
    this.view.onChoose(() => this.choose());
    if (this.updater.loaded && !(await this.updater.loaded())) {
      this.show('unsupported', MODULE_FAILED);
      return;
    }
    this.printers.onArrival((device) => this.arrived(device));
    this.printers.onDeparture((device) => this.left(device));
    await this.survey();
  }

  show(state, messageKey) {
    this.state = state;
    this.view.show(state, messageKey);
  }

  arrived(device) {
    this.stopWaitingForReturn();
    // The browser may announce a printer the page has already found and is
    // checking or has checked: a device that comes back is a new object.
    if (device && device === this.printer && SETTLED_OR_CHECKING.has(this.state)) return undefined;
    if (RECHECKED_ON_ARRIVAL.has(this.state)) return this.survey();
    if (UPDATING.has(this.state)) this.arrivedWhileUpdating = true;
    return undefined;
  }

  left(device) {
    if (this.state === 'wait-disconnect' && device === this.departing) return this.complete();
    if (device === this.printer && WATCHED_FOR_RETURN.has(this.state)) this.waitForReturn();
    if (RECHECKED_ON_DEPARTURE.has(this.state)) return this.survey();
    return undefined;
  }

  // The printer used has left: unless a granted printer arrives in time,
  // the page asks for it to be chosen again.
  waitForReturn() {
    this.stopWaitingForReturn();
    this.returnTimer = setTimeout(() => this.notBackGranted(), this.returnWait);
  }

  stopWaitingForReturn() {
    clearTimeout(this.returnTimer);
    this.returnTimer = null;
  }

  async notBackGranted() {
    this.returnTimer = null;
    const quiet = () => !this.busy && !this.otherTabUpdating && WATCHED_FOR_RETURN.has(this.state);
    if (!quiet() || (await this.attachedOrNone()).length > 0 || !quiet()) return;
    this.printer = null;
    this.show('no-device', 'choose-again');
  }

  // An arrival during the update is looked at once it has ended, when a
  // granted printer is there to check.
  async surveyArrivalsAfterUpdate() {
    if (!this.arrivedWhileUpdating) return;
    this.arrivedWhileUpdating = false;
    if ((await this.attachedOrNone()).length > 0) await this.survey();
  }

  async choose() {
    let device;
    try {
      device = await this.printers.choose();
    } catch (error) {
      console.warn('lmx: the printer chooser failed', error);
      this.showRefusal(error);
      return;
    }
    if (!device || !RECHECKED_ON_ARRIVAL.has(this.state)) return;
    this.stopWaitingForReturn();
    this.chosen = device;
    await this.survey();
  }

  // Finds the printer to use among the attached ones and checks it; one
  // survey at a time, and once more if something changed meanwhile.
  async survey() {
    if (this.busy || this.otherTabUpdating) {
      this.lookAgain = true;
      return;
    }
    this.busy = true;
    let otherTab = false;
    try {
      do {
        this.lookAgain = false;
        otherTab = Boolean(this.tabLock) && await this.tabLock.heldElsewhere();
        if (!otherTab) await this.checkWithoutOtherTabs();
      } while (this.lookAgain && !otherTab);
    } finally {
      this.busy = false;
    }
    if (otherTab) {
      await this.waitForOtherTab();
      return;
    }
    this.showRefusalAgain();
    if (this.startAfterCheck) {
      this.startAfterCheck = false;
      if (this.state === 'update-available') await this.startUpdate();
    }
  }

  checkWithoutOtherTabs() {
    return this.tabLock ? this.tabLock.whileChecking(() => this.checkAttached()) : this.checkAttached();
  }

  // The browser may refuse to list printers at all (a host's
  // Permissions-Policy without usb).
  async attachedOrRefusal() {
    try {
      return await this.printers.attached();
    } catch (error) {
      console.warn('lmx: the browser refused the list of printers', error);
      this.printer = null;
      this.show('no-device', surveyFailureMessage(error));
      return null;
    }
  }

  // The attached printers, none where the browser refuses the list.
  async attachedOrNone() {
    try {
      return await this.printers.attached();
    } catch (error) {
      console.warn('lmx: the browser refused the list of printers', error);
      return [];
    }
  }

  // Why the browser refused the chooser, said where no printer is in use;
  // a survey under way says it once it has found none.
  showRefusal(error) {
    const messageKey = surveyFailureMessage(error);
    if (!messageKey) return;
    this.refusal = messageKey;
    if (this.state === 'no-device' && !this.busy) this.show('no-device', messageKey);
  }

  showRefusalAgain() {
    if (this.refusal && this.state === 'no-device' && !this.printer) this.show('no-device', this.refusal);
  }

  // Why the last call could not use the attached printer, or undefined.
  failureMessage() {
    return linkFailureMessage(this.updater.lastFailure, this.platform) || undefined;
  }

  async checkAttached() {
    const attached = await this.attachedOrRefusal();
    if (!attached) return;
    const printer = this.pick(attached);
    if (printer === SEVERAL) {
      // Never write to one of two printers the page cannot tell apart.
      this.printer = null;
      this.show('no-device', 'several');
    } else if (!printer) {
      this.printer = null;
      this.show('no-device');
    } else {
      await this.check(printer);
    }
  }

  pick(attached) {
    if (this.chosen && attached.includes(this.chosen)) return this.chosen;
    if (attached.length === 1) return attached[0];
    return attached.length === 0 ? null : SEVERAL;
  }

  async check(printer) {
    this.printer = printer;
    try {
      if ((await this.updater.checkConnection(printer)) !== 1) {
        this.show('no-device', this.failureMessage());
        return;
      }
      this.show('checking');
      const result = await this.updater.checkFirmwareVersion(printer);
      if (result === CHECK_UPDATE_NEEDED) this.show('update-available');
      else if (result === CHECK_UP_TO_DATE) this.show('up-to-date');
      else this.show('no-device', this.failureMessage());
    } catch (error) {
      console.warn('lmx: the check failed', error);
      if (error instanceof ModuleLoadError) this.show('unsupported', MODULE_FAILED);
      else this.show('no-device');
    }
  }

  async startUpdate() {
    if (this.state !== 'update-available' || this.startAfterCheck) return;
    if (this.busy) {
      // Never open the printer twice at once: start once the running check
      // has answered, if it still finds the update needed.
      this.startAfterCheck = true;
      this.view.enableStart(false);
      return;
    }
    this.busy = true;
    this.view.enableStart(false);  // one press, one update
    if (this.tabLock && !(await this.tabLock.acquire())) {
      this.busy = false;
      await this.waitForOtherTab();
      return;
    }
    const printer = this.printer;
    let result = 0;
    this.guard.engage();
    this.show('updating');
    this.view.setProgress(10);
    try {
      result = await this.updater.updateFirmware(printer, (percent) => this.view.setProgress(progressPosition(percent)));
    } catch (error) {
      console.warn('lmx: the update failed', error);
    } finally {
      this.busy = false;
    }
    if (result !== 1) {
      this.guard.release();
      if (this.tabLock) this.tabLock.release();
      this.show('failed');
      // A printer that left during the update may come back without its grant.
      if (!(await this.attachedOrNone()).includes(printer)) this.waitForReturn();
      await this.surveyArrivalsAfterUpdate();
      return;
    }
    this.view.setProgress(60);
    this.departing = printer;
    this.show('wait-disconnect');
    // It may have left before the state was shown.
    const attached = await this.attachedOrNone();
    if (this.state === 'wait-disconnect' && !attached.includes(printer)) this.complete();
  }

  complete() {
    if (this.chosen === this.departing) this.chosen = null;
    this.departing = null;
    this.printer = null;
    this.guard.release();
    if (this.tabLock) this.tabLock.release();
    this.show('completed');
    return this.surveyArrivalsAfterUpdate();
  }

  // Another tab updates a printer: this one writes nothing, says so, and
  // checks the printer again once that update is over.
  async waitForOtherTab() {
    this.otherTabUpdating = true;
    this.printer = null;
    this.show('no-device', 'other-tab');
    try {
      await this.tabLock.whenFree();
    } finally {
      this.otherTabUpdating = false;
    }
    await this.survey();
  }
}
