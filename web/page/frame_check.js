// A page of another site may show this page in a frame and lay its own
// buttons over ours; with `allow="usb"` the frame would use the owner's
// grant of this page's origin. A static host cannot forbid framing
// (frame-ancestors is a header), so the page looks for itself.

// True when a page of another origin holds this one in a frame.
export function framedByAnotherOrigin(window) {
  if (window.top === window.self) return false;
  try {
    // Reading a foreign document's origin throws; our own origin's is fine.
    return window.top.location.origin !== window.location.origin;
  } catch (error) {
    return true;
  }
}
