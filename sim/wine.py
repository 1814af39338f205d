"""Which Wine runs a Windows build folder's programs, and how to call it.

A build folder says its architecture in its file wine-arch ("win32" or
"win64"). 64-bit programs need the 64-bit loader named outright: /usr/bin/wine
takes the 32-bit one whenever wine32 is installed, even on a host that cannot
execute it. The loader travels in WINELOADER, so every child started with the
same environment (the printer simulator's broadcasts too) finds the same Wine.
"""
import os

WINE64_LOADER = "/usr/lib/wine/wine64"

# What Windows expects of the SetupAPI records in a process of each
# architecture, and how wide a printed pointer is there.
ARCH_FACTS = {
    "win32": {"interface_data_size": 28, "detail_fixed_size": 6, "pointer_digits": 8},
    "win64": {"interface_data_size": 32, "detail_fixed_size": 8, "pointer_digits": 16},
}


def build_arch(build):
    """The architecture of a Windows build folder's programs."""
    try:
        with open(os.path.join(build, "wine-arch")) as f:
            arch = f.read().strip()
    except FileNotFoundError:
        raise FileNotFoundError(f"{build} has no wine-arch file: is it a configured Windows build folder?")
    if arch not in ARCH_FACTS:
        raise ValueError(f"{build}/wine-arch names an unknown architecture: {arch!r}")
    return arch


def wine_env(prefix, arch, base=None, **extra):
    """The environment for programs of one prefix: the arch's loader, Wine's
    chatter off, and no DLL override unless one is given in extra."""
    env = dict(os.environ if base is None else base, WINEPREFIX=prefix, WINEARCH=arch, WINEDEBUG="-all")
    env.pop("WINEDLLOVERRIDES", None)
    env.pop("WINELOADER", None)
    if arch == "win64":
        env["WINELOADER"] = WINE64_LOADER
    env.update(extra)
    return env


def wine(env):
    """The command that starts a Windows program in the given environment."""
    return [env.get("WINELOADER") or "wine"]
