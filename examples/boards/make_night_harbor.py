#!/usr/bin/env python3
# Paints the example board's picture and draws its ANSI screen:
#   examples/boards/night-harbor/picture.png  640x400, a harbour at night
#   examples/boards/night-harbor/screen.ans   80 columns, 36 rows, SAUCE
# Only the Python standard library is used; the output is the same on every
# run. Run from anywhere: python3 examples/boards/make_night_harbor.py
#
# Copyright the bbstro authors. GPL-2.0-or-later.
import math
import os
import random
import struct
import zlib

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "night-harbor")


# ---------------------------------------------------------------- picture

def write_png(path, width, height, rgb_rows):
    raw = b"".join(b"\x00" + bytes(row) for row in rgb_rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def smooth(a, b, v):
    t = max(0.0, min(1.0, (v - a) / (b - a)))
    return t * t * (3 - 2 * t)


def paint_picture(width=640, height=400):
    rnd = random.Random(207)
    horizon = int(height * 0.62)
    moon = (width * 0.76, height * 0.2, height * 0.075)
    lamp = (width * 0.23, height * 0.31)  # the lighthouse's lantern
    stars = [(rnd.randrange(width), rnd.randrange(horizon - 40), rnd.uniform(0.3, 1.0)) for _ in range(260)]
    star_at = {(x, y): b for x, y, b in stars}
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            if y < horizon:
                # Sky: deep blue overhead to a teal glow at the horizon.
                t = y / horizon
                c = mix((6, 8, 40), (20, 70, 110), t ** 1.6)
                # Moon and its halo.
                d = math.hypot(x - moon[0], y - moon[1])
                if d < moon[2]:
                    shade = 0.85 + 0.15 * math.cos((x - moon[0]) * 0.12) * math.cos((y - moon[1]) * 0.1)
                    c = mix(c, (250, 244, 214), shade)
                else:
                    c = mix(c, (120, 140, 170), 0.5 * math.exp(-(d - moon[2]) / (height * 0.09)))
                # The lighthouse's beam, a wedge to the right of the lantern.
                dx, dy = x - lamp[0], y - lamp[1]
                if dx > 0:
                    spread = abs(dy + dx * 0.08) / (dx * 0.22 + 2)
                    c = mix(c, (255, 236, 150), 0.55 * (1 - smooth(0.0, 1.0, spread)) * math.exp(-dx / (width * 0.55)))
                b = star_at.get((x, y))
                if b:
                    c = mix(c, (255, 255, 255), b)
                # Hills behind the harbour.
                hill = horizon - 18 - 14 * math.sin(x * 0.011 + 1.3) - 7 * math.sin(x * 0.037)
                if y > hill:
                    c = mix((10, 20, 26), (18, 36, 40), (y - hill) / 30)
            else:
                # Sea: dark water with the moon's and the lamp's broken reflections.
                t = (y - horizon) / (height - horizon)
                c = mix((12, 42, 72), (2, 10, 28), t)
                ripple = math.sin(x * 0.09 + y * 0.7) * math.sin(y * 0.45 - x * 0.02)
                for cx, colour, w in ((moon[0], (240, 236, 200), 26), (lamp[0] + 30, (255, 210, 120), 14)):
                    if abs(x - cx) < w * (1 + t) and ripple > 0.35:
                        c = mix(c, colour, 0.7 * (1 - abs(x - cx) / (w * (1 + t))))
            # Lighthouse: a white and red striped tower on a rock.
            tower_left, tower_right = lamp[0] - 12 - (y - lamp[1]) * 0.05, lamp[0] + 12 + (y - lamp[1]) * 0.05
            if lamp[1] + 8 < y < horizon + 6 and tower_left < x < tower_right:
                stripe = int((y - lamp[1]) / 22) % 2
                base = (230, 226, 214) if stripe == 0 else (176, 34, 38)
                c = mix(base, (30, 30, 40), (x - tower_left) / (tower_right - tower_left) * 0.8)
            if abs(x - lamp[0]) < 16 and lamp[1] - 6 < y <= lamp[1] + 8:
                c = (255, 240, 170)
            if abs(x - lamp[0]) < 13 and lamp[1] - 16 < y <= lamp[1] - 6:
                c = (40, 34, 40)
            rock = horizon + 4 - 20 * math.exp(-((x - lamp[0]) / 70) ** 2)
            if y > rock and y < horizon + 16 and abs(x - lamp[0]) < 110:
                c = mix((44, 40, 38), (20, 18, 20), (y - rock) / 30)
            row.extend(int(max(0, min(255, round(v)))) for v in c)
        rows.append(row)
    return width, height, rows


# ---------------------------------------------------------------- screen

ESC = "\x1b["
FULL, LOWER, UPPER, LIGHT, MEDIUM, DARK = "\xdb", "\xdc", "\xdf", "\xb0", "\xb1", "\xb2"

# Our own 5-row block letters, "#" a full block.
LETTERS = {
    "N": ["#   #", "##  #", "# # #", "#  ##", "#   #"],
    "I": ["###", " # ", " # ", " # ", "###"],
    "G": [" ####", "#    ", "# ###", "#   #", " ### "],
    "H": ["#   #", "#   #", "#####", "#   #", "#   #"],
    "T": ["#####", "  #  ", "  #  ", "  #  ", "  #  "],
    "A": [" ### ", "#   #", "#####", "#   #", "#   #"],
    "R": ["#### ", "#   #", "#### ", "#  # ", "#   #"],
    "B": ["#### ", "#   #", "#### ", "#   #", "#### "],
    "O": [" ### ", "#   #", "#   #", "#   #", " ### "],
    " ": ["  ", "  ", "  ", "  ", "  "],
}


def sgr(*codes):
    return ESC + ";".join(str(c) for c in codes) + "m"


def logo_rows(word):
    rows = ["", "", "", "", ""]
    for ch in word:
        for r in range(5):
            rows[r] += LETTERS[ch][r] + " "
    # Each pixel two cells wide, as a text cell is about twice as tall as wide.
    return ["".join(c * 2 for c in r.rstrip()) for r in rows]


def centred(text, width=80):
    return (width - len(text)) // 2


def draw_screen():
    out = [sgr(0), ESC + "2J"]

    def line(s=""):
        out.append(s + sgr(0) + "\r\n")

    # Row 0: the name and "BBS", a bar of blue behind it.
    line(sgr(0, 1, 37, 44) + " NiGHT HaRBoR BBS " + sgr(0, 34) + LOWER * 6 + sgr(0, 36) + "  the lamp is always lit")
    line()
    # Rows 2 to 12: the logo, two words, shaded top to bottom; the blank
    # columns are skipped with cursor moves, as the ANSI editors save them.
    shades = [(1, 37), (0, 37), (1, 36), (0, 36), (1, 34)]
    for word in ("NIGHT", "HARBOR"):
        rows = logo_rows(word)
        left = centred(rows[0])
        for r, text in enumerate(rows):
            s = ESC + str(left) + "C" if left else ""
            run = 0
            for ch in text:
                if ch == " ":
                    run += 1
                    continue
                if run:
                    s += ESC + str(run) + "C"
                    run = 0
                s += sgr(0, *shades[r]) + FULL
            line(s)
        line()
    # Rows 14 to 16: waves.
    for r, (fg, bg) in enumerate(((36, 40), (34, 46), (36, 44))):
        wave = "".join((LIGHT, MEDIUM, DARK, MEDIUM)[(c + 2 * r) % 4] for c in range(80))
        out.append(sgr(0, fg, bg) + wave)  # exactly 80 columns: the line break wraps once
        out.append(sgr(0) + "\r\n")
    # The artist's signature, right-aligned.
    line(" " * 66 + sgr(0, 1, 30) + "art: TiDE/iNK")
    line()
    # Rows 19 to 33: the board, centred.
    info = [
        ((1, 33), "NiGHT HaRBoR"),
        ((0, 37), "SySoP KeLP  -  Co-SySoPs DRiFT and BuoY"),
        ((0, 36), "Running on a home-grown BBS package, 4.2 GiGs online"),
        ((0, 36), "56k V.90 on every line  -  3 nodes"),
        ((0, 36), "FidoNet and QWK mail, ANSI art, door games galore"),
        ((0, 36), "New users welcome, no ratios, no lamers"),
        ((0, 36), "Open 24 hours, 7 days a week"),
        None,
        ((1, 37), "Node 1: 207-555-0163"),
        ((1, 37), "Node 2: 207-555-0191"),
        None,
        ((1, 31, 5), "Dial now!"),
        None,
        ((1, 34), "where every caller finds a safe harbour"),
    ]
    for item in info:
        if item is None:
            line()
            continue
        colours, text = item
        line(ESC + str(centred(text)) + "C" + sgr(0, *colours) + text)
    return "".join(out)


def sauce(title, author, group, width, rows, file_size):
    def field(text, size):
        return text.encode("ascii").ljust(size, b" ")[:size]

    record = (b"SAUCE00" + field(title, 35) + field(author, 20) + field(group, 20) + b"19961112" +
              struct.pack("<I", file_size) + bytes([1, 1]) + struct.pack("<HHHH", width, rows, 0, 0) +
              bytes([0, 0]) + field("IBM VGA", 22).replace(b" ", b"\x00"))
    assert len(record) == 128
    return record


def main():
    width, height, rows = paint_picture()
    write_png(os.path.join(HERE, "picture.png"), width, height, rows)
    text = draw_screen().encode("latin-1")
    rows_drawn = text.count(b"\r\n")
    with open(os.path.join(HERE, "screen.ans"), "wb") as out:
        out.write(text + b"\x1a" + sauce("Night Harbor", "TiDE/iNK", "fictional", 80, rows_drawn, len(text)))


if __name__ == "__main__":
    main()
