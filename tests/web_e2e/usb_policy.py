"""The managed Chromium policy that lets pages of one origin use the printer
without the chooser. Chromium reads it only from a folder that is the whole
machine's, so each run writes a file of its own, named after its process,
and removes it however the run ends: normally, by an exception, at exit, or
on SIGTERM, SIGINT or SIGHUP. Files left by runs that were killed outright
are removed by the next run."""
import json
import os
import re
import secrets

import exit_cleanup

FOLDER = os.environ.get("LMX_CHROMIUM_POLICY_DIR", "/etc/chromium/policies/managed")
VENDOR, PRODUCT = 0x4C5A, 0x0E17
PREFIX = "lmx-web-e2e-"
NAME = re.compile(re.escape(PREFIX) + r"(\d+)-[0-9a-f]+\.json$")


def _alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        pass
    return True


def remove_stale():
    """Policies whose run no longer exists."""
    try:
        names = os.listdir(FOLDER)
    except FileNotFoundError:
        return
    for name in names:
        match = NAME.match(name)
        if match and not _alive(int(match.group(1))):
            try:
                os.remove(os.path.join(FOLDER, name))
            except FileNotFoundError:
                pass


class UsbPolicy:
    def __init__(self, origins):
        remove_stale()
        os.makedirs(FOLDER, exist_ok=True)
        self.path = os.path.join(FOLDER, "%s%d-%s.json" % (PREFIX, os.getpid(), secrets.token_hex(4)))
        policy = {"WebUsbAllowDevicesForUrls": [
            {"devices": [{"vendor_id": VENDOR, "product_id": PRODUCT}], "urls": list(origins)}]}
        exit_cleanup.on_exit(self.remove)
        with open(self.path, "w") as f:
            json.dump(policy, f)

    def remove(self):
        try:
            os.remove(self.path)
        except FileNotFoundError:
            pass
