#!/usr/bin/python3
"""Writes the page's Content-Security-Policy into it, once it is linked.

    seal_page.py PAGE.html single|site

The policy allows the page nothing but itself: its inline script and style
by their SHA-256 hashes (computed here from the linked page, since
emscripten writes the script), WebAssembly compiled from it, and, in the
site form, its own index.js and the index.wasm it fetches; no other source,
no frame, no form, no plugin. The shell's meta tag holds the placeholder
BBSTRO_PAGE_POLICY, replaced in place.
"""
import base64
import hashlib
import os
import re
import sys


def digest(text):
    return "'sha256-%s'" % base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode("ascii")


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in ("single", "site"):
        sys.exit("usage: seal_page.py PAGE.html single|site")
    path, form = sys.argv[1], sys.argv[2]
    with open(path, encoding="utf-8", newline="") as f:
        page = f.read()
    if page.count("BBSTRO_PAGE_POLICY") != 1:
        sys.exit("seal_page.py: %s: no single BBSTRO_PAGE_POLICY placeholder" % path)
    scripts = [digest(s) for s in re.findall(r"<script>(.*?)</script>", page, re.S)]
    styles = [digest(s) for s in re.findall(r"<style>(.*?)</style>", page, re.S)]
    if not scripts:
        sys.exit("seal_page.py: %s: no inline script" % path)
    own = "'self'" if form == "site" else "'none'"
    policy = "; ".join([
        "default-src 'none'",
        "script-src 'self' %s 'wasm-unsafe-eval'" % " ".join(scripts),
        "style-src %s" % (" ".join(styles) or "'none'"),
        "connect-src %s" % own,
        "img-src 'none'",
        "base-uri 'none'",
        "form-action 'none'",
    ])
    page = page.replace("BBSTRO_PAGE_POLICY", policy)
    with open(path + ".partial", "w", encoding="utf-8", newline="") as f:
        f.write(page)
    os.replace(path + ".partial", path)


main()
