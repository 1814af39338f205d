"""A static file server on the loopback address, on a port of its own, for
the page's folder: what `python3 -m http.server` does, on a thread."""
import functools
import http.server
import threading


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    def end_headers(self):
        # Every test loads what is on disk now.
        self.send_header("Cache-Control", "no-store")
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
    def __init__(self, folder):
        handler = functools.partial(_QuietHandler, directory=folder)
        self._server = _Server(("127.0.0.1", 0), handler)
        self.port = self._server.server_address[1]
        self.origin = "http://127.0.0.1:%d" % self.port
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()

    def close(self):
        self._server.shutdown()
        self._server.server_close()
