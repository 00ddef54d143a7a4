#!/usr/bin/python3
"""Writes the page's Content-Security-Policy into it, once it is linked.

    seal_page.py PAGE.html single|site

The policy allows the page nothing but itself: its inline script and style
by their SHA-256 hashes (computed here from the linked page, since
emscripten writes the script), WebAssembly compiled from it, and, in the
site form, its own index.js and the index.wasm it fetches; no other source,
no frame, no form, no plugin; images only from data: addresses (its icon, a
data: PNG the splice writes, which engines would otherwise ask the server
for as /favicon.ico). The shell's meta tag holds the placeholder
BBSTRO_PAGE_POLICY, replaced in place.
"""
import base64
import hashlib
import os
import re
import sys


def digest(text):
    return "'sha256-%s'" % base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode("ascii")


def policy(page, form, also="", worker=False):
    """The policy for the page's text: its inline scripts and styles by their
    hashes, and those of also (the text of a page it shows in a frame of its
    own making, which inherits this policy). With worker, the page may also
    run one kind of Web Worker: one whose script is a blob: URL the page made
    itself from its own text (the board maker runs its core that way, off the
    page's main thread). worker-src blob: allows exactly that and nothing
    else: no worker script from a file, from the network or from data: URLs;
    the worker inherits this policy, so it may compile WebAssembly
    ('wasm-unsafe-eval') but fetch nothing (connect-src) nor import any
    script (script-src). Without worker-src the worker would fall back to
    script-src, which holds no blob: (and must not: that would let any
    blob: script run on the page itself)."""
    def hashes(pattern):
        own = [digest(s) for s in re.findall(pattern, page, re.S)]
        return own + [h for h in dict.fromkeys(digest(s) for s in re.findall(pattern, also, re.S)) if h not in own]
    scripts = hashes(r"<script>(.*?)</script>")
    styles = hashes(r"<style>(.*?)</style>")
    if not scripts:
        sys.exit("seal_page.py: no inline script")
    own = "'self'" if form == "site" else "'none'"
    return "; ".join([
        "default-src 'none'",
        "script-src 'self' %s 'wasm-unsafe-eval'" % " ".join(scripts),
        "style-src %s" % (" ".join(styles) or "'none'"),
        "connect-src %s" % own,
    ] + (["worker-src blob:"] if worker else []) + [
        # The icon (splice_page.py) is a data: PNG in the page; nothing else.
        "img-src data:",
        "base-uri 'none'",
        "form-action 'none'",
    ])


def seal(path, form, also="", worker=False):
    with open(path, encoding="utf-8", newline="") as f:
        page = f.read()
    if page.count("BBSTRO_PAGE_POLICY") != 1:
        sys.exit("seal_page.py: %s: no single BBSTRO_PAGE_POLICY placeholder" % path)
    page = page.replace("BBSTRO_PAGE_POLICY", policy(page, form, also, worker))
    with open(path + ".partial", "w", encoding="utf-8", newline="") as f:
        f.write(page)
    os.replace(path + ".partial", path)


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in ("single", "site"):
        sys.exit("usage: seal_page.py PAGE.html single|site")
    seal(sys.argv[1], sys.argv[2])


if __name__ == "__main__":
    main()
