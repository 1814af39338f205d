// The page's state machine with its real view, the real module and its
// WebUSB glue, on a fake navigator.usb and a fake document: what it shows
// and what it writes as printers come, go, fail, and two are attached.
import assert from 'node:assert/strict';
import test from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { BOUNDED, TEXTS, openPage, openPageOn, until } from './page_harness.mjs';
import { FakeUsb, ScriptedPrinter } from './scripted_printer.mjs';

// The page opened on a bus with these granted printers, its first survey done.
async function openPageWith(...printers) {
  return openPageOn({}, ...printers);
}

function stateIs(page, state) {
  return () => page.document.body.dataset.state === state;
}

test('a granted printer attached at load: checked at once, updated, then completed when it leaves', BOUNDED, async () => {
  const printer = new ScriptedPrinter({ model: 0x0181, version: 0x1800 });
  const { usb, page } = await openPageWith(printer);
  assert.deepEqual(page.document.states, ['no-device', 'checking', 'update-available']);
  assert.equal(page.element('message').textContent, TEXTS['update-available']);
  assert.equal(page.element('start').disabled, false);

  await Promise.all(page.element('start').click());
  assert.equal(page.document.body.dataset.state, 'wait-disconnect');
  assert.deepEqual(page.document.positions.slice(-5), [10, 26, 43, 60, 60]);
  assert.equal(page.element('message').textContent, TEXTS.updating, 'the updating text must stay while waiting');
  assert.equal(page.element('start').disabled, true);
  assert.equal(page.element('connect').disabled, true);
  assert.deepEqual(page.guard.history, ['engage']);
  assert.equal(printer.writes.length, 1 + 6, 'the check writes one packet, the update six');

  usb.unplug(printer);
  assert.equal(page.document.body.dataset.state, 'completed');
  assert.equal(page.element('message').textContent, TEXTS.completed);
  assert.equal(page.element('progress').value, 100);
  assert.deepEqual(page.guard.history, ['engage', 'release']);
  assert.equal(page.element('connect').disabled, false);
});

test('an up-to-date printer: the start button stays disabled and nothing but the query is written', BOUNDED, async () => {
  const printer = new ScriptedPrinter({ model: 0x0180, version: 0x2510 });
  const { usb, page } = await openPageWith(printer);
  assert.equal(page.document.body.dataset.state, 'up-to-date');
  assert.equal(page.element('message').textContent, TEXTS['up-to-date']);
  assert.deepEqual(page.element('start').click(), []);
  assert.equal(printer.writes.length, 1);
});

test('no printer at load; one that arrives later is checked the same way', BOUNDED, async () => {
  const usb = new FakeUsb();
  const page = openPage(usb);
  await page.started;
  assert.equal(page.document.body.dataset.state, 'no-device');
  assert.equal(page.element('message').textContent, TEXTS['no-device']);
  usb.plug(new ScriptedPrinter());
  await until('the arrival to be checked', stateIs(page, 'update-available'));
});

test("the browser's late announcement of a printer already checked starts no second check", BOUNDED, async () => {
  const printer = new ScriptedPrinter();
  const { usb, page } = await openPageWith(printer);
  assert.equal(page.document.body.dataset.state, 'update-available');
  usb.announce('connect', printer);
  await sleep(50);
  assert.deepEqual(page.document.states, ['no-device', 'checking', 'update-available']);
  assert.equal(printer.writes.length, 1, 'only the check writes');
});

test('a printer not granted to the page is neither checked nor written', BOUNDED, async () => {
  const usb = new FakeUsb();
  const stranger = new ScriptedPrinter();
  usb.plug(stranger, { granted: false });
  const page = openPage(usb);
  await page.started;
  assert.equal(page.document.body.dataset.state, 'no-device');
  assert.equal(stranger.transfers.length, 0);
});

