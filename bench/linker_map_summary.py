#!/usr/bin/env python3
"""What the shipped program is made of, from its linker map: bytes per
library, then the largest archive members with the reference that pulled
each one into the link.
Usage: linker_map_summary.py [map] [members]
  map defaults to the release build's build/release/app/LMXFirmwareUpdater.map"""
import collections
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SECTION = re.compile(r"^ (\.\S+)(?:\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S+))?\s*$")
CONTINUED = re.compile(r"^\s{10,}0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S+)\s*$")


def short(path):
    return os.path.basename(path.split("(")[0]) + ("(" + path.split("(", 1)[1] if "(" in path else "")


def read(path):
    """(bytes per input file in the output, who pulled each archive member)"""
    sizes, pulled_by = collections.Counter(), {}
    part, section, member = None, None, None
    with open(path, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            if line.startswith("Archive member included"):
                part = "members"
            elif line.startswith(("Discarded input sections", "Memory Configuration")):
                part = None
            elif line.startswith("Linker script and memory map"):
                part = "layout"
            elif part == "members":
                if not line.startswith(" "):
                    member = short(line.strip())
                elif member:
                    pulled_by[member] = line.strip()
                    member = None
            elif part == "layout":
                match = SECTION.match(line)
                if match:
                    section = match.group(1)
                    if match.group(2):
                        add(sizes, section, match.group(3), int(match.group(2), 16))
                    continue
                match = CONTINUED.match(line)
                if match and section:
                    add(sizes, section, match.group(2), int(match.group(1), 16))
    return sizes, pulled_by


def add(sizes, section, source, size):
    if size and not section.startswith(".debug") and not source.startswith("*"):
        sizes[short(source)] += size


def main():
    path = sys.argv[1] if len(sys.argv) > 1 and sys.argv[1] else os.path.join(ROOT, "build/release/app/LMXFirmwareUpdater.map")
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 25
    sizes, pulled_by = read(path)
    libraries = collections.Counter()
    for source, size in sizes.items():
        libraries[source.split("(")[0]] += size
    print(f"{sum(sizes.values()):>9} bytes of sections in {os.path.basename(path)}, by library:")
    for library, size in libraries.most_common():
        print(f"{size:>9}  {library}")
    print(f"\nlargest {count} archive members, and what pulled each in:")
    for source, size in [item for item in sizes.most_common() if "(" in item[0]][:count]:
        print(f"{size:>9}  {source:48} <- {short(pulled_by.get(source, '?'))}")


if __name__ == "__main__":
    main()
