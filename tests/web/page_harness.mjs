// The page's state machine with its real view, the real module and its
// WebUSB glue, on a fake navigator.usb and a fake document, opened as the
// page's tests open it.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';

import { PageController } from '../../web/page/page_controller.js';
import { PageView } from '../../web/page/page_view.js';
import { Printers } from '../../web/page/printers.js';
import { TabLock } from '../../web/page/tab_lock.js';
import { UpdaterModule } from '../../web/page/updater_module.js';
import { FakeDocument, RecordingGuard } from './fake_document.mjs';
import { loadModule } from './module_loader.mjs';
import { FakeUsb } from './scripted_printer.mjs';

// A case whose transfer hangs fails on its own instead of holding the run.
export const BOUNDED = { timeout: 15000 };

export const TEXTS = JSON.parse(readFileSync(process.env.LMX_PAGE_TEXTS, 'utf8')).ja;

// platform: the browser's (navigator.platform); createModule: lmx_updater.js's
// factory as the page finds it (given as undefined or null: the script did
// not load); locks: the browser's Web Locks (none: the page has no tab lock);
// returnWait: how long the printer used may take to come back granted.
export function openPage(usb, { platform = 'Linux x86_64', locks = null, returnWait, ...options } = {}) {
  const createModule = 'createModule' in options ? options.createModule : () => loadModule(usb);
  const document = new FakeDocument();
  const view = new PageView(document, TEXTS);
  view.showStaticTexts('ja');
  const guard = new RecordingGuard();
  const controller = new PageController({
    view,
    guard,
    printers: new Printers(usb),
    updater: new UpdaterModule(createModule),
    platform,
    tabLock: locks && new TabLock(locks),
    returnWait,
  });
  const started = controller.start();
  return { document, guard, controller, started, element: (id) => document.elements[id] };
}

// The page opened on a bus with these granted printers, its first survey done.
export async function openPageOn(options, ...printers) {
  const usb = new FakeUsb();
  for (const printer of printers) usb.plug(printer);
  const page = openPage(usb, options);
  await page.started;
  return { usb, page };
}

export async function until(what, condition) {
  for (let i = 0; i < 1000 && !condition(); i++) await sleep(2);
  assert.ok(condition(), `gave up waiting for ${what}`);
}

export const state = (page) => page.document.body.dataset.state;
export const message = (page) => page.element('message').textContent;
