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

Nothing else changes, so the page's Content-Security-Policy (whose hashes
cover its inline script and style, not this data element, which is never
run) holds as it was sealed. The bundle is checked by the page when it
loads; here only its frame is read to find the name.
"""
import base64
import os
import struct
import sys

START = '<script id="bbstro-content" type="application/octet-stream">'
END = "</script>"


def board_name(bundle):
    """The first advertisement line of a bundle (its LINE section)."""
    if bundle[:8] != b"BBSTROCB" or len(bundle) < 12:
        raise ValueError("not a content bundle")
    at = 12
    for tag in (b"PICT", b"SCRN", b"MODL", b"LINE"):
        if bundle[at:at + 4] != tag or at + 8 > len(bundle):
            raise ValueError("the bundle has no %s section where it should" % tag.decode())
        (n,) = struct.unpack_from("<I", bundle, at + 4)
        at += 8
        if tag == b"LINE":
            if n < 1 or at + 1 + bundle[at] > len(bundle):
                raise ValueError("the bundle's lines are cut short")
            return bundle[at + 1:at + 1 + bundle[at]].decode("ascii")
        at += n
    raise ValueError("unreachable")


def escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def splice(page, bundle):
    """The page's text with the bundle (bytes) in it and its title set."""
    if page.count(START) != 1:
        raise ValueError("the page has no single bbstro-content element")
    start = page.index(START) + len(START)
    end = page.index(END, start)
    page = page[:start] + base64.b64encode(bundle).decode("ascii") + page[end:]
    title = page.index("<title>") + len("<title>")
    title_end = page.index("</title>", title)
    return page[:title] + escape(board_name(bundle) + " BBS") + page[title_end:]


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
