// The page's state machine where a real browser differs from one quiet tab:
// two tabs of the page, a printer arriving while one is written, a printer
// that leaves and does not come back granted, keyboard focus, and a module
// that cannot load.
import assert from 'node:assert/strict';
import test from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { BOUNDED, TEXTS, message, openPage as openAnyPage, openPageOn, state, until } from './page_harness.mjs';
import { FakeLocks } from './fake_locks.mjs';
import { FakeUsb, ScriptedPrinter } from './scripted_printer.mjs';

// Long enough for a printer plugged back at once, short for a test.
const RETURN_WAIT = 100;

// Every page here holds the one-update-per-browser lock (tabs of one
// browser share its locks), and its printer used may come back soon.
const edgeOptions = (options) => ({ platform: '', locks: new FakeLocks(), returnWait: RETURN_WAIT, ...options });

function openPage(usb, options = {}) {
  return openAnyPage(usb, edgeOptions(options));
}

// A page on a bus with this one granted printer, its first survey done.
async function openPageWith(printer, options = {}) {
  return openPageOn(edgeOptions(options), printer);
}

test('a second tab writes nothing while the first one updates, says so, and checks again once it is over', BOUNDED, async () => {
  const usb = new FakeUsb();
  const locks = new FakeLocks();
  const printer = new ScriptedPrinter({ model: 0x0181, version: 0x1800 });
  usb.plug(printer);
  const first = openPage(usb, { locks });
  await first.started;
  const second = openPage(usb, { locks });
  await second.started;
  assert.equal(state(second), 'update-available');

  await Promise.all(first.element('start').click());
  assert.equal(state(first), 'wait-disconnect');  // closed, about to restart
  const written = printer.transfers.length;

  // It waits for the first tab's update to be over.
  second.element('start').click();
  await until('the second tab to answer the press', () => state(second) !== 'update-available' || printer.transfers.length > written);
  assert.equal(printer.transfers.length, written, 'the second tab wrote into a restarting printer');
  assert.equal(state(second), 'no-device');
  assert.equal(message(second), TEXTS['other-tab']);
  assert.equal(second.element('start').disabled, true);

  // Arrivals meanwhile are not checked by the waiting tab either.
  const other = new ScriptedPrinter();
  usb.plug(other);
  usb.unplug(other);
  await sleep(20);
  assert.equal(printer.transfers.length, written);
  assert.equal(message(second), TEXTS['other-tab']);

  usb.unplug(printer);
  assert.equal(state(first), 'completed');
  await until('the second tab to look again', () => message(second) !== TEXTS['other-tab']);
  await until('the second tab to settle', () => !second.controller.busy);
  assert.equal(state(second), 'no-device');
  assert.equal(message(second), TEXTS['no-device']);

  const restarted = new ScriptedPrinter({ model: 0x0181, version: 0x2510 });
  usb.plug(restarted);
  await until('the restarted printer to be checked', () => state(second) === 'up-to-date');
});

test('the lock is given up when the update fails, so another tab can start', BOUNDED, async () => {
  const usb = new FakeUsb();
  const locks = new FakeLocks();
  const printer = new ScriptedPrinter({ faults: { 11: 'reject' } });
  usb.plug(printer);
  const first = openPage(usb, { locks });
  await first.started;
  await Promise.all(first.element('start').click());
  assert.equal(state(first), 'failed');
  assert.deepEqual((await locks.query()).held, []);
  const second = openPage(usb, { locks });
  await second.started;
  assert.equal(state(second), 'update-available');
  await Promise.all(second.element('start').click());
  assert.equal(state(second), 'wait-disconnect');
});

test('a printer that comes back while a failed update is still closing is checked once the update has ended', BOUNDED, async () => {
  // 0-2: the check; 3-7: the update's query and begin; 8-9: the first data
  // packet and its reply; 10: the second data packet never ends.
  const printer = new ScriptedPrinter({ faults: { 10: 'hang' } });
  const { usb, page } = await openPageWith(printer);
  const update = Promise.all(page.element('start').click());
  await until('the second data packet', () => printer.transfers.length > 10);
  usb.unplug(printer);
  const back = new ScriptedPrinter({ model: 0x0180, version: 0x2400 });
  usb.plug(back);
  assert.equal(state(page), 'updating');
  await update;
  await until('the printer that came back to be checked', () => state(page) === 'update-available');
  assert.deepEqual(page.document.states.slice(-3), ['failed', 'checking', 'update-available']);
  assert.equal(back.writes.length, 1, 'only the query was written to the printer that came back');
});

