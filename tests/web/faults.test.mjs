// The module against printers that misbehave: malformed and short replies,
// a transfer that fails at each step of the update, a printer that leaves
// the bus in the middle of a transfer, one that cannot be opened. Every
// case ends with a failure result, nothing written after the fault, and the
// printer let go.
import assert from 'node:assert/strict';
import test from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { UpdaterModule } from '../../web/page/updater_module.js';
import { loadModule } from './module_loader.mjs';
import { FakeUsb, ScriptedPrinter } from './scripted_printer.mjs';

// A case whose transfer hangs fails on its own instead of holding the run.
const BOUNDED = { timeout: 15000 };

const FAILED = 4;
const UP_TO_DATE = 3;

function setUp() {
  const usb = new FakeUsb();
  let module;
  const updater = new UpdaterModule(async () => {
    module = await loadModule(usb);
    return module;
  });
  return { usb, updater, linkFailure: () => module.linkFailure };
}

// what, the information reply [header, payload?], the check's answer
const REPLIES = [
  ['a payload of 1 byte', [[0, 0, 0, 0x00, 0x01], [0x01]], FAILED],
  ['a payload of 3 bytes', [[0, 0, 0, 0x00, 0x03], [0x01, 0x80, 0x25]], FAILED],
  ['a payload shorter than announced', [[0, 0, 0, 0x00, 0x04], [0x01, 0x80, 0x25]], FAILED],
  ['a payload short of its extra bytes', [[0, 0, 0, 0x00, 0x08], [0x01, 0x80, 0x25, 0x00, 0x11]], FAILED],
  ['a header of 3 bytes (no length: an empty reply)', [[0x1b, 0x49, 0x00]], UP_TO_DATE],
  ['a header that echoes another code', [[0xff, 0xee, 0xdd, 0x00, 0x04], [0x01, 0x80, 0x25, 0x00]], 2],
];

for (const [what, reply, expected] of REPLIES) {
  test(`malformed reply, ${what}: check answers ${expected}, and the update writes no update packet`, BOUNDED, async () => {
    const { updater } = setUp();
    const printer = new ScriptedPrinter({ infoReplies: reply });
    assert.equal(await updater.checkFirmwareVersion(printer), expected);
    if (expected === FAILED) {
      assert.equal(await updater.updateFirmware(printer), 0);
      assert.equal(printer.writes.length, 2);
    }
    assert.equal(printer.opened, false);
  });
}

// The update's transfers in order: 0 information request, 1 and 2 its
// reply, 3 begin, 4 its reply, then each data packet and its reply.
const UPDATE_TRANSFERS = ['write info', 'read header', 'read payload', 'write begin', 'read begin reply',
  'write data 1', 'read reply 1', 'write data 2', 'read reply 2', 'write data 3', 'read reply 3',
  'write last data', 'read last reply'];
const PROGRESS_READS = [6, 8, 10];  // after these replies the logic reports 33, 66, 100

for (const fault of ['reject', 'stall', 'vanish']) {
  UPDATE_TRANSFERS.forEach((step, index) => {
    test(`a transfer that ends with ${fault} at ${step}: the update fails and writes nothing more`, BOUNDED, async () => {
      const { updater, linkFailure } = setUp();
      const printer = new ScriptedPrinter({ faults: { [index]: fault } });
      const progress = [];
      assert.equal(await updater.updateFirmware(printer, (p) => progress.push(p)), 0);
      assert.equal(printer.transfers.length, index + 1, 'transfers went on after the fault');
      assert.deepEqual(progress, [33, 66, 100].slice(0, PROGRESS_READS.filter((r) => r < index).length));
      assert.equal(linkFailure().step, step.startsWith('write') ? 'writing' : 'reading');
      assert.equal(printer.events.at(-1), 'close', 'the printer was not let go');
    });
  });
}

test('a zero-length reply is read again: the count of a transfer is never 0', BOUNDED, async () => {
  const { updater } = setUp();
  const printer = new ScriptedPrinter({ faults: { 1: 'empty' } });
  assert.equal(await updater.checkFirmwareVersion(printer), 2);
  assert.deepEqual(printer.readLengths, [512, 512, 512]);
});

test("an information reply packed into one packet: whole packets are read and the rest kept for the next read", BOUNDED, async () => {
  const { updater } = setUp();
  const printer = new ScriptedPrinter({ packed: true });
  assert.equal(await updater.checkFirmwareVersion(printer), 2);
  assert.deepEqual(printer.readLengths, [512], 'the payload was read again instead of taken from the packet');
  assert.equal(await updater.updateFirmware(printer), 1);
});

// A stalled endpoint stays halted on a real printer until the host clears
// it: without the clearing every later check would stall too.
for (const [step, index, direction] of [['the information request', 0, 'out'], ['the reply header', 1, 'in']]) {
  test(`a stall at ${step} is cleared before the printer is used again`, BOUNDED, async () => {
    const { updater } = setUp();
    const printer = new ScriptedPrinter({ faults: { [index]: 'stall' } });
    assert.equal(await updater.checkFirmwareVersion(printer), FAILED);
    assert.deepEqual(printer.events.slice(-3), [`clear-halt ${direction}`, 'release', 'close']);
    assert.equal(await updater.checkFirmwareVersion(printer), 2);
  });
}

async function waitFor(what, condition) {
  for (let i = 0; i < 500 && !condition(); i++) await sleep(5);
  assert.ok(condition(), `timed out waiting for ${what}`);
}

function settled(promise) {
  let done = false;
  promise.then(() => { done = true; }, () => { done = true; });
  return () => done;
}

