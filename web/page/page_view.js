// What each state shows: the message, the start button, the chooser button
// and the progress bar, as the dialog shows its states. The state itself is
// document.body.dataset.state, which tests and embedding pages read.

// null: the message stays as it is (the dialog keeps the updating text while
// it waits for the printer to leave).
const MESSAGE = {
  'no-device': 'no-device',
  'checking': 'checking',
  'update-available': 'update-available',
  'up-to-date': 'up-to-date',
  'updating': 'updating',
  'wait-disconnect': null,
  'completed': 'completed',
  'failed': 'failed',
  'unsupported': 'unsupported',
};
// -1: the bar stays where it is.
const PROGRESS = {
  'no-device': 0,
  'checking': 0,
  'update-available': 0,
  'up-to-date': -1,
  'updating': -1,
  'wait-disconnect': -1,
  'completed': 100,
  'failed': -1,
  'unsupported': 0,
};
// While the firmware is written and until the printer has left, and where
// WebUSB is missing, no printer may be chosen.
const CHOOSER_CLOSED = new Set(['updating', 'wait-disconnect', 'unsupported']);

export const STATES = Object.keys(MESSAGE);

export class PageView {
  constructor(document, texts) {
    this.document = document;
    this.texts = texts;
    this.element = (id) => document.getElementById(id);
  }

  showStaticTexts(language) {
    const texts = this.texts;
    this.document.documentElement.lang = language;
    this.document.title = texts.title;
    this.element('title').textContent = texts.title;
    this.element('description').textContent = texts.description;
    this.element('message-frame').textContent = texts['message-frame'];
    this.element('start').textContent = texts.start;
    this.element('connect').textContent = texts.connect;
    this.element('version').textContent = texts.version;
    this.element('progress').setAttribute('aria-label', texts.progress);
    // Hidden only while the page's script has not run.
    for (const id of ['description-frame', 'progress', 'buttons']) {
      const element = this.element(id);
      if (element) element.hidden = false;
    }
  }

  // A link under the message that opens the page on its own, in a new tab.
  addLink(url, key) {
    const link = this.document.createElement('a');
    link.href = url;
    link.target = '_blank';
    link.rel = 'noopener';
    link.textContent = this.texts[key];
    const message = this.element('message');
    message.append('\n', link);
  }

  // `messageKey` replaces the state's own message (the several-printers text).
  show(state, messageKey) {
    const key = messageKey || MESSAGE[state];
    if (key) this.element('message').textContent = this.texts[key];
    if (PROGRESS[state] >= 0) this.setProgress(PROGRESS[state]);
    this.enableStart(state === 'update-available');
    this.enable('connect', !CHOOSER_CLOSED.has(state));
    this.document.body.dataset.state = state;
  }

  setProgress(position) {
    this.element('progress').value = Math.min(100, Math.max(0, position));
  }

  enableStart(enabled) {
    this.enable('start', enabled);
  }

  // A button disabled while it has the focus would drop the focus to the
  // page's body, where keyboard and screen reader lose their place: it goes
  // to the message, which says what happens now.
  enable(id, enabled) {
    const button = this.element(id);
    if (!enabled && button === this.document.activeElement) this.element('message').focus();
    button.disabled = !enabled;
  }

  onStart(handler) {
    this.element('start').addEventListener('click', handler);
  }

  onChoose(handler) {
    this.element('connect').addEventListener('click', handler);
  }
}
