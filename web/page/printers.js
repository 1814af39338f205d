// The printers the page may use: granted to it by the user through WebUSB,
// and attached. Printers of other makes never show.
export const PRINTER_FILTER = { vendorId: 0x4C5A, productId: 0x0E17 };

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
  async choose() {
    try {
      return await this.usb.requestDevice({ filters: [PRINTER_FILTER] });
    } catch (error) {
      if (error && error.name === 'NotFoundError') return null;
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
