"""A static file server on the loopback address, on a port of its own, for
the page's folder: what `python3 -m http.server` does, on a thread."""
import functools
import http.server
import threading


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, headers=(), missing=(), **kwargs):
        self.extra_headers, self.missing = headers, missing
        super().__init__(*args, **kwargs)

    def send_head(self):
        # A file the host failed to deliver: the rest of the page still loads.
        if self.path.split("?")[0].lstrip("/") in self.missing:
            self.send_error(404)
            return None
        return super().send_head()

    def end_headers(self):
        # Every test loads what is on disk now.
        self.send_header("Cache-Control", "no-store")
        for name, value in self.extra_headers:
            self.send_header(name, value)
        super().end_headers()

    def log_message(self, format, *args):
        pass


class _Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A browser that drops a connection (a page closed while it loads)
        # is no error of the page's.
        pass


class PageServer:
    """headers: (name, value) pairs sent with every file, as a host may add
    them; missing: files answered with 404."""

    def __init__(self, folder, headers=(), missing=()):
        handler = functools.partial(_QuietHandler, directory=folder, headers=tuple(headers), missing=tuple(missing))
        self._server = _Server(("127.0.0.1", 0), handler)
        self.port = self._server.server_address[1]
        self.origin = "http://127.0.0.1:%d" % self.port
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()

    def close(self):
        self._server.shutdown()
        self._server.server_close()
