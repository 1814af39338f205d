// The version policy as the page receives it: the check's answer for each
// model and version, and for replies that carry no model.
import assert from 'node:assert/strict';
import test from 'node:test';

import { UpdaterModule } from '../../web/page/updater_module.js';
import { loadModule } from './module_loader.mjs';
import { infoReply, FakeUsb, ScriptedPrinter } from './scripted_printer.mjs';

const NEEDED = 2;
const UP_TO_DATE = 3;

// what, model, version, the check's answer
const CASES = [
  ['LMX-A20 below its threshold', 0x0180, 0x250f, NEEDED],
  ['LMX-A20 at its threshold', 0x0180, 0x2510, UP_TO_DATE],
  ['LMX-A20 version compared unsigned', 0x0180, 0x8000, UP_TO_DATE],
  ['LMX-A20 version 0', 0x0180, 0x0000, NEEDED],
  ['LMX-B20 below its threshold', 0x0181, 0x18d0, NEEDED],
  ['LMX-B20 at its threshold', 0x0181, 0x18d1, UP_TO_DATE],
  ['LMX-B20 version compared unsigned', 0x0181, 0xffff, UP_TO_DATE],
  ['another model never needs it', 0x0182, 0x0001, UP_TO_DATE],
];

const updater = new UpdaterModule(() => loadModule(new FakeUsb()));

for (const [what, model, version, expected] of CASES) {
  test(`${what}: ${expected === NEEDED ? 'update needed' : 'up to date'}`, async () => {
    const printer = new ScriptedPrinter({ model, version });
    assert.equal(await updater.checkFirmwareVersion(printer), expected);
  });
}

test('an empty information reply counts as up to date, and the update refuses it', async () => {
  const printer = new ScriptedPrinter({ infoReplies: [[0x1b, 0x49, 0x00, 0x00, 0x00]] });
  assert.equal(await updater.checkFirmwareVersion(printer), UP_TO_DATE);
  assert.equal(await updater.updateFirmware(printer), 0);
  assert.equal(printer.writes.length, 2, 'the update wrote more than its information request');
});

test('another model gets no update packet', async () => {
  const printer = new ScriptedPrinter({ model: 0x0182, version: 0x0001 });
  assert.equal(await updater.updateFirmware(printer), 0);
  assert.deepEqual(printer.writes.map((w) => w.length), [5]);
});

test('bytes after model and version are read and ignored', async () => {
  const printer = new ScriptedPrinter({ infoReplies: infoReply(0x0181, 0x18d0, [0xaa, 0xbb]) });
  assert.equal(await updater.checkFirmwareVersion(printer), NEEDED);
  assert.deepEqual(printer.readLengths, [512, 512]);
});
