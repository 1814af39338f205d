// The update logic in WebAssembly (lmx_updater.js and .wasm). Its calls wait
// for the printer and only one may run at a time: they queue here. Each call
// names the printer it works on.
export const CHECK_UPDATE_NEEDED = 2;
export const CHECK_UP_TO_DATE = 3;

// The module's script did not load, or its WebAssembly did not compile.
export class ModuleLoadError extends Error {
  constructor(cause) {
    super('the update logic could not be loaded', { cause });
    this.name = 'ModuleLoadError';
  }
}

async function load(createModule) {
  if (typeof createModule !== 'function') throw new ModuleLoadError(new TypeError('createLmxUpdater is missing'));
  try {
    return await createModule({});
  } catch (error) {
    throw new ModuleLoadError(error);
  }
}

export class UpdaterModule {
  constructor(createModule) {
    this.ready = load(createModule);
    this.ready.catch(() => {});  // each call, and loaded(), report it
    this.queue = Promise.resolve();
    this.lastFailure = null;     // why the link failed in the call that ended last
  }

  // False when the module cannot run in this browser.
  async loaded() {
    try {
      await this.ready;
      return true;
    } catch (error) {
      console.warn('lmx: the update module failed to load', error);
      return false;
    }
  }

  run(printer, name, onProgress) {
    const call = this.queue.then(async () => {
      const module = await this.ready;
      module.printer = printer;
      module.onProgress = onProgress || null;
      module.linkFailure = null;
      try {
        return await module.ccall(name, 'number', [], [], { async: true });
      } finally {
        this.lastFailure = module.linkFailure || null;
        module.printer = null;
        module.onProgress = null;
      }
    });
    this.queue = call.catch(() => {});
    return call;
  }

  // 1 when the printer could be opened.
  checkConnection(printer) {
    return this.run(printer, 'lmx_check_connection');
  }

  // CHECK_UPDATE_NEEDED, CHECK_UP_TO_DATE, or anything else for a failure.
  checkFirmwareVersion(printer) {
    return this.run(printer, 'lmx_check_firmware_version');
  }

  // 1 when the whole image was written; onProgress gets 33, 66 and 100.
  updateFirmware(printer, onProgress) {
    return this.run(printer, 'lmx_update_firmware', onProgress);
  }
}
