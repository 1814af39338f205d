#!/usr/bin/env python3
"""Simulated LMX printers behind real device paths of a Wine prefix.

Each attached printer is a raw pty whose slave is linked from
$WINEPREFIX/dosdevices/<path after \\\\?\\>, so the updater's CreateFileW on the
device path opens it, and the replacement setupapi.dll lists it because it is
named in drive_c/lmxsim/devices.txt. The printer parses the command packets
it receives, answers them, records every byte both ways and injects faults
on command.

Control: a Unix stream socket; one JSON object per line in, one JSON object
per line out (see sim/simctl.py). Commands:
  add      name, model, version, extra (hex), reply, pipes, path, hang_after,
           unplug_after, leave_after_reply, delay (seconds before each
           reply; default 0), burst (device-list changes that announce
           each plug and unplug; default BURST), held_elsewhere (listed,
           but another program has it open: every open fails; default
           false), restart_delay, reply_delay, serial, arrival, behaviour
           reply: "normal" | "len:N" (header announces N, payload cut to N)
                  | "short:N" (header announces the full payload, N bytes sent)
                  | "one-packet" (header and payload in one USB packet)
           behaviour: a row of printer_behaviours.json, whose fields (over
                  the table's defaults) the other fields given override
  set      name and any field of add that is to change
  unplug   name [, broadcast (default true)]
  replug   name [, broadcast (default true)]
  status   -> devices with their packet counts; broadcasting: how many
              device-change broadcasts are still running
  packets  name -> the packets received so far
  quit
Windows announces a plug or an unplug with a burst of device-list changes,
one per device node that comes or goes, several to a dozen: each
announcement here is one broadcast.exe run sending `burst` changes to every
window in turn. WinUSB serves one program at a time: a printer another
program holds stays listed, and opening it fails.
A real printer's ways (printer_behaviours.json): restart_delay seconds after
the host has had the reply that completes the image, the printer restarts
and leaves the bus (None: it stays until unplugged); 0 leaves as
leave_after_reply does. reply_delay: seconds before it answers an
information command. serial: the instance part of its device path (Windows
names a device by its serial number; without one, by an id of its port,
for which the printer's name stands here). arrival: another printer comes
as this one is used ("when": check, transfer or wait; "kind": second, at a
path of its own, or swap, in this one's place), named <name>-arrived.
A "one-packet" reply reads as a "normal" one: a pty carries no packets, and
WinUSB keeps what a read left of a packet for the next read.
Faults: hang_after N stops answering once N packets have been received
(0: never answer); unplug_after N unplugs right after packet N arrives,
without answering it; leave_after_reply N answers packet N and leaves the
bus at once, as a printer that restarts right after its last reply:
  1. the printer goes from devices.txt and its dosdevices link goes, so no
     new open finds it;
  2. the device-change broadcast is sent and the reply waits until
     broadcast.exe has ended, so every window has handled the change while
     the host still waits for its reply (at most BROADCAST_WAIT seconds);
  3. the reply is written (without the think time of delay);
  4. the pty goes once the host has closed the device (it has read the
     reply then), or READ_GRACE seconds after the reply at the latest: a pty
     drops what its reader has not read yet when the master side closes.
Packets that arrive after step 1 are recorded and never answered.

Files in --workdir per device: <name>.rx (host to printer), <name>.tx
(printer to host), <name>.log (JSON lines: packets, replies, plug events).
"""
import argparse
import json
import os
import pty
import selectors
import socket
import subprocess
import sys
import time
import tty

import printer_behaviours
from wine import wine, wine_env

PATH_PREFIX = "\\\\?\\usb#vid_4c5a&pid_0e17#"
CMD_INFO = b"\x1b\x49"
CMD_DATA = b"\x90\x62"
FIRMWARE_SIZE = 0x30000
# Bounds of a printer that leaves after its reply: how long the windows may
# take to handle the broadcast, and how long its reply waits for the host.
BROADCAST_WAIT = 60.0
READ_GRACE = 30.0
# Device-list changes per plug or unplug: the device node, its interface's
# and a hub port's, and one more for the driver's arrival or departure.
BURST = 4


