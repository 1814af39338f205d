#!/usr/bin/env python3
"""The shipped x86 program read back natively, without running any of it:
its PE header, its imports, its resources and its size. On a host that
cannot execute 32-bit code this is what stands for the x86 program's own
tests under Wine; the resources are also compared with the x64 build of the
same sources, whose resources its tests under 64-bit Wine check field by
field.

Usage: test_shipped_exe.py <x86 build folder> <x64 build folder>"""
import glob
import os
import struct
import sys
import unittest
import xml.etree.ElementTree as ElementTree

import pefile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e"))
import texts  # noqa: E402

PROGRAM = os.path.join("app", "LMXFirmwareUpdater.exe")
ROOT = os.path.dirname(os.path.dirname(HERE))
# What the program must carry whatever its code: both firmware images and
# the icon. The program may be at most half as large again.
CARRIED = sorted(glob.glob(os.path.join(ROOT, "logic", "firmware", "*.bin"))) + [os.path.join(ROOT, "res", "app.ico")]
RT_ICON, RT_DIALOG, RT_STRING, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 5, 6, 14, 16, 24
JAPANESE, US_ENGLISH = 0x411, 0x409
IDD_UPDATE_DIALOG, IDI_APP_ICON = 102, 128
TITLE = "LMX-A20／LMX-B20用ファームウェア・バージョンアップソフト"
STRINGS = {1009: texts.APP_TITLE, 1101: texts.NO_DEVICE, 1102: texts.CHECKING, 1103: texts.READY,
           1104: texts.UPDATING, 1105: texts.COMPLETED, 1106: texts.UP_TO_DATE, 1107: texts.FAILED,
           1108: texts.FLASH_GUARD_REASON}
# DLLs that Windows always takes from its own directory (KnownDLLs), and
# comctl32, which the manifest takes from the side-by-side store.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "ole32.dll",
               "oleaut32.dll", "msvcrt.dll", "ws2_32.dll", "comctl32.dll"}


def load(path):
    if not os.path.isfile(path):
        raise unittest.SkipTest(f"{path} was not built")
    return pefile.PE(path)


def resources(pe):
    """Every resource as {(type, id, language): bytes}."""
    found = {}
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for name in kind.directory.entries:
            for language in name.directory.entries:
                entry = language.data.struct
                found[(kind.id, name.id, language.id)] = pe.get_data(entry.OffsetToData, entry.Size)
    return found


def string_table(found):
    """The string table as {id: text}: blocks of 16 counted UTF-16 strings."""
    strings = {}
    for (kind, block, _), data in found.items():
        if kind != RT_STRING:
            continue
        offset = 0
        for index in range(16):
            (length,) = struct.unpack_from("<H", data, offset)
            offset += 2
            if length:
                strings[(block - 1) * 16 + index] = data[offset:offset + 2 * length].decode("utf-16-le")
            offset += 2 * length
    return strings


def utf16z(data, offset):
    """A NUL-terminated UTF-16 text and the offset after it."""
    end = offset
    while data[end:end + 2] != b"\0\0":
        end += 2
    return data[offset:end].decode("utf-16-le"), end + 2


