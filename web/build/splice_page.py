#!/usr/bin/python3
"""Puts a content bundle into a built page: the one step that makes a
board's page from any built page (bbstro.html or site/index.html).

    splice_page.py PAGE.html BUNDLE [OUT.html]

(OUT defaults to PAGE, rewritten in place.) The rule, which the board
maker's JavaScript follows too (splice_page.js), so that both give the same
bytes from the same bundle:

  1. The bundle's text is its base64 (RFC 4648's alphabet with '=' padding),
     one line, nothing around it.
  2. The page's one element that starts with the exact text
     <script id="bbstro-content" type="application/octet-stream">
     holds that text: what stood between the start text and the next
     </script> is replaced by it.
  3. The page's title is the board's name, the bundle's first advertisement
     line, followed by " BBS", with &, <, > and " written as &amp;, &lt;,
     &gt; and &quot;: what stood between the first <title> and the next
     </title> is replaced by it.
  4. The text about the board, from its lines and handle, each escaped as
     the title is (text, never markup), each put between the page's one
     occurrence of a start text and the next '"' (an attribute's value):
       <meta name="description" content="    NAME BBS: LINES
       <meta property="og:title" content="   NAME BBS
       <meta property="og:description" content="  LINES
       role="img" aria-label="                The NAME BBS advertisement show
     where LINES are the advertisement lines after the name, each without
     its leading and trailing spaces (which place it on the screen), those
     left empty dropped, joined by ", " (the description is NAME BBS alone
     when none is left); and between <div id="bbstro-about" class="unseen">
     and the next </div>, each of all 13 lines so trimmed (empty ones
     dropped) and then the credit line the show types ("Coded By " and the
     handle) as <p>LINE</p>, one after another.
  5. The page's icon, 32x32 pixels made from the bundle's picture as the
     native build's icon is (host/common/icon.h: the middle 240 columns and
     200 rows, area-averaged, rounded half up), as a PNG (8-bit RGB, filter
     0 on every row, its zlib stream of stored blocks of at most 65,535
     bytes, so that the bytes follow from the pixels alone) in a data: URL,
     data:image/png;base64,..., between
     <link rel="icon" type="image/png" href=" and the next '"'.

Nothing else changes, so the page's Content-Security-Policy (whose hashes
cover its inline script and style, not this data element, which is never
run) holds as it was sealed. The bundle is checked by the page when it
loads; here only its frame is read to find the name.
"""
import base64
import math
import os
import struct
import sys
import zlib

START = '<script id="bbstro-content" type="application/octet-stream">'
END = "</script>"
# Rules 4 and 5: the start texts of the attribute values, and of the about
# element.
DESCRIPTION = '<meta name="description" content="'
OG_TITLE = '<meta property="og:title" content="'
OG_DESCRIPTION = '<meta property="og:description" content="'
LABEL = 'role="img" aria-label="'
ICON = '<link rel="icon" type="image/png" href="'
ABOUT = '<div id="bbstro-about" class="unseen">'
ICON_SIZE = 32
# The picture block: RIX3's header, then its 6-bit palette and its pixels
# (assets/assets.h).
PALETTE_AT, PIXELS_AT = 10, 778
# The icon's part of the picture (host/common/icon.h).
ICON_LEFT, ICON_WIDTH, ICON_HEIGHT = 40, 240, 200


def sections(bundle):
    """The payloads of a bundle's five sections: {tag: bytes}."""
    if bundle[:8] != b"BBSTROCB" or len(bundle) < 12:
        raise ValueError("not a content bundle")
    at, found = 12, {}
    for tag in (b"PICT", b"SCRN", b"MODL", b"LINE", b"HNDL"):
        if bundle[at:at + 4] != tag or at + 8 > len(bundle):
            raise ValueError("the bundle has no %s section where it should" % tag.decode())
        (n,) = struct.unpack_from("<I", bundle, at + 4)
        if at + 8 + n > len(bundle):
            raise ValueError("the bundle's %s section is cut short" % tag.decode())
        found[tag.decode()] = bundle[at + 8:at + 8 + n]
        at += 8 + n
    return found


def board_lines(bundle):
    """The 13 advertisement lines of a bundle (its LINE section)."""
    payload, lines, at = sections(bundle)["LINE"], [], 0
    while at < len(payload) and len(lines) < 13:
        n = payload[at]
        if at + 1 + n > len(payload):
            break
        lines.append(payload[at + 1:at + 1 + n].decode("ascii"))
        at += 1 + n
    if len(lines) != 13:
        raise ValueError("the bundle's lines are cut short")
    return lines


def board_name(bundle):
    """The first advertisement line of a bundle."""
    return board_lines(bundle)[0]


def escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def spans(n, m):
    """For each of m destination pixels over n source pixels: its first
    source pixel and how much of each source pixel from there it covers."""
    out, step = [], n / m
    for i in range(m):
        lo, hi = i * step, (i + 1) * step
        first, last = math.floor(lo), min(n - 1, math.ceil(hi) - 1)
        out.append((first, [min(hi, j + 1) - max(lo, j) for j in range(first, last + 1)]))
    return out


def icon_pixels(picture, size):
    """size x size RGB bytes from a picture block, as host::picture_icon."""
    columns, rows = spans(ICON_WIDTH, size), spans(ICON_HEIGHT, size)
    area = (ICON_WIDTH / size) * (ICON_HEIGHT / size)
    out = bytearray()
    for y0, wys in rows:
        for x0, wxs in columns:
            total = [0.0, 0.0, 0.0]
            for dy, wy in enumerate(wys):
                line = PIXELS_AT + (y0 + dy) * 320 + ICON_LEFT + x0
                for dx, wx in enumerate(wxs):
                    w = wy * wx
                    index = picture[line + dx]
                    for c in range(3):
                        v = picture[PALETTE_AT + index * 3 + c] & 0x3F
                        total[c] += w * ((v << 2) | (v >> 4))
            for c in range(3):
                x = total[c] / area
                r = math.floor(x)
                out.append(max(0, min(255, r + 1 if x - r >= 0.5 else r)))
    return bytes(out)


def png(size, rgb):
    """An 8-bit RGB PNG of rgb, filter 0 on each row, zlib stored blocks."""
    raw = b"".join(b"\0" + rgb[y * size * 3:(y + 1) * size * 3] for y in range(size))
    stream = bytearray(b"\x78\x01")
    for at in range(0, len(raw), 65535):
        block = raw[at:at + 65535]
        last = at + 65535 >= len(raw)
        stream += bytes([1 if last else 0]) + struct.pack("<HH", len(block), len(block) ^ 0xFFFF) + block
    stream += struct.pack(">I", zlib.adler32(raw))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", bytes(stream)) + chunk(b"IEND", b""))


def icon_url(bundle):
    picture = sections(bundle)["PICT"]
    if len(picture) != PIXELS_AT + 64000:
        raise ValueError("the bundle's picture is not 64,778 bytes")
    return "data:image/png;base64," + base64.b64encode(png(ICON_SIZE, icon_pixels(picture, ICON_SIZE))).decode()


def between(page, start, end, text):
    """The page with what stood between its one start text and the next end
    replaced by text."""
    if page.count(start) != 1:
        raise ValueError("the page has no single %s" % start)
    at = page.index(start) + len(start)
    return page[:at] + text + page[page.index(end, at):]


def splice(page, bundle):
    """The page's text with the bundle (bytes) in it and its title, text about
    the board and icon set."""
    if page.count(START) != 1:
        raise ValueError("the page has no single bbstro-content element")
    lines = board_lines(bundle)
    handle = sections(bundle)["HNDL"].decode("ascii")
    name = lines[0] + " BBS"
    told = [x.strip(" ") for x in lines[1:] if x.strip(" ")]
    page = between(page, START, END, base64.b64encode(bundle).decode("ascii"))
    title = page.index("<title>") + len("<title>")
    title_end = page.index("</title>", title)
    page = page[:title] + escape(name) + page[title_end:]
    page = between(page, DESCRIPTION, '"', escape(name + (": " + ", ".join(told) if told else "")))
    page = between(page, OG_TITLE, '"', escape(name))
    page = between(page, OG_DESCRIPTION, '"', escape(", ".join(told)))
    page = between(page, LABEL, '"', escape("The " + name + " advertisement show"))
    about = [x.strip(" ") for x in lines if x.strip(" ")] + ["Coded By " + handle]
    page = between(page, ABOUT, "</div>", "".join("<p>" + escape(x) + "</p>" for x in about))
    return between(page, ICON, '"', icon_url(bundle))


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit("usage: splice_page.py PAGE.html BUNDLE [OUT.html]")
    page_path, bundle_path = sys.argv[1], sys.argv[2]
    out = sys.argv[3] if len(sys.argv) == 4 else page_path
    with open(page_path, encoding="utf-8", newline="") as f:
        page = f.read()
    with open(bundle_path, "rb") as f:
        bundle = f.read()
    try:
        page = splice(page, bundle)
    except ValueError as e:
        sys.exit("splice_page.py: %s: %s" % (bundle_path if "bundle" in str(e) else page_path, e))
    with open(out + ".partial", "w", encoding="utf-8", newline="") as f:
        f.write(page)
    os.replace(out + ".partial", out)


if __name__ == "__main__":
    main()
