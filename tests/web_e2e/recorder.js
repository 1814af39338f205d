// Runs in each document before the page's own scripts: notes every change a
// person would see (the state, the progress bar) and every wake lock, with
// its time, in window.__lmxSeen; window.__lmxWait(state, ms) settles once
// the page shows that state.
(() => {
  const seen = [];
  const note = (kind, value) => seen.push({kind, value, at: performance.now()});
  Object.defineProperty(window, "__lmxSeen", {value: seen});
  document.addEventListener("click", event => note("click", event.target.id), true);

  // Several changes can land in one batch; each one's new value is the next
  // one's old value, the last one's is the current value.
  new MutationObserver(records => records.forEach((record, i) => {
    const next = records.slice(i + 1).find(r => r.target === record.target && r.attributeName === record.attributeName);
    const value = next ? next.oldValue : record.target.getAttribute(record.attributeName);
    if (record.target === document.body && record.attributeName === "data-state") {
      note("state", value);
    } else if (record.target.id === "progress" && record.attributeName === "value") {
      note("progress", Number(value));
    }
  })).observe(document, {subtree: true, attributes: true, attributeFilter: ["data-state", "value"], attributeOldValue: true});

  if (window.WakeLock) {
    const request = WakeLock.prototype.request;
    WakeLock.prototype.request = async function (...args) {
      note("wake-lock", "requested");
      const sentinel = await request.apply(this, args);
      note("wake-lock", "held");
      sentinel.addEventListener("release", () => note("wake-lock", "released"));
      return sentinel;
    };
  }

  window.__lmxWait = (state, ms) => new Promise((resolve, reject) => {
    const shown = () => document.body && document.body.dataset.state === state;
    if (shown()) return resolve(state);
    const watch = new MutationObserver(() => {
      if (shown()) { watch.disconnect(); clearTimeout(timer); resolve(state); }
    });
    watch.observe(document, {subtree: true, attributes: true, attributeFilter: ["data-state"], childList: true});
    const timer = setTimeout(() => {
      watch.disconnect();
      reject(new Error("still " + (document.body && document.body.dataset.state) + ", not " + state));
    }, ms);
  });
})();
