#!/usr/bin/env python3
"""Writes the fuzzers' seed corpus, fuzz/corpus/<target>/.

The seeds are kept in the project so that every run starts deep: the real
data files, and files at the limits (molecules of 1000 atoms and 1000 bonds
in both formats, a dat file of 2001 bond lines, a manual longer than the
65,535 bytes the viewer holds, a configuration record with full-length
paths). Run from anywhere; the sprites and palette come from a built home
directory (default build/home).

    python3 fuzz/make_seeds.py [HOME]
"""
import math
import random
import shutil
import sys
from pathlib import Path

FUZZ = Path(__file__).resolve().parent
ROOT = FUZZ.parent
HOME = Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "build" / "home"
CORPUS = FUZZ / "corpus"

rng = random.Random(8)


def put(target, name, data):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("latin-1")
    (folder / name).write_bytes(data)


def crlf(lines):
    return "".join(line + "\r\n" for line in lines)


# ---- molecules ----

MOL_TYPES = ["C2", "C3", "CAR", "NPL3", "N2", "O2", "O3", "H", "S3", "P3", "FE", "XX"]
DAT_SYMBOLS = ["C", "N", "O", "H", "S", "P", "Fe", "Cl", "Xx"]
KINDS = ["SINGLE", "DOUBLE  ", "TRIPLE  ", "AROMATIC", "AMIDE   "]


def ball(n, radius):
    points = []
    for _ in range(n):
        while True:
            p = [rng.uniform(-radius, radius) for _ in range(3)]
            if math.dist(p, (0, 0, 0)) <= radius:
                points.append(p)
                break
    return points


def chain_bonds(n, count):
    """A chain through the atoms, then cross links, `count` in all."""
    bonds = [(i, i + 1) for i in range(1, n)][:count]
    while len(bonds) < count:
        a, b = rng.randint(1, n), rng.randint(1, n)
        if a != b:
            bonds.append((a, b))
    return bonds


def mol_file(atoms, bonds, header_atoms=None, header_bonds=None):
    na = len(atoms) if header_atoms is None else header_atoms
    nb = len(bonds) if header_bonds is None else header_bonds
    lines = [f"{na:5d} ATOMS,{nb:6d} BONDS,     0 CHARGES"]
    for k, (p, element) in enumerate(atoms, 1):
        lines.append(f"{k:5d} {element:<4s}  {p[2]:8.4f} {p[1]:8.4f} {p[0]:8.4f}")
    for k, (a, b) in enumerate(bonds, 1):
        lines.append(f"{k:5d}{a:6d}{b:6d}  {rng.choice(KINDS)}")
    return crlf(lines)


def dat_file(name, atoms, bond_lines, count=None):
    lines = [f"chemical_name({name})."]
    for a, b in bond_lines:
        element = atoms[a - 1][1] if 1 <= a <= len(atoms) else "Q"
        lines.append(f'chemical({name},b({a},"{element}",0,0,{b})).')
    lines.append(f'chemical({name},b(0,"",0,0,0)).')
    for k, (p, _) in enumerate(atoms, 1):
        x, y, z = (round(v * 2000) for v in p)
        lines.append(f"a({k},p({x},{y},{z},0)).")
    lines.append(f"atom_count({len(atoms) + 1 if count is None else count}).")
    return crlf(lines)


