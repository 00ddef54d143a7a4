#!/usr/bin/python3
"""Puts the board maker's one-file page together and seals it.

    make_maker.py MAKER.html TEMPLATE.html SPLICE.js CORE.js CORE.wasm OUT.html

MAKER.html is the maker's shell (web/maker.html), TEMPLATE.html our own
built one-file advert page, the template of every board's page, SPLICE.js
the splice rule in JavaScript (web/js/splice_page.js), CORE.js and
CORE.wasm the maker core (the content tools compiled for the web, in the
form that loads its WebAssembly apart).

The maker's icon is the template's (our board's, as the splice wrote it).
The template and the core's WebAssembly go in gzipped (no time stamp, so the
same input gives the same page) and in base64 into the data elements
<script id="maker-template" type="application/octet-stream"> and
<script id="maker-core-wasm" type="application/octet-stream">, which are
never run nor read as markup; the maker unpacks them with the browser's
DecompressionStream. Both scripts go inline, each "</script" in them written
"<\\/script" (the same text in a JavaScript string, harmless in a comment):
the splice rule as a script of the page, the core's JavaScript into the
element <script id="maker-worker" type="text/plain">, the text of the Web
Worker that runs the core off the page's main thread.
Then the page's Content-Security-Policy is written in (web/build/seal_page.py)
with the hashes of the maker's inline scripts and style and of the
template's, since the preview frame that shows the template's page inherits
the maker's policy, and worker-src blob: for the core's worker.
"""
import base64
import gzip
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import seal_page  # noqa: E402
import splice_page  # noqa: E402


def read(path):
    with open(path, encoding="utf-8", newline="") as f:
        return f.read()


def packed(data):
    """Data as it goes into a data element: gzipped, in base64."""
    return base64.b64encode(gzip.compress(data, 9, mtime=0)).decode("ascii")


def inline(script):
    """A script's text as it may stand inside <script>...</script>."""
    script = re.sub(r"</(script)", r"<\\/\1", script, flags=re.I)
    if "<!--" in script:
        sys.exit("make_maker.py: a script to inline holds <!--, which changes how HTML reads it")
    return script


def main():
    if len(sys.argv) != 7:
        sys.exit("usage: make_maker.py MAKER.html TEMPLATE.html SPLICE.js CORE.js CORE.wasm OUT.html")
    shell, template, out = read(sys.argv[1]), read(sys.argv[2]), sys.argv[6]
    splice, core = inline(read(sys.argv[3])), inline(read(sys.argv[4]))
    with open(sys.argv[5], "rb") as f:
        wasm = f.read()
    # The maker shows our board's icon, the one the template's splice wrote,
    # so that no browser asks the server for one (the policy would refuse it).
    if template.count(splice_page.ICON) != 1:
        sys.exit("make_maker.py: %s: no single icon link" % sys.argv[2])
    icon = template.split(splice_page.ICON, 1)[1].split('"', 1)[0]
    if not icon.startswith("data:image/png;base64,"):
        sys.exit("make_maker.py: %s: the icon is not a data: PNG" % sys.argv[2])
    parts = {
        "BBSTRO_MAKER_ICON": icon,
        "BBSTRO_MAKER_TEMPLATE": packed(template.encode("utf-8")),
        "BBSTRO_MAKER_CORE_WASM": packed(wasm),
        "BBSTRO_MAKER_SPLICE": splice,
        "BBSTRO_MAKER_CORE_JS": core,
    }
    for marker in parts:
        if shell.count(marker) != 1:
            sys.exit("make_maker.py: %s: no single %s placeholder" % (sys.argv[1], marker))
    page = re.sub("|".join(parts), lambda m: parts[m.group(0)], shell)
    with open(out + ".partial", "w", encoding="utf-8", newline="") as f:
        f.write(page)
    seal_page.seal(out + ".partial", "single", also=template, worker=True)
    os.replace(out + ".partial", out)


main()
