"""The managed Chromium policy that lets pages of one origin use the printer
without the chooser. Chromium reads it only from a folder that is the whole
machine's, so each run writes a file of its own, named after its process,
and removes it however the run ends: normally, by an exception, at exit, or
on SIGTERM, SIGINT or SIGHUP. Files left by runs that were killed outright
are removed by the next run.

Where one policy is set in several files Chromium takes the value of the
file last in name order and merges nothing, so runs side by side (ctest -j2) would take each
other's grant away. Each run therefore writes the origins of every live run
into every live run's file, under a lock: whichever file wins, it holds all
of them.

The same holds for the origins where a run's browser must not let pages use
USB at all (WebUsbBlockedForUrls): files of their own family, so that a run
of an older harness, which rewrites the granting files whole, leaves them
alone."""
import contextlib
import fcntl
import json
import os
import re
import secrets
import tempfile

import exit_cleanup

FOLDER = os.environ.get("LMX_CHROMIUM_POLICY_DIR", "/etc/chromium/policies/managed")
VENDOR, PRODUCT = 0x4C5A, 0x0E17
PREFIX = "lmx-web-e2e-"
LOCK = os.path.join(tempfile.gettempdir(), "lmx-web-e2e-policy.lock")


class Family:
    """Policy files of one kind: their names, and the policy each holds for
    a set of origins."""

    def __init__(self, prefix, policy):
        self.prefix = prefix
        self.name = re.compile(re.escape(prefix) + r"(\d+)-[0-9a-f]+\.json$")
        self.policy = policy


def _allow(origins):
    return {"WebUsbAllowDevicesForUrls": [
        {"devices": [{"vendor_id": VENDOR, "product_id": PRODUCT}], "urls": sorted(origins)}]}


def _block(origins):
    return {"WebUsbBlockedForUrls": sorted(origins)}


GRANTS = Family(PREFIX, _allow)
BLOCKS = Family(PREFIX + "blocked-", _block)
NAME = GRANTS.name


def _alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        pass
    return True


@contextlib.contextmanager
def _locked():
    with open(LOCK, "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        yield


def _ours(family=GRANTS):
    try:
        names = os.listdir(FOLDER)
    except FileNotFoundError:
        return []
    return [os.path.join(FOLDER, name) for name in sorted(names) if family.name.match(name)]


def _origins(path):
    """The origins a file of either family names."""
    try:
        with open(path) as f:
            policy = json.load(f)
    except (OSError, ValueError):
        return set()
    try:
        if "WebUsbBlockedForUrls" in policy:
            return set(policy["WebUsbBlockedForUrls"])
        return set(policy["WebUsbAllowDevicesForUrls"][0]["urls"])
    except (KeyError, IndexError, TypeError):
        return set()


def _write(path, origins, family=GRANTS):
    # Whole or not at all: a browser may read the folder at any moment.
    policy = family.policy(origins)
    staged = os.path.join(os.path.dirname(FOLDER), "." + os.path.basename(path))
    with open(staged, "w") as f:
        json.dump(policy, f)
    os.replace(staged, path)


def remove_stale():
    """Policies whose run no longer exists."""
    try:
        names = os.listdir(FOLDER)
    except FileNotFoundError:
        return
    for name in names:
        match = GRANTS.name.match(name) or BLOCKS.name.match(name)
        if match and not _alive(int(match.group(1))):
            try:
                os.remove(os.path.join(FOLDER, name))
            except FileNotFoundError:
                pass


class UsbPolicy:
    """The printer granted to pages of these origins."""
    FAMILY = GRANTS

    def __init__(self, origins):
        family = self.FAMILY
        os.makedirs(FOLDER, exist_ok=True)
        self.path = os.path.join(FOLDER, "%s%d-%s.json" % (family.prefix, os.getpid(), secrets.token_hex(4)))
        exit_cleanup.on_exit(self.remove)
        with _locked():
            remove_stale()
            live = _ours(family)
            merged = set(origins).union(*(_origins(path) for path in live))
            for path in live + [self.path]:
                _write(path, merged, family)

    def remove(self):
        with _locked():
            try:
                os.remove(self.path)
            except FileNotFoundError:
                pass


class UsbBlocked(UsbPolicy):
    """No USB at all for pages of these origins, as a managed computer's
    policy sets it."""
    FAMILY = BLOCKS