class Printer:
    def __init__(self, sim, name, order, fields):
        self.sim = sim
        self.name = name
        self.order = order
        self.path = fields.get("path") or PATH_PREFIX + (fields.get("serial") or name)
        self.model = 0x0180
        self.version = 0x2400
        self.extra = b""
        self.reply = "normal"
        self.pipes = "81:2,02:2"
        self.hang_after = None
        self.unplug_after = None
        self.leave_after_reply = None
        self.delay = 0.0
        self.burst = BURST
        self.held_elsewhere = False
        self.restart_delay = None
        self.reply_delay = 0.0
        self.serial = None
        self.arrival = None
        self.infos = 0
        self.image_bytes = 0
        self.master = self.slave = None
        self.tty_name = None
        # Off the bus for the host, with the pty kept until its last reply
        # has been read.
        self.leaving = False
        self.configure(fields)
        self.buffer = bytearray()
        self.packets = []
        self.received = 0
        base = os.path.join(sim.workdir, name)
        self.rx = open(base + ".rx", "ab")
        self.tx = open(base + ".tx", "ab")
        self.log = open(base + ".log", "a")

    def configure(self, fields):
        for key in ("model", "version", "reply", "pipes", "hang_after", "unplug_after", "leave_after_reply",
                    "delay", "burst", "held_elsewhere", "restart_delay", "reply_delay", "serial", "arrival"):
            if key in fields:
                setattr(self, key, fields[key])
        if "extra" in fields:
            self.extra = bytes.fromhex(fields["extra"])
        if "held_elsewhere" in fields and self.plugged and not self.leaving:
            self.link()

    @property
    def plugged(self):
        return self.master is not None

    @property
    def listed(self):
        """On the bus as the host sees it."""
        return self.plugged and not self.leaving

    @property
    def link_name(self):
        # Wine looks device names up in lower case, so a path that differs
        # from the printer's only in letter case still opens: only the
        # program's own compare may keep such a device out.
        return os.path.join(self.sim.prefix, "dosdevices", self.path[4:].lower())

    def note(self, **event):
        event["t"] = round(time.monotonic(), 6)
        self.log.write(json.dumps(event) + "\n")
        self.log.flush()

    def plug(self):
        self.master, self.slave = pty.openpty()
        tty.setraw(self.slave)
        os.set_blocking(self.master, False)
        self.tty_name = os.ttyname(self.slave)
        self.link()
        self.sim.selector.register(self.master, selectors.EVENT_READ, self)
        self.buffer.clear()
        self.received = 0
        self.infos = self.image_bytes = 0
        self.note(event="plug", path=self.path)

    def unplug(self):
        if not self.plugged:
            return
        self.sim.selector.unregister(self.master)
        self.unlink()
        os.close(self.master)
        self.release_slave()
        self.master = None
        self.leaving = False
        self.note(event="unplug")

    def unlink(self):
        if os.path.lexists(self.link_name):
            os.unlink(self.link_name)

    def link(self):
        """The device path opens the pty, except while another program holds
        the printer: then the path leads nowhere and every open fails."""
        self.unlink()
        if not self.held_elsewhere:
            os.symlink(self.tty_name, self.link_name)

    def leave(self):
        """Gone for the host's enumeration and opens; the pty stays."""
        self.unlink()
        self.leaving = True
        self.note(event="leaving")

    def release_slave(self):
        """Our own hold on the pty's slave side. Without it the master sees
        a hang-up once the host has closed the device."""
        if self.slave is not None:
            os.close(self.slave)
            self.slave = None

    def on_readable(self):
        # One wake-up of the selector can bring a command that unplugged this
        # printer before its own readiness is handled.
        if self.master is None:
            return
        try:
            data = os.read(self.master, 1 << 17)
        except BlockingIOError:
            return
        except OSError:
            data = b""
        if not data:
            if self.leaving:
                self.sim.finish_leaving(self, "the host closed the device")
            return
        self.rx.write(data)
        self.rx.flush()
        self.buffer += data
        while self.plugged and len(self.buffer) >= 5:
            length = (self.buffer[3] << 8) | self.buffer[4]
            if len(self.buffer) < 5 + length:
                break
            packet = bytes(self.buffer[:5 + length])
            del self.buffer[:5 + length]
            self.on_packet(packet)

    def on_packet(self, packet):
        self.received += 1
        record = {"code": packet[:2].hex(), "value": packet[2], "length": len(packet) - 5,
                  "number": self.received}
        if packet[:2] == b"\x90\x69":
            record["payload"] = packet[5:].hex()
        self.packets.append(record)
        self.note(event="packet", **record)
        if self.leaving:
            return
        if self.unplug_after is not None and self.received >= self.unplug_after:
            self.unplug_after = None
            self.sim.unplug(self, broadcast=True)
            return
        if self.hang_after is not None and self.received > self.hang_after:
            self.note(event="silent")
            return
        answer = self.answer(packet)
        moment, restarts = self.progress(packet)
        at_once = restarts and self.restart_delay == 0
        if self.leave_after_reply is not None and self.received >= self.leave_after_reply:
            self.leave_after_reply = None
            at_once = True
        if at_once:
            self.sim.arrive(self, moment)
            if self.listed:
                self.sim.leave(self, answer)
            else:
                self.send(answer)
            return
        delay = self.delay + (self.reply_delay if packet[:2] == CMD_INFO else 0.0)

        def reply():
            # Plugged in before the host has the reply: it cannot run ahead
            # of the other printer.
            self.sim.arrive(self, moment)
            self.send(answer)
            if restarts:
                self.sim.later(self.restart_delay, self, lambda: self.sim.leave_for_good(self))

        if delay:
            self.sim.later(delay, self, reply)
        else:
            reply()

    def progress(self, packet):
        """The moment of the update this packet's reply marks (an arrival's
        "when", or None), and whether that reply completes the image."""
        if packet[:2] == CMD_INFO:
            self.infos += 1
            return ("check" if self.infos == 1 else None), False
        if packet[:2] != CMD_DATA:
            return None, False
        first = self.image_bytes == 0
        self.image_bytes += len(packet) - 5
        complete = self.image_bytes >= FIRMWARE_SIZE
        moment = "wait" if complete else "transfer" if first else None
        return moment, complete and self.restart_delay is not None

    def answer(self, packet):
        if packet[:2] != CMD_INFO:
            return packet[:2] + b"\x00\x00\x00"
        payload = self.model.to_bytes(2, "big") + self.version.to_bytes(2, "big") + self.extra
        announced, sent = len(payload), payload
        kind, _, count = self.reply.partition(":")
        if kind == "len":
            announced = int(count)
            sent = payload[:announced]
        elif kind == "short":
            sent = payload[:int(count)]
        return CMD_INFO + b"\x00" + announced.to_bytes(2, "big") + sent

    def send(self, data):
        if not self.plugged:
            return
        try:
            os.write(self.master, data)
        except OSError as error:
            self.note(event="send-failed", error=str(error))
            return
        self.tx.write(data)
        self.tx.flush()
        self.note(event="reply", length=len(data))

    def status(self):
        return {"name": self.name, "path": self.path, "plugged": self.listed, "received": self.received,
                "packets": len(self.packets), "model": self.model, "version": self.version,
                "held_elsewhere": self.held_elsewhere}


