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

// The dialog's bar positions: 10 at the start, then 26, 43 and 60 for the
// logic's 33, 66 and 100 percent.
export function progressPosition(percent) {
  return Math.trunc((percent * 50) / 100) + 10;
}

export class PageController {
  constructor({ view, printers, updater, guard, platform }) {
    this.view = view;
    this.platform = platform || '';  // the browser's platform, for the sentence about an open refused
    this.printers = printers;
    this.updater = updater;
    this.guard = guard;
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

  async start() {
    this.show('no-device');
    this.view.onStart(() => this.startUpdate());
    this.view.onChoose(() => this.choose());
    if (!(await this.updater.loaded())) {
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

  arrived() {
    if (RECHECKED_ON_ARRIVAL.has(this.state)) return this.survey();
    return undefined;
  }

  left(device) {
    if (this.state === 'wait-disconnect' && device === this.departing) return this.complete();
    if (RECHECKED_ON_DEPARTURE.has(this.state)) return this.survey();
    return undefined;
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
    this.chosen = device;
    await this.survey();
  }

  // Finds the printer to use among the attached ones and checks it; one
  // survey at a time, and once more if something changed meanwhile.
  async survey() {
    if (this.busy) {
      this.lookAgain = true;
      return;
    }
    this.busy = true;
    try {
      do {
        this.lookAgain = false;
        await this.checkAttached();
      } while (this.lookAgain);
    } finally {
      this.busy = false;
    }
    this.showRefusalAgain();
    if (this.startAfterCheck) {
      this.startAfterCheck = false;
      if (this.state === 'update-available') await this.startUpdate();
    }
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
      this.show('failed');
      return;
    }
    this.view.setProgress(60);
    this.departing = printer;
    this.show('wait-disconnect');
    // It may have left before the state was shown.
    const attached = await this.printers.attached();
    if (this.state === 'wait-disconnect' && !attached.includes(printer)) this.complete();
  }

  complete() {
    if (this.chosen === this.departing) this.chosen = null;
    this.departing = null;
    this.printer = null;
    this.guard.release();
    this.show('completed');
  }
}