test('two granted printers: neither is written, the page asks for one; the chosen one is checked', BOUNDED, async () => {
  const usb = new FakeUsb();
  const first = new ScriptedPrinter();
  const second = new ScriptedPrinter({ model: 0x0181, version: 0x1800 });
  usb.plug(first);
  usb.plug(second);
  const page = openPage(usb);
  await page.started;
  assert.equal(page.document.body.dataset.state, 'no-device');
  assert.equal(page.element('message').textContent, TEXTS.several);
  assert.equal(page.element('start').disabled, true);
  assert.equal(first.transfers.length + second.transfers.length, 0);

  usb.chooserPick = second;
  await page.element('connect').click()[0];
  assert.equal(page.document.body.dataset.state, 'update-available');
  await Promise.all(page.element('start').click());
  assert.equal(page.document.body.dataset.state, 'wait-disconnect');
  assert.equal(first.transfers.length, 0, 'the printer not chosen was written to');
  assert.equal(second.writes.length, 1 + 6);
});

test('a chooser closed without a choice changes nothing', BOUNDED, async () => {
  const usb = new FakeUsb();
  const page = openPage(usb);
  await page.started;
  const shown = page.document.states.length;
  await page.element('connect').click()[0];
  assert.equal(page.document.states.length, shown);
});

test('a failed update shows the failure text, writes nothing more, and the next arrival is checked again', BOUNDED, async () => {
  // Transfers 0-2 are the check's; the update's reply to its second data
  // packet (11) fails.
  const failing = new ScriptedPrinter({ faults: { 11: 'reject' } });
  const { usb, page } = await openPageWith(failing);
  await Promise.all(page.element('start').click());
  assert.equal(page.document.body.dataset.state, 'failed');
  assert.equal(page.element('message').textContent, TEXTS.failed);
  assert.equal(page.element('progress').value, 26, 'the bar stays where the update left it');
  assert.equal(page.element('start').disabled, true);
  assert.deepEqual(page.guard.history, ['engage', 'release']);
  const written = failing.transfers.length;

  // Nothing more is written, even when the failed printer leaves.
  usb.unplug(failing);
  await sleep(20);
  assert.equal(page.document.body.dataset.state, 'failed');
  assert.equal(failing.transfers.length, written);

  const next = new ScriptedPrinter({ model: 0x0180, version: 0x2510 });
  usb.plug(next);
  await until('the next arrival to be checked', stateIs(page, 'up-to-date'));
});

test("while waiting, only that printer's departure completes the update", BOUNDED, async () => {
  const printer = new ScriptedPrinter();
  const { usb, page } = await openPageWith(printer);
  await Promise.all(page.element('start').click());
  const other = new ScriptedPrinter();
  usb.plug(other);
  usb.unplug(other);
  await sleep(20);
  assert.equal(page.document.body.dataset.state, 'wait-disconnect');
  assert.equal(other.transfers.length, 0, 'a printer arriving while waiting was checked');
  assert.equal(page.guard.engaged, true);
  usb.unplug(printer);
  assert.equal(page.document.body.dataset.state, 'completed');
});

test('a printer that arrives while another is written is not touched', BOUNDED, async () => {
  // 0-2: the check; 3-7: the update's query and begin; 8: the first data
  // packet, 9 its reply, 10 the second data packet, held.
  const printer = new ScriptedPrinter({ faults: { 10: 'hold' } });
  const { usb, page } = await openPageWith(printer);
  const update = Promise.all(page.element('start').click());
  await until('the second data packet', () => printer.proceed);
  const arriving = new ScriptedPrinter();
  usb.plug(arriving);
  await sleep(20);
  assert.equal(page.document.body.dataset.state, 'updating');
  printer.proceed();
  await update;
  assert.equal(page.document.body.dataset.state, 'wait-disconnect');
  assert.equal(arriving.transfers.length, 0);
});

test('a press during a running check starts the update once that check has found it needed', BOUNDED, async () => {
  const printer = new ScriptedPrinter();
  const { usb, page } = await openPageWith(printer);
  assert.equal(page.document.body.dataset.state, 'update-available');
  // Any device change starts a check; the press comes before it has shown
  // its first word.
  usb.announce('connect', new ScriptedPrinter());
  page.element('start').click();
  assert.equal(page.element('start').disabled, true, 'the press is taken once');
  assert.equal(printer.writes.length, 1, 'the update started during the check');
  await until('the update', stateIs(page, 'wait-disconnect'));
  assert.deepEqual(page.document.states.slice(-5),
    ['update-available', 'checking', 'update-available', 'updating', 'wait-disconnect']);
  assert.equal(printer.writes.length, 2 + 6, 'two checks and one whole update');
});

