// Starts the page: texts in the reader's language, then either the
// sentence for a browser that cannot reach the printer, or the check of a
// printer granted earlier.
import { FlashGuard } from './flash_guard.js';
import { framedByAnotherOrigin } from './frame_check.js';
import { chooseLanguage } from './language.js';
import { keepForOffline } from './offline.js';
import { PageController } from './page_controller.js';
import { PageView } from './page_view.js';
import { Printers } from './printers.js';
import { TabLock } from './tab_lock.js';
import { TEXTS } from './texts.js';
import { UpdaterModule } from './updater_module.js';

const language = chooseLanguage(window.location.search, navigator.languages || [navigator.language]);
const view = new PageView(document, TEXTS[language]);
view.showStaticTexts(language);

if (framedByAnotherOrigin(window)) {
  new PageController({ view }).framed(window.location.href);
} else if (!window.isSecureContext || !navigator.usb) {
  new PageController({ view }).unsupported();
} else {
  keepForOffline(navigator, document);
  const controller = new PageController({
    view,
    printers: new Printers(navigator.usb),
    updater: new UpdaterModule(globalThis.createLmxUpdater),
    guard: new FlashGuard(window, document, navigator),
    tabLock: new TabLock(navigator.locks),
    platform: (navigator.userAgentData && navigator.userAgentData.platform) || navigator.platform,
  });
  controller.start();
}
