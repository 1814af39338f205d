// Which sentence tells the owner why a printer that is attached could not
// be used, from why the link failed (Module.linkFailure: step, name) or why
// the browser refused the survey. null: the state's own text says enough.
export const USB_BLOCKED = 'usb-blocked';
export const MODULE_FAILED = 'module-failed';

// Steps at which a printer that is there refuses to be taken: on Linux the
// open fails without the udev rule; a claim fails while another program or
// tab holds the printer, and on Windows so does the open.
const TAKING = new Set(['opening', 'configuring', 'claiming']);

export function isLinux(platform) {
  return /linux/i.test(platform || '') && !/android/i.test(platform || '');
}

export function linkFailureMessage(failure, platform) {
  if (!failure) return null;
  if (failure.name === 'TimeoutError') return 'check-timed-out';
  // Gone before it could be opened: no printer is what the page says.
  if (!TAKING.has(failure.step) || failure.name === 'NotFoundError') return null;
  if (failure.step === 'opening' && isLinux(platform)) return 'open-refused-linux';
  return 'printer-busy';
}

// A host's Permissions-Policy without usb makes the browser refuse with a
// SecurityError; anything else leaves the no-printer text.
export function surveyFailureMessage(error) {
  return error && error.name === 'SecurityError' ? USB_BLOCKED : null;
}
