#!/usr/bin/python3
"""Moves the one-file page's WebAssembly out of its runtime script into a
data element of its own, gzipped, once it is linked (before seal_page.py).

    lift_wasm.py PAGE.html

The runtime carries the module as a data: address in a string of its
script, which the browser must parse as JavaScript (a third of a megabyte)
before the module can even be decoded, and in base64 it is a third larger
than the module. Lifted out, it stands as
<script id="bbstro-wasm" type="application/gzip">BASE64</script> before the
page's own script: the module gzipped (a third of its size) and then in
base64. The page's script unpacks it (the browser's DecompressionStream) and
compiles it at once, in the background, while the runtime's script is parsed
and run (shell.html); the runtime is left with an
empty data: address, which it never reads (single_file_pre.js hands it the
compiled module instead). The element is data, never run, so the page's
Content-Security-Policy, whose hashes cover the inline scripts, does not
cover it.
"""
import base64
import gzip
import os
import re
import sys

PREFIX = "data:application/octet-stream;base64,"
ELEMENT = '<script id="bbstro-wasm" type="application/gzip">%s</script>\n'


def lift(page):
    """The page's text with its module in the bbstro-wasm element."""
    found = re.findall(r'wasmBinaryFile="%s([A-Za-z0-9+/=]*)"' % re.escape(PREFIX), page)
    if len(found) != 1 or not found[0]:
        raise ValueError("no single embedded module (wasmBinaryFile=\"%s...\")" % PREFIX)
    if 'id="bbstro-wasm"' in page:
        raise ValueError("the module was lifted already")
    data = found[0]
    page = page.replace('wasmBinaryFile="%s%s"' % (PREFIX, data), 'wasmBinaryFile="%s"' % PREFIX, 1)
    # The same bytes from the same module: no time or name in the header.
    packed = gzip.compress(base64.b64decode(data, validate=True), compresslevel=9, mtime=0)
    # Before the page's own script, the first plain <script> element.
    at = page.find("<script>")
    if at < 0:
        raise ValueError("no inline script")
    return page[:at] + ELEMENT % base64.b64encode(packed).decode("ascii") + page[at:]


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: lift_wasm.py PAGE.html")
    path = sys.argv[1]
    with open(path, encoding="utf-8", newline="") as f:
        page = f.read()
    try:
        page = lift(page)
    except ValueError as e:
        sys.exit("lift_wasm.py: %s: %s" % (path, e))
    with open(path + ".partial", "w", encoding="utf-8", newline="") as f:
        f.write(page)
    os.replace(path + ".partial", path)


if __name__ == "__main__":
    main()
