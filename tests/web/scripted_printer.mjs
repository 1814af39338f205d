// A printer in JavaScript behind the part of WebUSB's USBDevice that the
// link uses: it answers the information request with its model and version
// and every update packet with a 5-byte reply, records every transfer, and
// can be told to misbehave at any transfer.
const INTERFACE = {
  interfaceNumber: 0,
  alternate: {
    endpoints: [
      { endpointNumber: 1, direction: 'in', type: 'bulk', packetSize: 512 },
      { endpointNumber: 2, direction: 'out', type: 'bulk', packetSize: 512 },
    ],
  },
};
const CONFIGURATION = { configurationValue: 1, interfaces: [INTERFACE] };
export const IN_ENDPOINT = 1;
export const OUT_ENDPOINT = 2;

export function infoReply(model, version, extra = []) {
  const payload = [model >> 8, model & 0xff, version >> 8, version & 0xff, ...extra];
  return [[0x1b, 0x49, 0x00, payload.length >> 8, payload.length & 0xff], payload];
}

const ACK = [0x90, 0x00, 0x00, 0x00, 0x00];

// navigator.usb for the printers a test plugs in: the granted attached ones
// from getDevices(), the chooser's pick, and 'connect' and 'disconnect'
// events, each with its device.
export class FakeUsb extends EventTarget {
  constructor() {
    super();
    this.devices = [];        // attached, in the order they arrived
    this.granted = new Set();
    this.chooserPick = null;  // what the chooser returns; null: closed without a choice
    // How long a person takes to close the chooser without a choice; 0: the
    // browser refuses it at once, as one that may not use USB does.
    this.chooserClosedAfterMs = 500;
    this.refusal = null;      // an error getDevices() and requestDevice() reject with
  }

  plug(printer, { granted = true } = {}) {
    this.devices.push(printer);
    if (granted) this.granted.add(printer);
    this.announce('connect', printer);
  }

  unplug(printer) {
    this.devices = this.devices.filter((device) => device !== printer);
    printer.unplug();
    this.announce('disconnect', printer);
  }

  announce(type, printer) {
    const event = new Event(type);
    event.device = printer;
    this.dispatchEvent(event);
  }

  async getDevices() {
    if (this.refusal) throw this.refusal;
    return this.devices.filter((device) => this.granted.has(device));
  }

  async requestDevice({ filters }) {
    if (this.refusal) throw this.refusal;
    const pick = this.chooserPick;
    const matches = (device) => filters.some((f) => f.vendorId === device.vendorId && f.productId === device.productId);
    if (!pick || !this.devices.includes(pick) || !matches(pick)) {
      await new Promise((resolve) => setTimeout(resolve, this.chooserClosedAfterMs));
      throw new DOMException('No device selected.', 'NotFoundError');
    }
    this.granted.add(pick);
    return pick;
  }
}

export class ScriptedPrinter {
  // faults: transfer index (counted over reads and writes together, from
  // the first transfer this printer sees) -> what happens to that transfer:
  //   'reject'  the browser refuses it (NetworkError)
  //   'stall'   it ends with status "stall", and its endpoint stays halted
  //             (every later transfer there stalls) until the host clears it
  //   'hang'    it never ends, until the printer is unplugged
  //   'hold'    it waits until the test calls printer.proceed(), then goes on
  //   'vanish'  the printer leaves the bus during it: the transfer rejects
  //   'cancelled' the browser cancels it (AbortError), as Chromium does when
  //             the printer leaves while the transfer is pending
  //   [bytes]   (reads only) these bytes instead of the printer's own
  //   'empty'   (reads only) a zero-length packet before the real reply
  // packed: the information reply's header and payload in one packet.
  constructor({ model = 0x0180, version = 0x2400, infoReplies = null, faults = {}, refuse = null, packed = false } = {}) {
    this.vendorId = 0x4c5a;
    this.productId = 0x0e17;
    this.model = model;
    this.version = version;
    this.infoReplies = infoReplies;  // replaces the information reply: [header, payload?]
    this.faults = faults;
    this.refuse = refuse;            // 'open' | 'claim': that step is refused
    this.packed = packed;
    this.halted = new Set();         // 'in' / 'out': endpoints that stall until cleared
    this.opened = false;
    this.configuration = null;
    this.claimed = false;
    this.attached = true;
    this.pendingReads = [];          // replies the printer has queued
    this.transfers = [];             // {dir, length, data?}
    this.events = [];                // 'open', 'claim', 'release', 'close', 'clear-halt in|out'
    this.hanging = [];
  }

  get writes() {
    return this.transfers.filter((t) => t.dir === 'out').map((t) => t.data);
  }

  get readLengths() {
    return this.transfers.filter((t) => t.dir === 'in').map((t) => t.length);
  }

