// Loads the page's own module files, lmx_updater.js and .wasm, from the
// page folder the build wrote (LMX_PAGE_DIR, its one release folder under
// v/): the bytes the page serves.
import { readdirSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

export const PAGE_DIR = process.env.LMX_PAGE_DIR;
if (!PAGE_DIR) throw new Error('LMX_PAGE_DIR must name the built page folder');
const releases = readdirSync(path.join(PAGE_DIR, 'v'));
if (releases.length !== 1) throw new Error(`${PAGE_DIR}/v must hold one release, not ${releases}`);
export const RELEASE_DIR = path.join(PAGE_DIR, 'v', releases[0]);

const require = createRequire(import.meta.url);
const createLmxUpdater = require(path.join(RELEASE_DIR, 'lmx_updater.js'));
const wasmBinary = readFileSync(path.join(RELEASE_DIR, 'lmx_updater.wasm'));

// A fresh module instance: the page's calls (its UpdaterModule) on a fake
// navigator.usb. Emscripten's loader would fetch() the .wasm, which Node
// cannot do for a file: the bytes are handed over instead.
export function loadModule(usb) {
  return createLmxUpdater({ wasmBinary, usb, print: () => {}, printErr: () => {} });
}
