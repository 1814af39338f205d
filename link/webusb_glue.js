// The JavaScript half of the WebUSB link (link/webusb_communication.cpp),
// carried in front of the module's own code. The C++ half awaits these
// functions; each answers with a number, never by throwing.
//
// The module's user chooses the printer: Module.printer, a USBDevice the user
// has granted. Module.usb, when given, stands for navigator.usb (its
// 'disconnect' events tell which printer has left). Module.linkFailure keeps
// why the last step of the link failed, for a front end that wants to say
// more than the link's fixed texts.
var lmxWebUsb = (function () {
  var PRINTER_INTERFACE = 0;
  var PRINTER_CONFIGURATION = 1;
  // Transfer outcomes the C++ half knows (see webusb_communication.cpp).
  var REFUSED = -1;
  var FAILED = -2;
  var TIMED_OUT = -3;
  var NO_TIME_LIMIT = 0xFFFFFFFF;
  // Chromium hands over a transfer's end and the printer's 'disconnect'
  // event on separate paths, in either order, tens of milliseconds apart on
  // a busy machine. A transfer still pending this long after its printer
  // left is ended by the link; a read the browser refused waits this long
  // to learn whether its printer left.
  var PENDING_AFTER_DEPARTURE_MS = 2000;
  var DEPARTURE_NEWS_MS = 1000;
  var DEFAULT_PACKET_SIZE = 64;

  // Whether the last read failed only because its printer had left the bus,
  // right after a write the printer took whole.
  var readLostToDeparture = false;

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

  // A printer that leaves the bus takes no new transfer. A pending one keeps
  // its own result: a reply that reached the browser before the event did
  // still counts. Only a transfer the browser keeps pending is ended here.
  function onDisconnect(event) {
    links.forEach(function (link) {
      if (link.device !== event.device || link.gone) return;
      link.gone = true;
      link.departed();
      var abort = link.abort;
      if (!abort) return;
      setTimeout(function () {
        if (link.abort === abort) abort(new DOMException('The printer has left the bus.', 'NotFoundError'));
      }, PENDING_AFTER_DEPARTURE_MS);
    });
  }

  // Whether the printer of this link has left, or is heard to leave soon.
  function hasLeft(link) {
    if (link.gone) return Promise.resolve(true);
    return new Promise(function (resolve) {
      var timer = setTimeout(function () { resolve(false); }, DEPARTURE_NEWS_MS);
      link.departure.then(function () {
        clearTimeout(timer);
        resolve(true);
      });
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
    return {
      in: inEndpoint.endpointNumber,
      out: outEndpoint.endpointNumber,
      inPacketSize: inEndpoint.packetSize || DEFAULT_PACKET_SIZE
    };
  }

  function newLink(device, endpoints) {
    var link = {
      device: device,
      endpoints: endpoints,
      gone: false,
      abort: null,
      // What the last read brought beyond what was asked for: the start of
      // the next reply, in the same packet.
      unread: new Uint8Array(0),
      lastWriteWhole: false
    };
    link.departure = new Promise(function (resolve) { link.departed = resolve; });
    return link;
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
    readLostToDeparture = false;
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
      links.set(handle, newLink(device, endpoints));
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

  // Waits for one transfer; it ends early when its time runs out, or when
  // its printer has left and the browser keeps it pending. Resolves with the browser's result or with TIMED_OUT.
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

  // A halted endpoint fails every later transfer until the host clears it:
  // cleared before the printer is used again.
  async function clearStall(link, direction, endpoint) {
    try {
      await link.device.clearHalt(direction, endpoint);
    } catch (error) {
      // Gone or closed: a later open starts afresh.
    }
  }

  // Runs one transfer on an opened printer and turns its end into a number.
  // direction: 'in' or 'out', the endpoint's direction.
  async function transfer(handle, step, direction, start, deliver, timeoutMs) {
    var link = links.get(handle);
    readLostToDeparture = false;
    if (!link) {
      recordFailure(step, new DOMException('The printer is not open.', 'InvalidStateError'));
      return REFUSED;
    }
    var afterWholeWrite = link.lastWriteWhole;
    link.lastWriteWhole = false;
    if (link.gone) {
      recordFailure(step, new DOMException('The printer has left the bus.', 'NotFoundError'));
      await noteLostRead(link, direction, afterWholeWrite);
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
        if (result.status === 'stall') await clearStall(link, direction, link.endpoints[direction]);
        return FAILED;
      }
      return deliver(link, result);
    } catch (error) {
      recordFailure(step, error);
      await noteLostRead(link, direction, afterWholeWrite);
      return REFUSED;
    }
  }

  // A printer that restarts leaves the bus right after its last reply, and
  // Chromium may then refuse the read that was to bring that reply although
  // the printer had answered (AbortError, NetworkError).
  async function noteLostRead(link, direction, afterWholeWrite) {
    if (direction !== 'in' || !afterWholeWrite) return;
    var left = await hasLeft(link);
    readLostToDeparture = left;
    if (left) Module['linkFailure'].departed = true;
  }

  function transferOut(handle, data, length, timeoutMs) {
    // A copy: the module's memory must not be read after the call returns.
    var bytes = HEAPU8.slice(data, data + length);
    return transfer(handle, 'writing', 'out', function (link) {
      return link.device.transferOut(link.endpoints.out, bytes);
    }, function (link, result) {
      link.lastWriteWhole = result.bytesWritten === length;
      return result.bytesWritten;
    }, timeoutMs);
  }

  function takeUnread(link, buffer, length) {
    var count = Math.min(link.unread.length, length);
    HEAPU8.set(link.unread.subarray(0, count), buffer);
    link.unread = link.unread.slice(count);
    return count;
  }

  // Whole packets: a printer may send a reply's header and payload in one
  // packet, and a read shorter than the packet would end in an overflow.
  // What is left over is kept for the next read, as WinUSB keeps it.
  function transferIn(handle, buffer, length, timeoutMs) {
    var kept = links.get(handle);
    if (kept && kept.unread.length > 0 && length > 0) {
      readLostToDeparture = false;
      return Promise.resolve(takeUnread(kept, buffer, length));
    }
    return transfer(handle, 'reading', 'in', function (link) {
      var packet = link.endpoints.inPacketSize;
      return link.device.transferIn(link.endpoints.in, Math.max(1, Math.ceil(length / packet)) * packet);
    }, function (link, result) {
      var view = result.data;
      link.unread = view ? new Uint8Array(view.buffer.slice(view.byteOffset, view.byteOffset + view.byteLength))
                         : new Uint8Array(0);
      return takeUnread(link, buffer, length);
    }, timeoutMs);
  }

  return {
    open: open,
    close: close,
    transferOut: transferOut,
    transferIn: transferIn,
    readLostToDeparture: function () { return readLostToDeparture; }
  };
})();
// Tests reach the link's time limits here, which the update logic never sets.
Module['webUsbLink'] = lmxWebUsb;
