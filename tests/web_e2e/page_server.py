"""A static file server on the loopback address, on a port of its own, for
the page's folder: what `python3 -m http.server` does, on a thread. A test
may hand it another folder (a new release of the page) or take it off the
network: it then drops every connection unanswered, as a host out of reach.
It may also send headers a host adds, or fail to deliver some files."""
import functools
import http.server
import posixpath
import threading


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, server_state, **kwargs):
        self.server_state = server_state
        super().__init__(*args, directory=server_state.folder, **kwargs)

    def handle_one_request(self):
        if self.server_state.offline:
            self.close_connection = True
            return
        super().handle_one_request()

    def send_head(self):
        # A file the host failed to deliver, named by its path or, wherever
        # the release put it, by its file name: the rest of the page still loads.
        path = self.path.split("?")[0].lstrip("/")
        if path in self.server_state.missing or posixpath.basename(path) in self.server_state.missing:
            self.send_error(404)
            return None
        return super().send_head()

    def end_headers(self):
        # Every test loads what is on disk now.
        self.send_header("Cache-Control", "no-store")
        for name, value in self.server_state.headers:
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
        self.folder = folder
        self.offline = False
        self.headers, self.missing = tuple(headers), tuple(missing)
        self._server = _Server(("127.0.0.1", 0), functools.partial(_QuietHandler, server_state=self))
        self.port = self._server.server_address[1]
        self.origin = "http://127.0.0.1:%d" % self.port
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()

    def close(self):
        self._server.shutdown()
        self._server.server_close()