class Leaving:
    """A printer of leave_after_reply between its reply's packet and the end
    of its pty: first the broadcast runs (reply still held), then the reply
    waits to be read (reply None)."""

    def __init__(self, printer, reply, broadcast):
        self.printer = printer
        self.reply = reply
        self.broadcast = broadcast
        self.deadline = time.monotonic() + BROADCAST_WAIT


class Simulator:
    def __init__(self, prefix, workdir, broadcast_exe):
        self.prefix = prefix
        self.workdir = workdir
        self.broadcast_exe = broadcast_exe
        self.selector = selectors.DefaultSelector()
        self.printers = {}
        self.children = []
        self.pending = []
        self.leavings = {}  # printer name -> Leaving
        self.running = True
        self.state_dir = os.path.join(prefix, "drive_c", "lmxsim")
        os.makedirs(self.state_dir, exist_ok=True)
        os.makedirs(workdir, exist_ok=True)
        self.write_state()

    def write_state(self):
        """devices.txt lists the plugged printers in their plug order; the
        replacement setupapi.dll reads it at each enumeration."""
        lines = [f"{p.path}\t{p.pipes or '-'}\n" for p in sorted(self.printers.values(), key=lambda p: p.order)
                 if p.listed]
        temp = os.path.join(self.state_dir, "devices.tmp")
        with open(temp, "w", encoding="utf-8") as out:
            out.writelines(lines)
        os.replace(temp, os.path.join(self.state_dir, "devices.txt"))

    def broadcast(self, printer):
        """The device-change broadcasts a real system sends after an arrival
        or removal: a burst of WM_DEVICECHANGE / DBT_DEVNODES_CHANGED to
        every window. Returns the running broadcast.exe, or None without one."""
        if not self.broadcast_exe:
            return None
        # The caller's environment names the prefix's architecture and loader.
        env = wine_env(self.prefix, os.environ.get("WINEARCH", "win32"))
        with open(os.path.join(self.workdir, "broadcast.log"), "ab") as log:
            child = subprocess.Popen(wine(env) + [self.broadcast_exe, str(max(1, int(printer.burst)))], env=env,
                                     stdout=log, stderr=log)
        self.children = [c for c in self.children if c.poll() is None] + [child]
        return child

    def later(self, seconds, printer, action):
        """Something the printer does after a while (a reply after its think
        time, its restart); dropped if it is unplugged first."""
        self.pending.append((time.monotonic() + seconds, printer, action))
        self.pending.sort(key=lambda item: item[0])

    def run_due(self):
        now = time.monotonic()
        while self.pending and self.pending[0][0] <= now:
            _, _, action = self.pending.pop(0)
            action()

    def unplug(self, printer, broadcast=True):
        self.pending = [item for item in self.pending if item[1] is not printer]
        self.leavings.pop(printer.name, None)
        printer.unplug()
        self.write_state()
        if broadcast:
            self.broadcast(printer)

    def plug(self, printer, broadcast=True):
        if printer.leaving:
            self.finish_leaving(printer, "plugged in again")
        if not printer.plugged:
            printer.plug()
        self.write_state()
        if broadcast:
            self.broadcast(printer)

    def leave(self, printer, reply):
        """leave_after_reply: off the bus, the broadcast, then the reply (see
        the module's description)."""
        self.pending = [item for item in self.pending if item[1] is not printer]
        printer.leave()
        self.write_state()
        self.leavings[printer.name] = Leaving(printer, reply, self.broadcast(printer))

    def arrive(self, printer, moment):
        """Another printer comes when this one's arrival says so: at a path
        of its own, or in this printer's place."""
        arrival = printer.arrival
        if moment is None or not arrival or arrival["when"] != moment:
            return
        printer.arrival = None
        fields = {**printer_behaviours.DEFAULTS, "model": printer.model, **arrival.get("printer", {})}
        name = printer.name + "-arrived"
        self.printers[name] = Printer(self, name, len(self.printers), fields)
        # A swap's departure is announced with the arrival, by one burst.
        self.plug(self.printers[name], broadcast=arrival["kind"] == "second")
        if arrival["kind"] == "swap":
            self.leave_for_good(printer)

    def leave_for_good(self, printer):
        """Off the bus (a restart, a swap) with the replies it has sent still
        readable: the pty stays until the host has closed the device."""
        if not printer.listed:
            return
        self.pending = [item for item in self.pending if item[1] is not printer]
        printer.leave()
        self.write_state()
        self.leavings[printer.name] = Leaving(printer, None, self.broadcast(printer))
        self.leavings[printer.name].deadline = time.monotonic() + READ_GRACE
        printer.release_slave()

    def finish_leaving(self, printer, why):
        if self.leavings.pop(printer.name, None) is None:
            return
        printer.note(event="left", why=why)
        printer.unplug()

    def advance_leavings(self):
        now = time.monotonic()
        for leaving in list(self.leavings.values()):
            printer = leaving.printer
            if leaving.reply is not None:
                child = leaving.broadcast
                if child is not None and child.poll() is None:
                    if now < leaving.deadline:
                        continue
                    child.kill()
                    child.wait()
                printer.note(event="broadcast", status=None if child is None else child.returncode)
                printer.send(leaving.reply)
                leaving.reply = None
                leaving.deadline = now + READ_GRACE
                # From here the host's close of the device hangs the master
                # up: the sign that the reply has been read.
                printer.release_slave()
            elif now >= leaving.deadline:
                self.finish_leaving(printer, "the host kept the device open")

    def command(self, request):
        cmd = request.get("cmd")
        name = request.get("name")
        if cmd == "add":
            if name in self.printers:
                return {"error": f"{name} exists"}
            if request.get("behaviour"):
                request = {**printer_behaviours.fields(request["behaviour"]), **request}
            printer = Printer(self, name, len(self.printers), request)
            self.printers[name] = printer
            self.plug(printer, request.get("broadcast", False))
            return {"ok": True, "path": printer.path}
        if cmd == "status":
            return {"ok": True, "devices": [p.status() for p in self.printers.values()],
                    "broadcasting": sum(1 for child in self.children if child.poll() is None)}
        if cmd == "quit":
            self.running = False
            return {"ok": True}
        printer = self.printers.get(name)
        if printer is None:
            return {"error": f"no printer {name!r}"}
        if cmd == "set":
            printer.configure(request)
            self.write_state()
            return {"ok": True}
        if cmd == "unplug":
            self.unplug(printer, request.get("broadcast", True))
            return {"ok": True}
        if cmd == "replug":
            self.plug(printer, request.get("broadcast", True))
            return {"ok": True}
        if cmd == "packets":
            return {"ok": True, "packets": printer.packets}
        return {"error": f"unknown command {cmd!r}"}

    def serve(self, control_path):
        if os.path.exists(control_path):
            os.unlink(control_path)
        server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        server.bind(control_path)
        server.listen(4)
        server.setblocking(False)
        self.selector.register(server, selectors.EVENT_READ, "accept")
        clients = {}
        print("ready", flush=True)
        while self.running:
            wait = 0.5 if not self.pending else max(0.0, min(0.5, self.pending[0][0] - time.monotonic()))
            if self.leavings:
                wait = min(wait, 0.02)
            for key, _ in self.selector.select(timeout=wait):
                if key.data == "accept":
                    conn, _ = server.accept()
                    conn.setblocking(False)
                    clients[conn] = bytearray()
                    self.selector.register(conn, selectors.EVENT_READ, "client")
                elif key.data == "client":
                    self.on_client(key.fileobj, clients)
                else:
                    key.data.on_readable()
            self.run_due()
            self.advance_leavings()
            self.children = [c for c in self.children if c.poll() is None]
        for printer in self.printers.values():
            printer.unplug()
        self.write_state()
        for child in self.children:
            child.wait(timeout=30)
        server.close()
        os.unlink(control_path)

    def on_client(self, conn, clients):
        try:
            data = conn.recv(65536)
        except BlockingIOError:
            return
        if not data:
            self.selector.unregister(conn)
            conn.close()
            del clients[conn]
            return
        clients[conn] += data
        while b"\n" in clients[conn]:
            line, _, rest = bytes(clients[conn]).partition(b"\n")
            clients[conn] = bytearray(rest)
            try:
                reply = self.command(json.loads(line))
            except Exception as error:  # a bad command must not stop the printers
                reply = {"error": repr(error)}
            conn.setblocking(True)
            conn.sendall((json.dumps(reply) + "\n").encode())
            conn.setblocking(False)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--prefix", required=True, help="the Wine prefix whose dosdevices get the device paths")
    parser.add_argument("--workdir", required=True, help="folder for the recordings")
    parser.add_argument("--control", required=True, help="path of the control socket")
    parser.add_argument("--broadcast-exe", help="broadcast.exe, run under Wine after unplug and replug")
    parser.add_argument("--device", action="append", default=[],
                        help='a printer to attach at start, as the JSON of an "add" command')
    args = parser.parse_args()
    sim = Simulator(os.path.abspath(args.prefix), os.path.abspath(args.workdir), args.broadcast_exe)
    for device in args.device:
        reply = sim.command(dict(json.loads(device), cmd="add"))
        if "error" in reply:
            sys.exit(reply["error"])
    sim.serve(args.control)


if __name__ == "__main__":
    main()
