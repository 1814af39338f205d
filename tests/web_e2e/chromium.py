"""Debian's headless Chromium, started for a test run and driven through its
DevTools protocol: pages to open, evaluate in, click and photograph.

The USB service lives in the browser process, so the environment given here
(the emulated bus's) is the one the browser's WebUSB sees."""
import base64
import os
import shutil
import signal
import subprocess
import tempfile
import time

from devtools import DevTools

CHROMIUM = os.environ.get("LMX_CHROMIUM", "/usr/bin/chromium")
# An invented name for the loopback address: a page served under it is not a
# secure context, as a page on any plain-HTTP host would not be.
INSECURE_HOST = "lmx-printer.test"
FLAGS = [
    "--headless=new",
    "--no-sandbox",  # the tests run as root; Chromium refuses its sandbox there
    "--disable-gpu",
    "--disable-dev-shm-usage",
    "--no-first-run",
    "--no-default-browser-check",
    # Nothing leaves the machine: no updates, no sync, no prefetching.
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-quic",
    "--disable-features=HttpsUpgrades,MediaRouter,OptimizationHints,Translate",
    "--host-resolver-rules=MAP %s 127.0.0.1" % INSECURE_HOST,
    "--lang=en-US",
    "--window-size=720,820",
    "--remote-debugging-port=0",
    "--enable-logging=stderr",
]
START_LIMIT = 30


class Chromium:
    def __init__(self, environment, extra_flags=()):
        self.folder = tempfile.mkdtemp(prefix="lmx-chromium-")
        self.log_path = os.path.join(self.folder, "chromium.log")
        profile = os.path.join(self.folder, "profile")
        with open(self.log_path, "wb") as log:
            # A group of its own, so its helpers end with it.
            self.process = subprocess.Popen([CHROMIUM, *FLAGS, *extra_flags, "--user-data-dir=" + profile, "about:blank"],
                                            stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                            env=environment, start_new_session=True)
        try:
            self.devtools = DevTools(self._endpoint(profile))
            self._wait_first_page()
        except BaseException:
            self.close()
            raise

    def _wait_first_page(self):
        # The port opens before the browser has its first page; the tests
        # start from a browser that is ready.
        deadline = time.monotonic() + START_LIMIT
        while not any(target["type"] == "page" for target in self.devtools.call("Target.getTargets")["targetInfos"]):
            if time.monotonic() > deadline:
                raise RuntimeError("chromium opened no page:\n" + self.log_tail())
            time.sleep(0.05)

    def _endpoint(self, profile):
        port_file = os.path.join(profile, "DevToolsActivePort")
        deadline = time.monotonic() + START_LIMIT
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError("chromium ended at start (%s):\n%s" % (self.process.returncode, self.log_tail()))
            try:
                with open(port_file) as f:
                    port, path = f.read().split()
                return "ws://127.0.0.1:%s%s" % (port, path)
            except (OSError, ValueError):
                time.sleep(0.05)
        raise RuntimeError("chromium opened no DevTools port:\n" + self.log_tail())

    def log_tail(self, lines=40):
        try:
            with open(self.log_path, errors="replace") as f:
                return "".join(f.readlines()[-lines:])
        except OSError:
            return ""

    def new_page(self):
        target = self.devtools.call("Target.createTarget", url="about:blank")["targetId"]
        session = self.devtools.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        return Page(self.devtools, target, session)

    def close(self):
        if getattr(self, "devtools", None):
            try:
                self.devtools.call("Browser.close", limit=5)
            except Exception:  # already gone, or hung: the group is ended below
                pass
            self.devtools.close()
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            pass
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()
        shutil.rmtree(self.folder, ignore_errors=True)


class Page:
    """One tab, through a session of its own."""

    def __init__(self, devtools, target, session):
        self.devtools, self.target, self.session = devtools, target, session
        self.call("Page.enable")
        self.call("Runtime.enable")

    @classmethod
    def of_frame(cls, devtools, address, limit=20):
        """A session of the frame that shows address, once the browser lists
        it (a framing page loads its frames after itself)."""
        deadline = time.monotonic() + limit
        while True:
            for target in devtools.call("Target.getTargets")["targetInfos"]:
                if target["type"] == "iframe" and target["url"] == address:
                    session = devtools.call("Target.attachToTarget", targetId=target["targetId"], flatten=True)
                    return cls(devtools, target["targetId"], session["sessionId"])
            if time.monotonic() > deadline:
                raise RuntimeError("no frame of " + address)
            time.sleep(0.05)

    def call(self, method, limit=None, **params):
        return self.devtools.call(method, session=self.session, limit=limit, **params)

    def wait_event(self, method, where=lambda params: True, limit=None):
        return self.devtools.wait_event(method, session=self.session, where=where, limit=limit)

    def add_init_script(self, source):
        """Runs in every document this page loads, before its own scripts."""
        self.call("Page.addScriptToEvaluateOnNewDocument", source=source)

    def navigate(self, url):
        self.devtools.drop_events(self.session)
        answer = self.call("Page.navigate", url=url)
        if answer.get("errorText"):
            raise RuntimeError("%s: %s" % (url, answer["errorText"]))
        self.wait_event("Page.loadEventFired")

    def evaluate(self, expression, limit=None):
        """The value of a JavaScript expression; a promise is awaited."""
        answer = self.call("Runtime.evaluate", limit=limit, expression=expression, awaitPromise=True,
                           returnByValue=True)
        if "exceptionDetails" in answer:
            details = answer["exceptionDetails"]
            raise RuntimeError(details.get("exception", {}).get("description") or details.get("text"))
        return answer["result"].get("value")

    def click(self, selector):
        """A real mouse click in the middle of the element, which counts as
        the user's own gesture."""
        box = self.evaluate("(() => { const r = document.querySelector(%r).getBoundingClientRect();"
                            " return [r.x + r.width / 2, r.y + r.height / 2]; })()" % selector)
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=box[0], y=box[1], button="left", clickCount=1)

    def screenshot(self, path, clip=None):
        """The viewport, or the clip's rectangle of it, as PNG."""
        extra = {"clip": dict(clip, scale=1)} if clip else {}
        data = self.call("Page.captureScreenshot", format="png", **extra)["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def close(self):
        try:
            self.devtools.call("Target.closeTarget", targetId=self.target, limit=10)
        except Exception:  # the browser may be gone already
            pass
        self.devtools.drop_events(self.session)
