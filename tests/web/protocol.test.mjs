// The module against a well-behaved printer: exactly the packets and reads
// of the protocol, for both models, and the printer let go after each
// operation.
import assert from 'node:assert/strict';
import test from 'node:test';

import { UpdaterModule } from '../../web/page/updater_module.js';
import { loadModule } from './module_loader.mjs';
import { INFO_REQUEST, MODEL_A, MODEL_B, IMAGES, sameBytes, updatePackets } from './packets.mjs';
import { FakeUsb, ScriptedPrinter } from './scripted_printer.mjs';

function updaterFor(usb) {
  return new UpdaterModule(() => loadModule(usb));
}

const ONE_OPERATION = ['open', 'claim', 'release', 'close'];

for (const [name, model, version] of [['LMX-A20', MODEL_A, 0x2400], ['LMX-B20', MODEL_B, 0x1800]]) {
  test(`${name}: check and update write 5, 5, 17, 3 x 65,540 and 8 bytes, the model's image byte for byte`, async () => {
    const printer = new ScriptedPrinter({ model, version });
    const updater = updaterFor(new FakeUsb());
    const progress = [];

    assert.equal(await updater.checkConnection(printer), 1);
    assert.equal(await updater.checkFirmwareVersion(printer), 2);
    assert.equal(await updater.updateFirmware(printer, (percent) => progress.push(percent)), 1);

    assert.deepEqual(progress, [33, 66, 100]);
    const writes = printer.writes;
    assert.deepEqual(writes.map((w) => w.length), [5, 5, 17, 65540, 65540, 65540, 8]);
    assert.deepEqual(writes[0], INFO_REQUEST);
    assert.deepEqual(writes[1], INFO_REQUEST);
    const expected = updatePackets(model, version);
    expected.forEach((packet, i) => assert.ok(sameBytes(writes[2 + i], packet), `update packet ${i} differs`));
    const carried = writes.slice(3).flatMap((packet) => packet.slice(5));
    assert.ok(sameBytes(carried, IMAGES[model]), "the data packets do not carry the model's image");
    // Header and payload of each information reply, then one 5-byte reply
    // per packet: each read asks for a whole packet of the endpoint.
    assert.deepEqual(printer.readLengths, Array(9).fill(512));
    // Three operations that open the printer (the presence check, the
    // version check, the update), each letting it go again.
    assert.deepEqual(printer.events, [...ONE_OPERATION, ...ONE_OPERATION, ...ONE_OPERATION]);
    assert.equal(printer.opened, false);
  });
}

test('the images differ, so a model given the other image would be caught', () => {
  assert.equal(IMAGES[MODEL_A].length, 196608);
  assert.equal(IMAGES[MODEL_B].length, 196608);
  assert.ok(!sameBytes(IMAGES[MODEL_A], IMAGES[MODEL_B]));
});

test('the update writes the whole image to a printer that is already up to date', async () => {
  const printer = new ScriptedPrinter({ model: MODEL_A, version: 0x2510 });
  const updater = updaterFor(new FakeUsb());
  assert.equal(await updater.checkFirmwareVersion(printer), 3);
  assert.equal(await updater.updateFirmware(printer), 1);
  assert.deepEqual(printer.writes.map((w) => w.length), [5, 5, 17, 65540, 65540, 65540, 8]);
});

test('calls made at once run one after the other, each on its own printer', async () => {
  const a = new ScriptedPrinter({ model: MODEL_A, version: 0x2400 });
  const b = new ScriptedPrinter({ model: MODEL_B, version: 0x18d1 });
  const updater = updaterFor(new FakeUsb());
  const results = await Promise.all([
    updater.checkFirmwareVersion(a), updater.checkFirmwareVersion(b), updater.updateFirmware(a)]);
  assert.deepEqual(results, [2, 3, 1]);
  assert.deepEqual(b.writes, [INFO_REQUEST]);
  assert.equal(a.writes.length, 7);
});

test('without a printer nothing opens: no connection, a failed check, no update', async () => {
  const updater = updaterFor(new FakeUsb());
  assert.equal(await updater.checkConnection(null), 0);
  assert.equal(await updater.checkFirmwareVersion(null), 4);
  assert.equal(await updater.updateFirmware(null), 0);
});