  unplug() {
    this.attached = false;
    for (const reject of this.hanging) reject(new DOMException('The device was disconnected.', 'NotFoundError'));
    this.hanging = [];
  }

  async open() {
    this.events.push('open');
    if (!this.attached) throw new DOMException('The device was disconnected.', 'NotFoundError');
    if (this.refuse === 'open') throw new DOMException('Access denied.', 'SecurityError');
    this.opened = true;
  }

  async selectConfiguration(value) {
    if (value !== 1) throw new DOMException('No such configuration.', 'NotFoundError');
    this.configuration = CONFIGURATION;
  }

  async claimInterface(number) {
    this.events.push('claim');
    if (this.refuse === 'claim' || number !== 0) throw new DOMException('Unable to claim interface.', 'NetworkError');
    this.claimed = true;
  }

  async releaseInterface() {
    this.events.push('release');
    this.claimed = false;
  }

  async clearHalt(direction, endpoint) {
    this.events.push(`clear-halt ${direction}`);
    if (endpoint !== (direction === 'in' ? IN_ENDPOINT : OUT_ENDPOINT)) throw new DOMException('No such endpoint.', 'NotFoundError');
    this.halted.delete(direction);
  }

  async close() {
    this.events.push('close');
    this.opened = false;
    this.claimed = false;
    this.pendingReads = [];
  }

  fault() {
    const index = this.transfers.length - 1;
    return this.faults[index];
  }

  held() {
    return new Promise((resolve) => { this.proceed = resolve; });
  }

  async misbehave(fault) {
    if (!this.attached) throw new DOMException('The device was disconnected.', 'NotFoundError');
    if (fault === 'reject') throw new DOMException('A transfer error has occurred.', 'NetworkError');
    if (fault === 'cancelled') throw new DOMException('The transfer was cancelled.', 'AbortError');
    if (fault === 'vanish') {
      this.unplug();
      throw new DOMException('The device was disconnected.', 'NotFoundError');
    }
    if (fault === 'hang') await new Promise((resolve, reject) => this.hanging.push(reject));
    return fault === 'stall' ? { status: 'stall' } : null;
  }

  // A stall halts the endpoint; it stays halted until the host clears it.
  stalls(direction) {
    if (this.fault() === 'stall') this.halted.add(direction);
    return this.halted.has(direction);
  }

  async transferOut(endpoint, data) {
    const bytes = Array.from(new Uint8Array(data.buffer ?? data, data.byteOffset ?? 0, data.byteLength));
    this.transfers.push({ dir: 'out', length: bytes.length, data: bytes });
    if (this.stalls('out')) return { status: 'stall', bytesWritten: 0 };
    const fault = this.fault();
    if (fault === 'hold') {
      await this.held();
    } else if (fault) {
      const result = await this.misbehave(fault);
      return { status: result.status, bytesWritten: 0 };
    }
    if (!this.claimed || endpoint !== OUT_ENDPOINT) throw new DOMException('The interface is not claimed.', 'InvalidStateError');
    this.answer(bytes);
    return { status: 'ok', bytesWritten: bytes.length };
  }

  answer(packet) {
    if (packet[0] === 0x1b && packet[1] === 0x49) {
      const [header, payload] = this.infoReplies ?? infoReply(this.model, this.version);
      if (this.packed) {
        this.pendingReads.push([...header, ...(payload ?? [])]);
      } else {
        this.pendingReads.push(header);
        if (payload) this.pendingReads.push(payload);
      }
    } else {
      this.pendingReads.push(ACK);
    }
  }

  async transferIn(endpoint, length) {
    this.transfers.push({ dir: 'in', length });
    if (this.stalls('in')) return { status: 'stall' };
    const fault = this.fault();
    if (fault === 'hold') await this.held();
    if (Array.isArray(fault)) return this.deliver(fault, length);
    if (fault === 'empty') return { status: 'ok', data: new DataView(new ArrayBuffer(0)) };
    if (fault && fault !== 'hold') {
      const result = await this.misbehave(fault);
      return { status: result.status };
    }
    if (!this.claimed || endpoint !== IN_ENDPOINT) throw new DOMException('The interface is not claimed.', 'InvalidStateError');
    if (this.pendingReads.length === 0) {
      // A printer with nothing to say keeps the read waiting.
      await new Promise((resolve, reject) => this.hanging.push(reject));
    }
    return this.deliver(this.pendingReads.shift(), length);
  }

  // A packet longer than the read asked for is babble: the read fails, and
  // the rest of the packet is lost, as on a real bus.
  deliver(bytes, length) {
    const count = Math.min(bytes.length, length);
    const data = new DataView(new Uint8Array(bytes.slice(0, count)).buffer);
    return { status: bytes.length > length ? 'babble' : 'ok', data };
  }
}
