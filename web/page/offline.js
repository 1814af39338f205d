// Registers the service worker (sw.js, beside index.html) that keeps the
// page's files, so the page opens again without a network and can be
// installed as an app. Where there is none (an old browser, a page opened
// from disk) the page works as it is.
export async function keepForOffline(navigator, document) {
  if (!navigator.serviceWorker) return;
  try {
    await navigator.serviceWorker.register(new URL('sw.js', document.baseURI));
  } catch (error) {
    console.warn('lmx: the page cannot be kept for offline use', error);
  }
}