def molecules():
    for name in ["CAFFEINE", "FORMALDE"]:
        for ext, target in [("MOL", "fuzz_mol"), ("DAT", "fuzz_dat")]:
            src = HOME / f"{name}.{ext}"
            if src.exists():
                put(target, f"{name}.{ext}", src.read_bytes())

    # 1000 atoms and 1000 bonds, the most a molecule holds; the bond to atom
    # 1000 reads as atom 0 (three columns).
    big = [(p, rng.choice(MOL_TYPES)) for p in ball(1000, 14.0)]
    bonds = chain_bonds(999, 999) + [(1, 1000)]
    put("fuzz_mol", "limit1000.mol", mol_file(big, bonds))
    # One more atom or bond than that is refused.
    put("fuzz_mol", "over1001.mol", mol_file(big[:3], chain_bonds(3, 2), header_atoms=1001))
    put("fuzz_mol", "bonds1001.mol", mol_file(big[:3], chain_bonds(3, 2), header_bonds=1001))

    # 2001 bond lines and 1000 atoms, the most the counting pass lets
    # through: 999 bonds listed from both ends and one listed three times,
    # which merge into 1000 bonds.
    atoms = [(p, rng.choice(DAT_SYMBOLS)) for p in ball(1000, 14.0)]
    pairs = chain_bonds(1000, 1000)
    lines = []
    for a, b in pairs[:-1]:
        lines += [(a, b), (b, a)]
    a, b = pairs[-1]
    lines += [(a, b), (b, a), (a, b)]
    assert len(lines) == 2001
    put("fuzz_dat", "lines2001.dat", dat_file("big", atoms, lines))
    put("fuzz_dat", "count0.dat", dat_file("w", atoms[:3], [(1, 2), (2, 1)], count=0))
    small = [(p, rng.choice(DAT_SYMBOLS)) for p in ball(12, 3.0)]
    put("fuzz_dat", "small.dat", dat_file("s", small, [(1, 2), (2, 1), (3, 4), (13, 0)]))

    # The whole display: flags, step angle, adapter (et4000 with 1 MB unless
    # given), events, then the file.
    def display(flags, speed, events, body, adapter=0b01100000):
        head = bytes([flags, speed, adapter, len(events)])
        for e in events:
            head += bytes(v & 0xFF for v in e)
        return head + body.encode("latin-1")

    keys = [(ord(c), 0, 0) for c in "7914630m+-fs"] + [(0x80 + i, 0, 0) for i in range(4)]
    mouse = [(0x84, 5, -3), (0x88, 0, 0), (0x85, -7, 9), (0x89, 0, 0), (0x86, 0, -20),
             (0x88, 0, 0), (0x87, 0, 30), (0x89, 0, 0), (0x90, 0, 0), (0x8A, 0, 0)]
    caffeine = (HOME / "CAFFEINE.MOL").read_text("latin-1")
    caffeine_dat = (HOME / "CAFFEINE.DAT").read_text("latin-1")
    put("fuzz_display", "caffeine_keys", display(0b1001110, 2, keys, caffeine))
    put("fuzz_display", "caffeine_mouse", display(0b1011111, 5, mouse, caffeine_dat))
    put("fuzz_display", "small_800x600", display(0b1101111, 10, keys[:6], dat_file("s", small, [(1, 2), (2, 3)])))
    put("fuzz_display", "bonds_only_320", display(0b0000100, 1, keys[:4], caffeine))
    # Trident 8900 with 512 KB, Cirrus with 1 MB, the VESA BIOS with 1 MB.
    put("fuzz_display", "trident_640x400", display(0b0101110, 4, keys[6:12], caffeine, 0b01000101))
    put("fuzz_display", "cirrus_640x480", display(0b1001110, 7, mouse, caffeine, 0b01100010))
    put("fuzz_display", "vesa_800x600", display(0b1101110, 2, keys[:3], caffeine, 0b01110101))
    put("fuzz_display", "limit1000", display(0b1001110, 3, [(ord("7"), 0, 0), (0x84, 3, 3)],
                                             mol_file(big, bonds)))


# ---- the manual ----

def manual():
    doc = (ROOT / "data" / "KALOSKOP.DOC").read_bytes()
    put("fuzz_help", "manual", bytes([6]) + b"1\x83\x84b\x80\x81" + doc)
    chapters = crlf(["0 1 2 3 4 b", "/0", "start page", "/1a", "=page 1a", "/1b", "-page 1b",
                     "/2", "page 2", "/2b", "page 2b", "/3", "last"])
    put("fuzz_help", "chapters", bytes([9]) + b"1b2b\x83\x82\x824" + chapters.encode())

    # Longer than a size word counts: pages of long lines, tabs and bytes
    # above 127, pages longer than the screen.
    lines = ["0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"]
    page = 0
    while sum(len(l) + 2 for l in lines) < 65700:
        keys = "".join(rng.sample("abcdefghijklmnopqrstuvwxyz", 3))
        lines.append(f"/{page % 10}{keys}")
        for row in range(rng.randint(3, 40)):
            marker = rng.choice(["", "=", "-", " "])
            text = "".join(rng.choice("abcdef ghij\t\xe4\xfc xyz") for _ in range(rng.randint(0, 110)))
            lines.append(marker + text)
        page += 1
    put("fuzz_help", "long", bytes([12]) + b"\x83\x83\x84\x80z9\x81\x81\x835a\x82" +
        crlf(lines).encode("latin-1"))


# ---- the options record ----

def record(ftnum=2, idnum=1, bonds=1, atoms=1, center=1, resol=2, molpath="C:\\", datpath="C:\\",
           speed=2, filetype="*.dat", device="kbd only", raw_lengths=None):
    def ss(text, n, length=None):
        b = text.encode("latin-1")[:n]
        return bytes([len(b) if length is None else length]) + b + bytes(n - len(b))

    lengths = raw_lengths or [None] * 4
    r = (ss(filetype, 5, lengths[0]) + bytes([ftnum]) + ss(device, 8, lengths[1]) +
         bytes([idnum, bonds, atoms, center, resol]) + ss(molpath, 255, lengths[2]) +
         ss(datpath, 255, lengths[3]) + bytes([speed]))
    assert len(r) == 534
    return r


