#!/usr/bin/python3
"""Puts the board maker's one-file page together and seals it.

    make_maker.py MAKER.html TEMPLATE.html SPLICE.js CORE.js OUT.html

MAKER.html is the maker's shell (host/web/maker.html), TEMPLATE.html our own
built one-file advert page, the template of every board's page, SPLICE.js
the splice rule in JavaScript (host/web/splice_page.js) and CORE.js the
maker core (the content tools compiled for the web, their WebAssembly inside
the script). The template goes into the maker's
<script id="maker-template" type="text/plain"> block, which is never
executed nor parsed as markup: the template is ASCII without a carriage
return, and each of its '<' is written as U+FF1C, which the maker turns back
(the template holds no U+FF1C of its own, being ASCII). The two scripts go
inline, each "</script" in them written "<\/script" (the same text in a
JavaScript string, harmless in a comment). Then the page's Content-Security-Policy is written in
(host/web/seal_page.py) with the hashes of the maker's inline script and
style and of the template's, since the preview frame that shows the
template's page inherits the maker's policy.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import seal_page  # noqa: E402


def read(path):
    with open(path, encoding="utf-8", newline="") as f:
        return f.read()


def inline(script):
    """A script's text as it may stand inside <script>...</script>."""
    script = re.sub(r"</(script)", r"<\\/\1", script, flags=re.I)
    if "<!--" in script:
        sys.exit("make_maker.py: a script to inline holds <!--, which changes how HTML reads it")
    return script


def main():
    if len(sys.argv) != 6:
        sys.exit("usage: make_maker.py MAKER.html TEMPLATE.html SPLICE.js CORE.js OUT.html")
    shell, template, out = read(sys.argv[1]), read(sys.argv[2]), sys.argv[5]
    splice, core = inline(read(sys.argv[3])), inline(read(sys.argv[4]))
    bad = [c for c in set(template) if not (c in "\n\t" or " " <= c <= "~")]
    if bad:
        sys.exit("make_maker.py: %s: the template holds characters other than printable ASCII, LF and TAB (%r)" %
                 (sys.argv[2], sorted(bad)[:5]))
    for marker in ("BBSTRO_MAKER_TEMPLATE", "BBSTRO_MAKER_SPLICE", "BBSTRO_MAKER_CORE"):
        if shell.count(marker) != 1:
            sys.exit("make_maker.py: %s: no single %s placeholder" % (sys.argv[1], marker))
    page = shell.replace("BBSTRO_MAKER_TEMPLATE", template.replace("<", "\uff1c"))
    page = page.replace("BBSTRO_MAKER_SPLICE", splice).replace("BBSTRO_MAKER_CORE", core)
    with open(out + ".partial", "w", encoding="utf-8", newline="") as f:
        f.write(page)
    seal_page.seal(out + ".partial", "single", also=template)
    os.replace(out + ".partial", out)


main()
