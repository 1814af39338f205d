// The printers the page may use: granted to it by the user through WebUSB,
// and attached. Printers of other makes never show.
export const PRINTER_FILTER = { vendorId: 0x4C5A, productId: 0x0E17 };

// Quicker than any person closes the chooser; slower than the browser's
// refusal under load.
export const CHOOSER_REFUSED_WITHIN_MS = 400;

// The browser refused to show its chooser.
export class UsbBlockedError extends Error {
  constructor(cause) {
    super('this browser does not let the page use USB', { cause });
    this.name = 'SecurityError';
  }
}

function isPrinter(device) {
  return device.vendorId === PRINTER_FILTER.vendorId && device.productId === PRINTER_FILTER.productId;
}

export class Printers {
  constructor(usb) {
    this.usb = usb;
  }

  // Attached printers the user has granted earlier.
  async attached() {
    const devices = await this.usb.getDevices();
    return devices.filter(isPrinter);
  }

  // The browser's chooser; null when the user closed it without a choice.
  // A browser that may not let the page use USB (a setting, a managed
  // policy) refuses at once, with the error of a chooser closed by hand: no
  // one closes a chooser that fast.
  async choose() {
    const asked = Date.now();
    try {
      return await this.usb.requestDevice({ filters: [PRINTER_FILTER] });
    } catch (error) {
      if (error && error.name === 'NotFoundError') {
        if (Date.now() - asked < CHOOSER_REFUSED_WITHIN_MS) throw new UsbBlockedError(error);
        return null;
      }
      throw error;
    }
  }

  onArrival(handler) {
    this.usb.addEventListener('connect', (event) => {
      if (isPrinter(event.device)) handler(event.device);
    });
  }

  onDeparture(handler) {
    this.usb.addEventListener('disconnect', (event) => {
      if (isPrinter(event.device)) handler(event.device);
    });
  }
}
