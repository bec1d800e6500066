#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/."""
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    d = os.path.join(ROOT, "corpus", target)
    os.makedirs(d, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("latin-1")
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def read(path):
    with open(os.path.join(ROOT, "..", path), "rb") as f:
        return f.read()


def lzss_literals(data):
    out = bytearray()
    for i in range(0, len(data), 8):
        group = data[i:i + 8]
        out.append((1 << len(group)) - 1)
        out += group
    return bytes(out)


def compressed(name, data, stream=None):
    field = name.encode().ljust(13, b"\0")
    return b"ZANLZSS2" + field + struct.pack("<I", len(data)) + (stream if stream is not None else lzss_literals(data))


text = b"Tabulon tally roll: 1 + 2 = 3\r\n" * 4
put("fuzz_expand_file", "literals", compressed("TABULON.TXT", text))
# A reference back into the spaces before the first byte, then a repeat of what was written.
put("fuzz_expand_file", "references", compressed("A.TXT", b" " * 18 + b"abab",
                                                 bytes([0b0001_1110, 0xEE, 0xFF]) + b"abab"))
put("fuzz_expand_file", "empty", compressed("EMPTY", b""))
put("fuzz_expand_file", "short_header", b"ZANLZSS2SETUP")

SEP = b"\n--piece--\n"


def split_first(name, total, data):
    field = bytes([len(name)]) + name.encode().ljust(12, b"\0")
    return b"ZANSPLIT" + struct.pack("<H", 512) + field + struct.pack("<I", total) + data


body = b"0123456789" * 5
put("fuzz_join_split_file", "one_piece", split_first("DATA.BIN", len(body), body))
put("fuzz_join_split_file", "three_pieces",
    split_first("DATA.BIN", len(body), body[:20]) + SEP + b"ZANSPLI0" + body[20:40] + SEP + b"ZANSPLI0" + body[40:])
put("fuzz_join_split_file", "missing_piece", split_first("DATA.BIN", 100, body))

script = ("[APPLICATION]\r\nVERSION=2.0\r\nTITLE=Demo Setup\r\nNAME=Demo\r\nDIRECTORY=C:\\DEMO\r\n"
          "DEBUG MODE=1\r\n\r\n; comment\r\n[FILES]\r\nOne=ONE.TXT 3 0 A 0 1 0 - B\r\n"
          "Two=\"TWO FILE.TXT\" $1F -7 yes \"a \"\"quoted\"\" field\"\r\n[Setup]\r\nTitle=x\r\n")
put("fuzz_script_store", "plain", b"\0" + script.encode())
put("fuzz_script_store", "scrambled", b"\1" + bytes(c ^ 0x88 for c in script.encode()))
put("fuzz_script_check", "plain", script + "[COMPONENTS]\r\n1=Manual\r\n[INI ITEMS]\r\nDir=0 WIN.INI Demo Dir %d\r\n"
    "[PM ITEMS]\r\nDemo=0 %d\\DEMO.EXE %d\\DEMO.ICO 0\r\n[FILE]\r\n")
put("fuzz_script_source", "constants", "#define NAME Demo\r\n#define DISK {#NAME} Disk\r\n" + script
    + "[DISKS]\r\n1={#DISK} 1\r\n2={#MISSING}\r\n#include \"disks.inc\"\r\n#include bad\r\n")
put("fuzz_elf_symbols", "not_elf", b"\x7fELF\x02\x01\x01" + bytes(80))

settings = ("[Tabulon]\r\n[Colours]\r\nDisplay foreground=0 0 0\r\nDisplay backgound=255 255 255\r\n"
            "Calculator foreground=0 0 0\r\nCalculator backgound=192 192 192\r\nBitmap for backgound=C:\\SANDBLST.BMP\r\n"
            "[Options]\r\nUse bitmap=Yes\r\nKeep on top=No\r\n[Font]\r\nlfHeight=-13\r\nlfFaceName=Courier New\r\n"
            "lfWeight=400\r\nlfItalic=0\r\n[Sundry items]\r\nNext file slot=3\r\n"
            + "Macro name=Tax\r\nMacro keys=*1.07=\r\n" * 5 + "Using Small Window=No\r\n")
put("fuzz_read_settings", "full", settings)
put("fuzz_read_settings", "short", "[Tabulon]\r\n[Colours]\r\nDisplay foreground=1 2\r\n")


def bmp(width, height, bits, palette_size, pixels):
    stride = ((width * bits + 31) // 32) * 4
    palette = b"".join(struct.pack("<BBBB", i * 40 % 256, i * 80 % 256, i * 120 % 256, 0) for i in range(palette_size))
    offset = 14 + 40 + len(palette)
    rows = pixels[:stride * abs(height)].ljust(stride * abs(height), b"\0")
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(rows), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset) + info + palette + rows


put("fuzz_bitmap", "sandblst.bmp", read("calculator/resources/sandblst.bmp"))
for name in ("check100.bmp", "strip10000.bmp"):
    put("fuzz_bitmap", name, read("installer/resources/" + name))
put("fuzz_bitmap", "mono", bmp(9, 3, 1, 2, bytes(range(0, 255, 7))))
put("fuzz_bitmap", "four_bit", bmp(5, 4, 4, 16, bytes(range(16)) * 4))
put("fuzz_bitmap", "top_down", bmp(3, -2, 8, 256, bytes(range(8))))


def packed_bmp(width, height, bits, compression, stream):
    palette = bytes(i & 0xFF for i in range(4 << bits))
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, len(stream), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", offset + len(stream), 0, 0, offset) + info + palette + stream


# Runs, a padded literal, a move and the two end records, in both packed depths.
put("fuzz_bitmap", "packed_eight", packed_bmp(6, 3, 8, 1, bytes([3, 5, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 2, 1, 4, 9, 0, 1])))
put("fuzz_bitmap", "packed_four", packed_bmp(7, 2, 4, 2, bytes([5, 0x12, 0, 0, 0, 3, 0xAB, 0xC0, 2, 0xF0, 0, 1])))

put("fuzz_drives_ini", "default", "[C]\npath=drive_c\ntype=fixed\n\n[Z]\npath=/\ntype=fixed\nreadonly=yes\n\n[Environment]\nPATH=C:\\DOS;D:\\BIN ; tools\n")
put("fuzz_drives_ini", "drives", "[A]\npath=floppy_a\ntype=floppy1440\nlabel=install 1\n[B:]\ntype=mapped\nmaps=A\n"
    "[E]\npath=ramdisk\ntype=ram\nfree=4096\n[H]\npath=/x\nreadfault=5000\n[Z]\npath=/\nreadonly=no\n")
put("fuzz_profile", "progman", "Startup|Order\n[Settings]\r\nWindow=0 0 640 480 1\r\n[Groups]\r\nGroup1=C:\\WINDOWS\\TABULON.GRP\r\nOrder= 1\r\n")
put("fuzz_profile", "win", "windows|load\n; comment\n[windows]\nload=\nrun = x.exe \n[Extensions]\ncal=calendar.exe ^.cal\n[windows]\nspooler=yes\n")

for i, s in enumerate(["[CreateGroup(Tabulon)]", "[creategroup(Tools, Misc (old))][ShowGroup(x,1)]",
                       "[AddItem(C:\\T\\T.EXE, Calc, C:\\T\\T.EXE, 2, , , C:\\T)]",
                       "[ReplaceItem(Calc)] [AddItem(C:\\T\\T.EXE, Calc)]"]):
    put("fuzz_progman_command", f"command{i}", s)

put("fuzz_resource_script", "tabulon.rc", read("calculator/resources/tabulon.rc"))
put("fuzz_resource_script", "install.rc", read("installer/resources/install.rc"))

for i, s in enumerate([b"\x00Copying %s to %s...", b"\x01%d files, %lu bytes, %-8.3s|%08lX|%#x|%c|%%",
                       b"\x02%5i %u %ld %li %lx %X %10s %-10c", b"\x83%s %s %s %d"]):
    put("fuzz_format_text", f"format{i}", s)

put("fuzz_listing_file", "week", "Week 12\r\nC,0\r\n+,12.5\r\n ,____________\r\n=,12.5\r\n ,============\r\n")
put("fuzz_listing_file", "odd_lines", "Name of the listing that is far too long\r\n+,12.5\r\nno comma here\r\n"
    "*,1.5,extra\n-,123456789012345678901\r\n\xc3\xa9\xc3\xa9,\xe2\x82\xac5\n")

put("fuzz_kept_roll", "two_runs", "Tally roll kept at exit\r\nC,0\r\n ,2\r\n+,3\r\n ,____________\r\n=,5\r\n"
    " ,============\r\nC,0\r\n ,7\r\n")
put("fuzz_kept_roll", "odd_lines", "\r\n\xc3\xa9,\xe2\x82\xac5\n+,1,2,3\r\r\nno comma\n*,123456789012345678901\n")

put("fuzz_answers_file", "full", b"[Install]\r\nDirectory=C:\\TABULON\r\nComponents=1,2\r\nGroup=Tabulon\r\n"
    b"SkipGroup=no\r\nReplace=all\r\nRetry=yes\r\n[Disks]\r\n2=/tmp\r\n3=../disk3\r\n4=A:\\\r\n")
put("fuzz_answers_file", "quoted", b'[install]\n; comment\ndirectory="C:\\MY APP" ; note\ncomponents=none\n')


def uninstall_record(lines, version=2):
    text = "VARNHOLT UNINSTALL RECORD %d\r\n" % version + "".join(line + "\r\n" for line in lines)
    return text + "END\t%08x\r\n" % zlib.crc32(text.encode("latin-1"))


record_lines = [
    "APPLICATION\tTabulon 100%25",
    "DIRECTORY\tc:\\tabulon",
    "CREATED\tc:\\tabulon",
    "FILE\tc:\\tabulon\\tabulon.exe\t3000\t" + "ab" * 32 + "\t",
    "FILE\tc:\\windows\\system\\shared.dll\t12\t" + "0" * 64 + "\tSR",
    "PENDING\tc:\\tabulon\\cut.dat\tR",
    "INI\tWIN.INI\tTabulon\tDirectory\t=c:\\tabulon\t-\tSF",
    "INI\tWIN.INI\tDesktop\tWallpaper\t-\t=old%09.bmp\t",
    "GROUP\tTabulon\tNEW",
]
# Version 1 left the later fields off the end; version 2 gives every entry all of its fields.
put("fuzz_uninstall_record", "version1", uninstall_record(record_lines[:-1] + [
    "BACKUP\tc:\\windows\\keep.old\tc:\\windows\\keep.txt",
    "BACKUP\tc:\\windows\\win.old\tc:\\windows\\win.ini\t3\t" + "0" * 64,
    record_lines[-1],
    "ITEM\tTabulon",
    "ITEM\tRemove Tabulon\t/bin/x --uninstall c:\\tabulon",
], version=1))
put("fuzz_uninstall_record", "version2", uninstall_record(record_lines[:-1] + [
    "BACKUP\tc:\\windows\\keep.old\tc:\\windows\\keep.txt\t-\t-",
    "BACKUP\tc:\\windows\\win.old\tc:\\windows\\win.ini\t3\t" + "0" * 64,
    record_lines[-1],
    "ITEM\tTabulon\t-",
    "ITEM\tRemove Tabulon\t=/bin/x --uninstall c:\\tabulon",
]))
put("fuzz_uninstall_record", "cut", uninstall_record(["DIRECTORY\tc:\\x"])[:40])


def uninstall_journal(entries, version=2):
    return "VARNHOLT UNINSTALL JOURNAL %d\r\n" % version + "".join(
        "%s\t%08x\r\n" % (entry, zlib.crc32(entry.encode("latin-1"))) for entry in entries)


journal_entries = [
    "FILE\tc:\\tabulon\\tabulon.exe\t3000\t" + "ab" * 32 + "\t",
    "BACKUP\tc:\\windows\\keep.old\tc:\\windows\\keep.txt\t3\t" + "0" * 64,
    "FILE\tC:\\TABULON\\TABULON.EXE\t3001\t" + "cd" * 32 + "\tR",
    "PENDING\tc:\\tabulon\\cut.dat\t",
    "FILE\tc:\\windows\\system\\shared%25.dll\t12\t" + "0" * 64 + "\tSR",
]
put("fuzz_uninstall_journal", "version1", uninstall_journal(
    journal_entries + ["BACKUP\tc:\\windows\\win.old\tc:\\windows\\win.ini"], version=1))
put("fuzz_uninstall_journal", "version2", uninstall_journal(
    journal_entries + ["BACKUP\tc:\\windows\\win.old\tc:\\windows\\win.ini\t-\t-"]))
put("fuzz_uninstall_journal", "cut", uninstall_journal(journal_entries)[:-30])

# Menu icons: the calculator's icon file, and one of its images as a file of its own.
icon = read("calculator/resources/tabulon.ico")
put("fuzz_icon_file", "tabulon.ico", icon)
count = struct.unpack_from("<H", icon, 4)[0]
if count:
    size, offset = struct.unpack_from("<II", icon, 6 + 8)
    put("fuzz_icon_file", "image0", icon[offset:offset + size])