class ShippedProgram(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.x86_build, cls.x64_build = sys.argv[1:3]
        path = os.path.join(cls.x86_build, PROGRAM)
        if not os.path.isfile(path):
            raise AssertionError(f"the shipped program {path} does not exist: build the windows preset")
        cls.pe = pefile.PE(path)
        cls.found = resources(cls.pe)

    def test_header_is_a_32_bit_windows_gui_program(self):
        header = self.pe.FILE_HEADER
        self.assertEqual(header.Machine, pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"])
        self.assertEqual(self.pe.OPTIONAL_HEADER.Magic, pefile.OPTIONAL_HEADER_MAGIC_PE)
        self.assertEqual(self.pe.OPTIONAL_HEADER.Subsystem, pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"])
        self.assertTrue(header.Characteristics & pefile.IMAGE_CHARACTERISTICS["IMAGE_FILE_EXECUTABLE_IMAGE"])

    def test_at_most_one_and_a_half_times_the_images_and_icon_it_carries(self):
        self.assertEqual(len(CARRIED), 3, CARRIED)
        carried = sum(os.path.getsize(path) for path in CARRIED)
        size = os.path.getsize(os.path.join(self.x86_build, PROGRAM))
        self.assertLessEqual(2 * size, 3 * carried,
                             f"{size} bytes against {carried} carried; bench/linker_map_summary.py says what it is made of")

    def test_imports_only_dlls_windows_takes_from_its_own_directory(self):
        imported = {entry.dll.decode().lower() for entry in self.pe.DIRECTORY_ENTRY_IMPORT}
        self.assertIn("kernel32.dll", imported)
        self.assertEqual(imported - SYSTEM_DLLS, set(), "a DLL that a planted copy could replace")

    def test_resource_kinds_and_languages(self):
        self.assertEqual(sorted({(kind, language) for kind, _, language in self.found}),
                         [(RT_ICON, JAPANESE), (RT_DIALOG, JAPANESE), (RT_STRING, JAPANESE),
                          (RT_GROUP_ICON, JAPANESE), (RT_VERSION, JAPANESE), (RT_MANIFEST, US_ENGLISH)])

    def test_dialog_template(self):
        data = self.found[(RT_DIALOG, IDD_UPDATE_DIALOG, JAPANESE)]
        version, signature, _, _, style, controls = struct.unpack_from("<HHIIIH", data)
        self.assertEqual((version, signature), (1, 0xFFFF), "not an extended template")
        self.assertEqual(controls, 7)
        self.assertEqual(struct.unpack_from("<hhhh", data, 18), (0, 0, 252, 211))
        offset = 26
        for _ in range(2):  # no menu, default class
            self.assertEqual(struct.unpack_from("<H", data, offset), (0,))
            offset += 2
        caption, offset = utf16z(data, offset)
        self.assertEqual(caption, TITLE)
        points, weight, italic, charset = struct.unpack_from("<HHBB", data, offset)
        self.assertEqual((points, weight, italic, charset), (11, 400, 0, 128))
        self.assertEqual(utf16z(data, offset + 6)[0], "MS UI Gothic")

    def test_strings(self):
        strings = string_table(self.found)
        for number, text in STRINGS.items():
            self.assertEqual(strings.get(number), text, f"string {number}")
        self.assertIn("LMX-A20／LMX-B20", strings.get(1011, ""))

    def test_version_block(self):
        info = self.pe.VS_FIXEDFILEINFO[0]
        self.assertEqual((info.FileVersionMS, info.FileVersionLS), (0x00020000, 0))
        values = {}
        for block in self.pe.FileInfo[0]:
            for table in getattr(block, "StringTable", []):
                self.assertEqual(table.LangID, b"041103a4")
                values.update({k.decode(): v.decode("utf-8") for k, v in table.entries.items()})
        self.assertEqual(values.get("FileVersion"), "2.0.0.0")
        self.assertEqual(values.get("OriginalFilename"), "LMXFirmwareUpdater.exe")
        self.assertEqual(values.get("FileDescription"), TITLE)

    def test_icon_group_names_icons_that_exist(self):
        data = self.found[(RT_GROUP_ICON, IDI_APP_ICON, JAPANESE)]
        reserved, kind, count = struct.unpack_from("<HHH", data)
        self.assertEqual((reserved, kind), (0, 1))
        self.assertGreater(count, 0)
        for n in range(count):
            *_, size, icon_id = struct.unpack_from("<BBBBHHIH", data, 6 + 14 * n)
            icon = self.found.get((RT_ICON, icon_id, JAPANESE))
            self.assertIsNotNone(icon, f"icon {icon_id}")
            self.assertEqual(len(icon), size, f"icon {icon_id}")

    def test_manifest(self):
        text = self.found[(RT_MANIFEST, 1, US_ENGLISH)].decode("utf-8")
        ns = {"v1": "urn:schemas-microsoft-com:asm.v1", "v3": "urn:schemas-microsoft-com:asm.v3"}
        root = ElementTree.fromstring(text)
        identity = root.find("v1:dependency/v1:dependentAssembly/v1:assemblyIdentity", ns)
        self.assertEqual((identity.get("name"), identity.get("version"), identity.get("processorArchitecture")),
                         ("Microsoft.Windows.Common-Controls", "6.0.0.0", "x86"))
        level = root.find("v3:trustInfo/v3:security/v3:requestedPrivileges/v3:requestedExecutionLevel", ns)
        self.assertEqual(level.get("level"), "asInvoker")

    def test_resources_equal_those_of_the_x64_build(self):
        other = resources(load(os.path.join(self.x64_build, PROGRAM)))
        self.assertEqual(sorted(self.found), sorted(other))
        for key, data in self.found.items():
            if key[0] == RT_MANIFEST:
                data = data.replace(b'processorArchitecture="x86"', b'processorArchitecture="amd64"')
            self.assertEqual(data, other[key], f"resource {key}")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