def options():
    put("fuzz_options", "root", record())
    put("fuzz_options", "relative", record(ftnum=1, idnum=2, molpath="MOLS", datpath="DATA\\SUB"))
    put("fuzz_options", "dots", record(molpath="MOLS\\..\\DATA\\.\\SUB", datpath=".."))
    put("fuzz_options", "long_name", record(molpath="long folder name", datpath="C:\\TMP"))
    deep = ("MOLS\\..\\" * 40)[:250] + "MOLS"
    put("fuzz_options", "full_paths", record(molpath=deep[:255], datpath=("DATA\\SUB\\..\\" * 30)[:255]))
    put("fuzz_options", "out_of_table",
        record(ftnum=0, idnum=9, bonds=5, atoms=0, center=255, resol=7, speed=200,
               raw_lengths=[255, 255, 255, 255]))
    put("fuzz_options", "wait_device", record(idnum=3, resol=3, speed=10, molpath="c:/tmp/"))
    put("fuzz_options", "missing_dir", record(molpath="C:\\NO\\SUCH\\DIR"))
    put("fuzz_options", "short", record()[:533])
    put("fuzz_options", "trailing", record() + b"trailing bytes")


# ---- scripts ----

def scripts():
    put("fuzz_script", "all_commands", "\n".join([
        "# every command", "wait 1000", "key a", "key enter", "key ESC", "key #", "key f10",
        "key ctrl-q", "key alt-x", "type hello world # all of it", "type \xc3\xa4\xc3\xb6",
        "mouse move 10 -4", "mouse move -32767 +32767", "mouse press left",
        "mouse release right", "mouse press middle", "shot title-1", "wait 86400000", "shot end.x",
        ""]))
    put("fuzz_script", "crlf", "wait 5\r\nkey up\r\n  key down # comment\r\n\r\nshot a\r\n")
    put("fuzz_script", "bad_line", "wait 5\nkey nosuchkey\nwait 7\n")
    put("fuzz_script", "bad_values", "wait 86400001\nmouse move 1\nshot ../x\ntype\n")
    # A long demo: a few hundred lines of every kind.
    names = ["enter", "esc", "tab", "bksp", "space", "up", "down", "left", "right", "home", "end",
             "pgup", "pgdn", "ins", "del", "f1", "f7", "alt-x", "ctrl-a", "ctrl-z", "R", "+", "7"]
    lines = []
    for k in range(300):
        kind = rng.randrange(7)
        if kind == 0:
            lines.append(f"wait {rng.choice([0, 1, 15, 500, 60000])}")
        elif kind == 1:
            lines.append(f"key {rng.choice(names)}" + rng.choice(["", "  # a comment"]))
        elif kind == 2:
            lines.append("type " + "".join(rng.choice("abc XYZ019#+-\t") for _ in range(rng.randrange(1, 30))))
        elif kind == 3:
            lines.append(f"mouse move {rng.randint(-400, 400)} {rng.randint(-400, 400)}")
        elif kind == 4:
            lines.append(f"mouse {rng.choice(['press', 'release'])} {rng.choice(['left', 'right', 'middle'])}")
        elif kind == 5:
            lines.append(f"shot frame-{k}")
        else:
            lines.append(rng.choice(["", "# note", "   ", "\t# indented"]))
    put("fuzz_script", "long_demo", "\n".join(lines) + "\n")


# ---- DOS names and paths ----

def dos():
    put("fuzz_dos", "long_names", "\n".join([
        "f longname_b.dat", "f longname_a.dat", "d long folder name",
        "f long folder name/some molecule.mol", "f A.TXT", "f a.txt", "f .hidden",
        "f name with spaces.mol", "d SUB", "f SUB/INNER.DAT", "f back\\slash.dat",
        "f \xe4\xf6\xfc.mol", "f x.y.z.dat", "f CAFFEINE.MOL", "",
        "LONGNA~1.DAT", "SUB\\INNER.DAT", "sub/inner.dat", "..\\R\\A.TXT", "C:\\", "C:SUB",
        "*.DAT", "SUB\\*.*", "SUB\\..\\SUB\\.", "D:\\X", "a.txt\\", "NOSUCH\\X.DAT"]))
    put("fuzz_dos", "clashes", "\n".join([
        "f abcdefgh_long one.txt", "f abcdefgh_long two.txt", "f ABCDEFGH.TXT",
        "f abcdefgh.txt", "d DIR.EXT", "f DIR.EXT/FILE", "", "ABCDEFGH.TXT", "DIR.EXT\\FILE",
        "dir.ext\\file", ".", "..", "\\", "C:"]))


def binaries():
    for target, name in [("fuzz_btm", "KALOSKOP.BTM"), ("fuzz_palette", "KALOSKOP.PAL")]:
        src = HOME / name
        if src.exists():
            put(target, name, src.read_bytes())
    put("fuzz_table", "KALOSKOP.TAB", (ROOT / "data" / "KALOSKOP.TAB").read_bytes())


if __name__ == "__main__":
    if CORPUS.exists():
        shutil.rmtree(CORPUS)
    molecules()
    manual()
    options()
    scripts()
    dos()
    binaries()
    total = sum(f.stat().st_size for f in CORPUS.rglob("*") if f.is_file())
    print(f"{sum(1 for f in CORPUS.rglob('*') if f.is_file())} seeds, {total // 1024} KB")
