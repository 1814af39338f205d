"""A small client of Chromium's DevTools protocol over its browser websocket:
commands with their answers, events waited for, one flat session per page."""
import itertools
import json
import threading

import websocket


class ProtocolError(RuntimeError):
    pass


class DevTools:
    def __init__(self, url, limit=30):
        self.limit = limit
        self._socket = websocket.create_connection(url, timeout=limit, suppress_origin=True)
        # The reader waits for as long as the browser lives.
        self._socket.settimeout(None)
        self._ids = itertools.count(1)
        self._answers = {}
        self._events = []
        self._changed = threading.Condition()
        self._closed = False
        self.ended_by = None
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        while True:
            try:
                message = json.loads(self._socket.recv())
            except (websocket.WebSocketException, OSError, ValueError) as error:
                self.ended_by = error
                break
            with self._changed:
                if "id" in message:
                    self._answers[message["id"]] = message
                else:
                    self._events.append(message)
                self._changed.notify_all()
        with self._changed:
            self._closed = True
            self._changed.notify_all()

    def call(self, method, session=None, limit=None, **params):
        number = next(self._ids)
        message = {"id": number, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        with self._changed:
            self._socket.send(json.dumps(message))
            answered = self._changed.wait_for(lambda: number in self._answers or self._closed, limit or self.limit)
            if not answered or number not in self._answers:
                raise ProtocolError("no answer to %s%s" % (method, self._why()))
            answer = self._answers.pop(number)
        if "error" in answer:
            raise ProtocolError("%s: %s" % (method, answer["error"]))
        return answer.get("result", {})

    def wait_event(self, method, session=None, where=lambda params: True, limit=None):
        """The first event of that kind not yet taken, waiting for it."""
        def take():
            for event in self._events:
                if event["method"] == method and event.get("sessionId") == session and where(event["params"]):
                    self._events.remove(event)
                    return event
            return None

        with self._changed:
            event = self._changed.wait_for(lambda: take() or (self._closed and {}), limit or self.limit)
            if not event:
                raise ProtocolError("no %s event%s" % (method, self._why()))
            return event["params"]

    def _why(self):
        return " (the connection ended: %r)" % self.ended_by if self._closed else ""

    def drop_events(self, session):
        with self._changed:
            self._events = [event for event in self._events if event.get("sessionId") != session]

    def close(self):
        # Without a closing handshake: the reader may be blocked in a read
        # that a browser which died, or a helper it forked, never ends.
        try:
            self._socket.abort()
            self._socket.shutdown()
        except (websocket.WebSocketException, OSError):
            pass
        self._reader.join(5)