test('a printer that leaves during a successful update and nothing else: the completed text stays', BOUNDED, async () => {
  const printer = new ScriptedPrinter({ faults: { 10: 'hold' } });
  const { usb, page } = await openPageWith(printer);
  const update = Promise.all(page.element('start').click());
  await until('the second data packet', () => printer.proceed);
  const passing = new ScriptedPrinter();
  usb.plug(passing);
  usb.unplug(passing);
  printer.proceed();
  await update;
  usb.unplug(printer);
  await sleep(20);
  assert.equal(state(page), 'completed');
  assert.equal(message(page), TEXTS.completed);
});

// What the page used last, how it ends, and whether it is plugged back.
const LEAVING = [
  ['after a failed update', { faults: { 11: 'reject' } }, true, 'failed'],
  ['while the update is offered', {}, false, 'no-device'],
];

for (const [when, printerFields, update, shownFirst] of LEAVING) {
  test(`the printer used leaves ${when} and does not come back granted: the page asks to choose it again`, BOUNDED, async () => {
    const printer = new ScriptedPrinter(printerFields);
    const { usb, page } = await openPageWith(printer);
    if (update) await Promise.all(page.element('start').click());
    usb.unplug(printer);
    await until('the departure to be seen', () => state(page) === shownFirst && !page.controller.busy);
    await until('the page to ask for the printer', () => message(page) === TEXTS['choose-again']);
    assert.equal(state(page), 'no-device');
    assert.equal(page.element('connect').disabled, false);

    // Chosen again: checked as before.
    const back = new ScriptedPrinter({ model: 0x0180, version: 0x2510 });
    usb.plug(back, { granted: false });
    usb.chooserPick = back;
    await page.element('connect').click()[0];
    await until('the chosen printer to be checked', () => state(page) === 'up-to-date');
  });

  test(`the printer used leaves ${when} and comes back granted: it is checked, nothing asks for it`, BOUNDED, async () => {
    const printer = new ScriptedPrinter(printerFields);
    const { usb, page } = await openPageWith(printer);
    if (update) await Promise.all(page.element('start').click());
    usb.unplug(printer);
    usb.plug(new ScriptedPrinter({ model: 0x0180, version: 0x2510 }));
    await until('the printer back to be checked', () => state(page) === 'up-to-date');
    await sleep(RETURN_WAIT * 2);
    assert.equal(state(page), 'up-to-date');
    assert.notEqual(message(page), TEXTS['choose-again']);
  });
}

test('the start button pressed from the keyboard hands its focus to the message, not to the page body', BOUNDED, async () => {
  const { page } = await openPageWith(new ScriptedPrinter());
  page.element('start').focus();
  await Promise.all(page.element('start').click());
  assert.equal(page.element('start').disabled, true);
  assert.equal(page.document.activeElement, page.element('message'));
  assert.equal(page.element('progress').attributes['aria-label'], TEXTS.progress);
  assert.equal(page.element('buttons').hidden, false);
});

const BROKEN_MODULES = [
  ['lmx_updater.js did not load', undefined],
  ['the WebAssembly does not compile', () => Promise.reject(new WebAssembly.CompileError('refused by policy'))],
];

for (const [why, createModule] of BROKEN_MODULES) {
  test(`${why}: the page says so and touches no printer`, BOUNDED, async () => {
    const printer = new ScriptedPrinter();
    const { page } = await openPageWith(printer, { createModule });
    assert.equal(state(page), 'unsupported');
    assert.equal(message(page), TEXTS['module-failed']);
    assert.equal(page.element('connect').disabled, true);
    assert.deepEqual(printer.events, []);
  });
}
