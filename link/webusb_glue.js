// The JavaScript half of the WebUSB link (link/webusb_communication.cpp),
// carried in front of the module's own code. The C++ half awaits these
// functions; each answers with a number, never by throwing.
//
// The module's user chooses the printer: Module.printer, a USBDevice the user
// has granted. Module.usb, when given, stands for navigator.usb (its
// 'disconnect' events end the transfers of a printer that has left).
// Module.linkFailure keeps why the last step of the link failed, for a
// front end that wants to say more than the link's fixed texts.
var lmxWebUsb = (function () {
  var PRINTER_INTERFACE = 0;
  var PRINTER_CONFIGURATION = 1;
  // Transfer outcomes the C++ half knows (see webusb_communication.cpp).
  var REFUSED = -1;
  var FAILED = -2;
  var TIMED_OUT = -3;
  var NO_TIME_LIMIT = 0xFFFFFFFF;

  var links = new Map();  // handle -> the opened printer and its endpoints
  var nextHandle = 1;
  var watchedUsb = null;

  function usb() {
    if (Module['usb']) return Module['usb'];
    return typeof navigator !== 'undefined' ? navigator.usb : undefined;
  }

  function recordFailure(step, error) {
    Module['linkFailure'] = {
      step: step,
      name: error && error.name ? error.name : String(error),
      message: error && error.message ? error.message : ''
    };
  }

  // A printer that leaves the bus must end its pending transfer at once,
  // whatever the browser does with the transfer itself.
  function onDisconnect(event) {
    links.forEach(function (link) {
      if (link.device !== event.device) return;
      link.gone = true;
      if (link.abort) link.abort(new DOMException('The printer has left the bus.', 'NotFoundError'));
    });
  }

  function watchDisconnects() {
    var current = usb();
    if (!current || current === watchedUsb || !current.addEventListener) return;
    if (watchedUsb) watchedUsb.removeEventListener('disconnect', onDisconnect);
    current.addEventListener('disconnect', onDisconnect);
    watchedUsb = current;
  }

  function bulkEndpoints(device) {
    var configuration = device.configuration;
    if (!configuration) return null;
    var found = configuration.interfaces.filter(function (item) {
      return item.interfaceNumber === PRINTER_INTERFACE;
    })[0];
    if (!found) return null;
    var endpoints = (found.alternate || found.alternates[0]).endpoints;
    var inEndpoint = endpoints.filter(function (e) { return e.type === 'bulk' && e.direction === 'in'; })[0];
    var outEndpoint = endpoints.filter(function (e) { return e.type === 'bulk' && e.direction === 'out'; })[0];
    if (!inEndpoint || !outEndpoint) return null;
    return { in: inEndpoint.endpointNumber, out: outEndpoint.endpointNumber };
  }

  async function closeQuietly(device) {
    try {
      await device.close();
    } catch (error) {
      // Already closed, or gone: either way nothing is held any more.
    }
  }

  async function open() {
    var device = Module['printer'];
    if (!device) {
      recordFailure('finding', new DOMException('No printer was chosen.', 'NotFoundError'));
      return 0;
    }
    watchDisconnects();
    var step = 'opening';
    try {
      await device.open();
      step = 'configuring';
      if (!device.configuration) await device.selectConfiguration(PRINTER_CONFIGURATION);
      step = 'claiming';
      await device.claimInterface(PRINTER_INTERFACE);
      step = 'finding-endpoints';
      var endpoints = bulkEndpoints(device);
      if (!endpoints) throw new DOMException('The printer has no bulk endpoints.', 'NotFoundError');
      var handle = nextHandle++;
      links.set(handle, { device: device, endpoints: endpoints, gone: false, abort: null });
      return handle;
    } catch (error) {
      recordFailure(step, error);
      await closeQuietly(device);
      return 0;
    }
  }

  async function close(handle) {
    var link = links.get(handle);
    if (!link) return;
    links.delete(handle);
    try {
      await link.device.releaseInterface(PRINTER_INTERFACE);
    } catch (error) {
      // Gone or already released: closing below still lets the printer go.
    }
    await closeQuietly(link.device);
  }

  // Waits for one transfer; it ends early when the printer leaves or its
  // time runs out. Resolves with the browser's result or with TIMED_OUT.
  function settle(link, transfer, timeoutMs) {
    return new Promise(function (resolve, reject) {
      var timer = null;
      var done = false;
      function finish(action, value) {
        if (done) return;
        done = true;
        link.abort = null;
        if (timer !== null) clearTimeout(timer);
        action(value);
      }
      link.abort = function (error) { finish(reject, error); };
      if (timeoutMs !== NO_TIME_LIMIT) {
        timer = setTimeout(function () { finish(resolve, TIMED_OUT); }, timeoutMs);
      }
      transfer.then(function (result) { finish(resolve, result); },
                    function (error) { finish(reject, error); });
    });
  }

  // Runs one transfer on an opened printer and turns its end into a number.
  async function transfer(handle, step, start, deliver, timeoutMs) {
    var link = links.get(handle);
    if (!link || link.gone) {
      recordFailure(step, new DOMException('The printer is not open.', 'InvalidStateError'));
      return REFUSED;
    }
    try {
      var pending = start(link);
      // A transfer the printer's departure ends is still running inside the
      // browser: its late end must not count as unhandled.
      pending.catch(function () {});
      var result = await settle(link, pending, timeoutMs);
      if (result === TIMED_OUT) {
        recordFailure(step, new DOMException('The transfer ran out of time.', 'TimeoutError'));
        links.delete(handle);
        await closeQuietly(link.device);  // the one way to cancel a WebUSB transfer
        return TIMED_OUT;
      }
      if (result.status !== 'ok') {
        recordFailure(step, new DOMException('The transfer ended with ' + result.status + '.', 'NetworkError'));
        return FAILED;
      }
      return deliver(result);
    } catch (error) {
      recordFailure(step, error);
      return REFUSED;
    }
  }

  function transferOut(handle, data, length, timeoutMs) {
    // A copy: the module's memory must not be read after the call returns.
    var bytes = HEAPU8.slice(data, data + length);
    return transfer(handle, 'writing', function (link) {
      return link.device.transferOut(link.endpoints.out, bytes);
    }, function (result) {
      return result.bytesWritten;
    }, timeoutMs);
  }

  function transferIn(handle, buffer, length, timeoutMs) {
    return transfer(handle, 'reading', function (link) {
      return link.device.transferIn(link.endpoints.in, length);
    }, function (result) {
      var view = result.data;
      var count = view ? Math.min(view.byteLength, length) : 0;
      if (count > 0) HEAPU8.set(new Uint8Array(view.buffer, view.byteOffset, count), buffer);
      return count;
    }, timeoutMs);
  }

  return { open: open, close: close, transferOut: transferOut, transferIn: transferIn };
})();
// Tests reach the link's time limits here, which the update logic never sets.
Module['webUsbLink'] = lmxWebUsb;
