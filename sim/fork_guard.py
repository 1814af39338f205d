"""umockdev_fork_guard.c for the programs that see the emulated bus and for
this process: compiled once per source version (a C compiler is part of the
build tools), loaded here and preloaded into every child."""
import ctypes
import hashlib
import os
import subprocess
import tempfile

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "umockdev_fork_guard.c")
_loaded = None


def library():
    """The compiled guard, built if this version of it is not there yet."""
    with open(SOURCE, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()[:16]
    path = os.path.join(tempfile.gettempdir(), "lmx-umockdev-fork-guard-%s.so" % digest)
    if not os.path.isfile(path):
        # Whole or not at all: runs side by side may build it at once.
        staged = "%s.%d" % (path, os.getpid())
        subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-pthread", "-o", staged, SOURCE], check=True)
        os.replace(staged, path)
    return path


def install():
    """Guards this process's own forks (it starts the programs) and returns
    the library for the children's LD_PRELOAD."""
    global _loaded
    if _loaded is None:
        path = library()
        # The preload's mutexes are found in the preload this process runs under.
        ctypes.CDLL(path, mode=ctypes.RTLD_GLOBAL)
        _loaded = path
    return _loaded


def preloaded(env):
    """env with the guard after umockdev's preload."""
    path = install()
    if path not in env.get("LD_PRELOAD", ""):
        env["LD_PRELOAD"] = (env.get("LD_PRELOAD", "") + " " + path).strip()
    return env