// index of the transfer left hanging, what it is
const HANGING = [[5, 'the first data packet', []], [6, 'the reply to the first data packet', []],
  [10, 'the reply to the third data packet', [33, 66]]];

for (const [index, what, progressBefore] of HANGING) {
  test(`no time limit on ${what}; the printer leaving the bus ends it with a failure`, BOUNDED, async () => {
    const { usb, updater } = setUp();
    const printer = new ScriptedPrinter({ faults: { [index]: 'hang' } });
    const progress = [];
    const update = updater.updateFirmware(printer, (p) => progress.push(p));
    const done = settled(update);
    await waitFor('the transfer to hang', () => printer.transfers.length === index + 1);
    await sleep(300);
    assert.equal(done(), false, 'a transfer without a time limit ended on its own');
    usb.unplug(printer);
    assert.equal(await update, 0);
    assert.deepEqual(progress, progressBefore);
    assert.equal(printer.transfers.length, index + 1);
  });
}

test("a transfer the browser never ends is ended by the printer's disconnect event", BOUNDED, async () => {
  const { usb, updater } = setUp();
  const printer = new ScriptedPrinter({ faults: { 7: 'hang' } });
  // This browser keeps the transfer pending when the printer leaves: only
  // the disconnect event tells.
  printer.unplug = () => { printer.attached = false; };
  const update = updater.updateFirmware(printer);
  await waitFor('the second data packet', () => printer.transfers.length === 8);
  usb.unplug(printer);
  assert.equal(await update, 0);
  assert.equal(printer.transfers.length, 8);
});

// A printer restarts with its new firmware by leaving the bus as soon as
// the host has its reply to the last data packet. Chromium tells of the
// departure and hands over that read's end on separate paths, in either
// order, and may cancel the read although the reply had come. index: the
// transfer at which the printer leaves (12: the read of the last reply).
const RESTARTS = [
  ['the departure told before the last reply is handed over', 12, 'hold', 1],
  ['the last read cancelled, the departure told after it', 12, 'cancelled', 1],
  ['the last read refused, the departure told after it', 12, 'reject', 1],
  ['gone while the last data packet was written', 11, 'vanish', 0],
  ['gone before the reply to the third data packet', 10, 'cancelled', 0],
];

for (const [what, index, fault, expected] of RESTARTS) {
  test(`a printer that leaves the bus, ${what}: the update ${expected === 1 ? 'is done' : 'failed'}`, BOUNDED, async () => {
    const { usb, updater } = setUp();
    const printer = new ScriptedPrinter({ faults: { [index]: fault } });
    const update = updater.updateFirmware(printer);
    await waitFor('the transfer where the printer leaves', () => printer.transfers.length === index + 1);
    if (fault === 'hold') {
      usb.announce('disconnect', printer);
      await sleep(50);
      printer.proceed();
    } else {
      usb.unplug(printer);
    }
    assert.equal(await update, expected);
    assert.equal(printer.transfers.length, index + 1, 'transferred after the printer left');
  });
}

test('the disconnect of another printer does not end the transfer', BOUNDED, async () => {
  const { usb, updater } = setUp();
  const printer = new ScriptedPrinter({ faults: { 5: 'hang' } });
  const other = new ScriptedPrinter();
  const update = updater.updateFirmware(printer);
  const done = settled(update);
  await waitFor('the first data packet', () => printer.transfers.length === 6);
  usb.unplug(other);
  await sleep(100);
  assert.equal(done(), false);
  usb.unplug(printer);
  assert.equal(await update, 0);
});

for (const refused of ['open', 'claim']) {
  test(`a printer whose ${refused} is refused: no connection, a failed check, no update, nothing held`, BOUNDED, async () => {
    const { updater, linkFailure } = setUp();
    const printer = new ScriptedPrinter({ refuse: refused });
    assert.equal(await updater.checkConnection(printer), 0);
    assert.equal(await updater.checkFirmwareVersion(printer), FAILED);
    assert.equal(await updater.updateFirmware(printer), 0);
    assert.equal(printer.transfers.length, 0);
    assert.equal(printer.opened, false);
    assert.equal(linkFailure().step, refused === 'open' ? 'opening' : 'claiming');
  });
}

test('a printer that has left before the check: no connection, and the next one is checked anew', BOUNDED, async () => {
  const { updater } = setUp();
  const gone = new ScriptedPrinter();
  gone.unplug();
  assert.equal(await updater.checkConnection(gone), 0);
  assert.equal(await updater.checkFirmwareVersion(new ScriptedPrinter()), 2);
});

// The logic never sets time limits; the link keeps them all the same, as
// every link does. A transfer whose time runs out is cancelled by closing
// the printer, and the link is closed afterwards.
for (const [direction, start] of [
  ['read', (link, handle) => link.transferIn(handle, 0, 5, 50)],
  ['write', (link, handle) => link.transferOut(handle, 0, 5, 50)],
]) {
  test(`a ${direction} whose time limit runs out is cancelled by closing the printer`, BOUNDED, async () => {
    const usb = new FakeUsb();
    const module = await loadModule(usb);
    const printer = new ScriptedPrinter({ faults: { 0: 'hang' } });
    module.printer = printer;
    const link = module.webUsbLink;
    const handle = await link.open();
    assert.ok(handle > 0);
    const TIMED_OUT = -3;
    assert.equal(await start(link, handle), TIMED_OUT);
    assert.equal(printer.opened, false, 'the printer was not closed');
    assert.equal(module.linkFailure.name, 'TimeoutError');
    assert.equal(await link.transferIn(handle, 0, 5, 0xffffffff), -1, 'the closed link still transferred');
  });
}
