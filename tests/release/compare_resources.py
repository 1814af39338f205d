#!/usr/bin/python3
"""Checks that a signed copy of a program carries the original's resources
byte for byte and differs from it only by the signature: every section is
unchanged, and the copy has a certificate table that the original lacks.
Reads both files natively with Debian's python3-pefile; runs nothing.
Usage: compare_resources.py <original.exe> <signed.exe>"""
import sys

import pefile

# What the updater's dialog needs at run time: its template, texts, icon,
# version block and manifest.
REQUIRED_TYPES = {
    pefile.RESOURCE_TYPE["RT_ICON"], pefile.RESOURCE_TYPE["RT_DIALOG"], pefile.RESOURCE_TYPE["RT_STRING"],
    pefile.RESOURCE_TYPE["RT_GROUP_ICON"], pefile.RESOURCE_TYPE["RT_VERSION"], pefile.RESOURCE_TYPE["RT_MANIFEST"],
}
SECURITY = pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_SECURITY"]


def entry_key(entry):
    return str(entry.name) if entry.name is not None else entry.id


def resources(pe):
    """Every resource leaf as (type, name, language) -> its bytes."""
    leaves = {}
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return leaves
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for name in kind.directory.entries:
            for language in name.directory.entries:
                data = language.data.struct
                leaves[(entry_key(kind), entry_key(name), language.id)] = pe.get_data(data.OffsetToData, data.Size)
    return leaves


def certificate_size(pe):
    return pe.OPTIONAL_HEADER.DATA_DIRECTORY[SECURITY].Size


def problems(original, signed):
    found = []
    before, after = resources(original), resources(signed)
    missing = REQUIRED_TYPES - {key[0] for key in before}
    if missing:
        found.append(f"the original lacks resource types {sorted(missing)}")
    if before.keys() != after.keys():
        found.append(f"resource entries differ: lost {sorted(before.keys() - after.keys(), key=str)}, "
                     f"gained {sorted(after.keys() - before.keys(), key=str)}")
    for key in sorted(before.keys() & after.keys(), key=str):
        if before[key] != after[key]:
            found.append(f"resource {key} changed ({len(before[key])} -> {len(after[key])} bytes)")
    sections = [(s.Name.rstrip(b"\0").decode(), s.get_data()) for s in original.sections]
    if sections != [(s.Name.rstrip(b"\0").decode(), s.get_data()) for s in signed.sections]:
        found.append("the sections differ between the original and the signed copy")
    if certificate_size(original) != 0:
        found.append("the original already carries a certificate table")
    if certificate_size(signed) == 0:
        found.append("the signed copy carries no certificate table")
    return found, before


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    original, signed = (pefile.PE(path) for path in sys.argv[1:])
    found, leaves = problems(original, signed)
    for problem in found:
        print("FAIL:", problem)
    if found:
        sys.exit(1)
    print(f"{len(leaves)} resources ({sum(map(len, leaves.values()))} bytes) and {len(original.sections)} sections "
          f"identical in the signed copy; certificate table {certificate_size(signed)} bytes")


if __name__ == "__main__":
    main()