// A granted printer that is attached but cannot be taken: the page says why,
// stays without a printer, and writes nothing.
const REFUSED_OPENS = [
  ['open', 'Linux x86_64', 'open-refused-linux'],
  ['open', 'Win32', 'printer-busy'],
  ['claim', 'Linux x86_64', 'printer-busy'],
  ['claim', 'MacIntel', 'printer-busy'],
];

for (const [refused, platform, messageKey] of REFUSED_OPENS) {
  test(`a printer whose ${refused} is refused on ${platform}: the ${messageKey} sentence, no printer, nothing written`, BOUNDED, async () => {
    const printer = new ScriptedPrinter({ refuse: refused });
    const { page } = await openPageOn({ platform }, printer);
    assert.equal(page.document.body.dataset.state, 'no-device');
    assert.equal(page.element('message').textContent, TEXTS[messageKey]);
    assert.equal(page.element('start').disabled, true);
    assert.equal(printer.transfers.length, 0);
    assert.equal(printer.opened, false);
  });
}

test('a printer that leaves before it is opened: the no-printer text', BOUNDED, async () => {
  const printer = new ScriptedPrinter();
  printer.attached = false;
  const { page } = await openPageWith(printer);
  assert.equal(page.document.body.dataset.state, 'no-device');
  assert.equal(page.element('message').textContent, TEXTS['no-device']);
});

test('a browser that refuses the list of printers (a Permissions-Policy without usb): the USB-blocked sentence', BOUNDED, async () => {
  const usb = new FakeUsb();
  usb.refusal = new DOMException('Access to the feature "usb" is disallowed by permissions policy.', 'SecurityError');
  const page = openPage(usb);
  await page.started;
  assert.equal(page.document.body.dataset.state, 'no-device');
  assert.equal(page.element('message').textContent, TEXTS['usb-blocked']);
  // Choosing is refused the same way, and says the same.
  await page.element('connect').click()[0];
  assert.equal(page.element('message').textContent, TEXTS['usb-blocked']);
});

test('a browser that refuses the chooser at once (a setting or a managed policy): the USB-blocked sentence', BOUNDED, async () => {
  const usb = new FakeUsb();
  usb.chooserClosedAfterMs = 0;
  const page = openPage(usb);
  await page.started;
  assert.equal(page.element('message').textContent, TEXTS['no-device']);
  await page.element('connect').click()[0];
  assert.equal(page.document.body.dataset.state, 'no-device');
  assert.equal(page.element('message').textContent, TEXTS['usb-blocked']);
  assert.equal(page.element('connect').disabled, false);
});

for (const [what, createModule] of [
  ['a module script that did not load', null],
  ['a WebAssembly that does not compile', () => Promise.reject(new WebAssembly.CompileError('no wasm-unsafe-eval'))],
]) {
  test(`${what}: the module-failed sentence, and no printer is touched`, BOUNDED, async () => {
    const printer = new ScriptedPrinter();
    const { page } = await openPageOn({ createModule }, printer);
    assert.equal(page.element('message').textContent, TEXTS['module-failed']);
    assert.equal(page.element('connect').disabled, true);
    assert.equal(printer.events.length, 0);
  });
}

test('a check that never answers ends after its time limit; the next arrival is checked again', { timeout: 30000 }, async () => {
  const silent = new ScriptedPrinter({ faults: { 1: 'hang' } });
  const opening = openPageWith(silent);
  const { usb, page } = await opening;
  assert.deepEqual(page.document.states, ['no-device', 'checking', 'no-device']);
  assert.equal(page.element('message').textContent, TEXTS['check-timed-out']);
  assert.equal(silent.opened, false, 'the silent printer is still held');
  usb.unplug(silent);
  const next = new ScriptedPrinter();
  usb.plug(next);
  await until('the next printer checked', stateIs(page, 'update-available'));
});
