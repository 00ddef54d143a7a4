#!/usr/bin/env python3
"""What AdPlug's players cost the web edition, in bytes.

    /usr/bin/python3 bench/web_player_sizes.py [--maker] [--players a2m,rad2,...]

Needs a web build (scripts/build-web.sh; the folder is $BBSTRO_WEB_BUILD or
build-web). The page and the maker are linked again here, in a scratch
folder, by their own link lines from the build (ninja -t commands) with one
more object: a probe that makes a player of each of the players it names,
kept by an export of its own. A player the probe does not name stays out of
the link (its archive member is never pulled in), so:

  - the page with every player: the page with the probe naming all of
    them, the size it has once the show makes its player from the kind
    table (src/music/module_kinds.cpp);
  - each player's share: that page's size less the size of the page whose
    probe names all the others (code a player shares with another that
    stays, such as xad.cpp's base of the XAD players, is not counted).

The players and the kinds they play are read from the kind table itself.
Every page goes through the build's own steps after the link (the lifted
module, the seal, the splice of our content), so the sizes are those of
build-web/bbstro.html. Gzipped sizes are Python's gzip at level 9, as
bench/web_bench.py measures.

--maker also links the maker core with every player and puts the maker page
together around it (make_maker.mjs, with the page with every player as its
template): build-web/bbstro-maker.html as it would be.
"""
import argparse
import gzip
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WEB = os.environ.get("BBSTRO_WEB_BUILD", os.path.join(ROOT, "build-web"))
CORE = os.path.join(WEB, "core")
INCLUDE = os.path.join(WEB, "adplug", "include")


def table_players():
    """[(class, header, [kinds])] in the kind table's order of first use."""
    text = open(os.path.join(ROOT, "src", "music", "module_kinds.cpp")).read()
    arrays = dict(re.findall(r"constexpr ModulePlayerFactory (k\w+)\[\] = \{([^}]*)\}", text))
    kinds = re.findall(r'\{"(\w+)", "[^"]*", (k\w+)\}', text)
    players = {}
    for extension, array in kinds:
        for cls in re.findall(r"(\w+)::factory", arrays[array]):
            players.setdefault(cls, []).append(extension)
    result = []
    for cls, exts in players.items():
        header = None
        for name in sorted(os.listdir(os.path.join(INCLUDE, "adplug"))):
            if re.search(r"\bclass\s+%s\b" % cls, open(os.path.join(INCLUDE, "adplug", name), errors="replace").read()):
                header = name
                break
        if header is None:
            sys.exit("web_player_sizes.py: no header of %s in %s (run scripts/build-web.sh)" % (cls, INCLUDE))
        result.append((cls, header, exts))
    return result


def link_steps(target):
    """The build's commands for target: the link (a list of arguments) and
    the steps after it (shell text), split where ninja joins them."""
    out = subprocess.run(["ninja", "-C", CORE, "-t", "commands", target], check=True, capture_output=True,
                         text=True).stdout.strip().splitlines()[-1]
    parts = [p.strip() for p in out.split(" && ") if p.strip() and p.strip() != ":"]
    link = next(i for i, p in enumerate(parts) if "em++" in p)
    return shlex.split(parts[link]), parts[link + 1:]


def probe_object(work, players, tag):
    """An object whose exported bbstro_size_probe makes a player of each."""
    src = os.path.join(work, "probe-%s.cpp" % tag)
    headers = sorted({h for _, h, _ in players})
    with open(src, "w") as f:
        f.write("#include <adplug/silentopl.h>\n")
        for h in headers:
            f.write("#include <adplug/%s>\n" % h)
        f.write("using Factory = CPlayer* (*)(Copl*);\n")
        f.write("static const Factory kPlayers[] = {nullptr%s};\n" %
                "".join(", %s::factory" % c for c, _, _ in players))
        f.write('extern "C" int bbstro_size_probe(unsigned which) {\n'
                "  static CSilentopl chip;\n"
                "  Factory f = kPlayers[which %% %d];\n"
                "  if (!f) return 0;\n"
                "  CPlayer* p = f(&chip);\n"
                "  const int r = p ? static_cast<int>(p->getrefresh()) : 0;\n"
                "  delete p;\n"
                "  return r;\n"
                "}\n" % (len(players) + 1))
    obj = src[:-4] + ".o"
    subprocess.run(["em++", "-O3", "-DNDEBUG", "-fexceptions", "-std=c++17", "-w", "-I", INCLUDE, "-I",
                    os.path.join(INCLUDE, "libbinio"), "-c", src, "-o", obj], check=True, cwd=work)
    return obj


def relinked(args, output, obj):
    """The link's arguments writing to output, with obj and its export."""
    args = list(args)
    i = args.index("-o")
    args[i + 1] = output
    for j, a in enumerate(args):
        if a.startswith("-sEXPORTED_FUNCTIONS="):
            args[j] = a + ",_bbstro_size_probe"
    return args[:i] + [obj] + args[i:]


def run(args, cwd):
    subprocess.run(args, check=True, cwd=cwd, env=dict(os.environ, NODE_PATH="/usr/share/nodejs",
                                                       EMSDK_PYTHON="/usr/bin/python3"),
                   stdout=subprocess.DEVNULL)


def page_with(work, players, tag, page_link, page_after):
    """The one-file page, made as the build makes it, with players in; its path."""
    obj = probe_object(work, players, tag)
    built = os.path.join(CORE, "page", "bbstro.html")
    out = os.path.join(work, "bbstro-%s.html" % tag)
    run(relinked(page_link, out, obj), CORE)
    run(["bash", "-c", " && ".join(step.replace(built, out) for step in page_after)], CORE)
    return out


def sizes(path):
    data = open(path, "rb").read()
    return len(data), len(gzip.compress(data, 9))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--maker", action="store_true", help="also the maker with every player")
    parser.add_argument("--players", help="only these players' shares (header names, comma apart: rad2,dro)")
    parser.add_argument("--only", help="also the page with only these players (header names, comma apart)")
    options = parser.parse_args()
    if not os.path.isfile(os.path.join(CORE, "build.ninja")):
        sys.exit("web_player_sizes.py: no web build in %s (run scripts/build-web.sh)" % WEB)
    players = table_players()
    page_link, page_after = link_steps("page/bbstro.html")
    work = tempfile.mkdtemp(prefix="bbstro-player-sizes-")
    try:
        base = sizes(os.path.join(WEB, "bbstro.html"))
        every = page_with(work, players, "all", page_link, page_after)
        full = sizes(every)
        print("== what AdPlug's players cost bbstro.html (bytes; gzipped)")
        print("%-44s %8d %8d" % ("the page as built (the show's HSC player)", *base))
        print("%-44s %8d %8d   goal <= 409600, <= 153600: %s" %
              ("the page with every player of the table", *full,
               "met" if full[0] <= 400 * 1024 and full[1] <= 150 * 1024 else "NOT MET"))
        print("%-44s %8d %8d" % ("  difference", full[0] - base[0], full[1] - base[1]))
        if options.only:
            kept = [p for p in players if p[1][:-2] in options.only.split(",")]
            some = sizes(page_with(work, kept, "only", page_link, page_after))
            print("%-44s %8d %8d   goal <= 409600, <= 153600: %s" %
                  ("the page with " + ", ".join(p[1][:-2] for p in kept), *some,
                   "met" if some[0] <= 400 * 1024 and some[1] <= 150 * 1024 else "NOT MET"))
        chosen = options.players.split(",") if options.players else None
        print("\nEach player's share: the page with every player less the page without it")
        print("%-22s %-28s %8s %8s" % ("player (source)", "kinds", "bytes", "gzipped"))
        shares = []
        for cls, header, exts in players:
            if chosen and header[:-2] not in chosen:
                continue
            others = [p for p in players if p[0] != cls]
            without = sizes(page_with(work, others, "no-" + cls, page_link, page_after))
            shares.append((full[0] - without[0], full[1] - without[1], cls, header, exts))
        for b, g, cls, header, exts in sorted(shares, reverse=True):
            print("%-22s %-28s %8d %8d" % ("%s (%s)" % (cls, header[:-2] + ".cpp"), ",".join(exts), b, g))
        if options.maker:
            core_link, _ = link_steps("maker/bbstro-maker-core-site.js")
            obj = probe_object(work, players, "maker")
            core_js = os.path.join(work, "bbstro-maker-core-site.js")
            run(relinked(core_link, core_js, obj), CORE)
            maker_shell = os.path.join(CORE, "web", "maker.html")
            maker = os.path.join(work, "bbstro-maker.html")
            run(["node", os.path.join(ROOT, "web", "build", "make_maker.mjs"), maker_shell, every, core_js,
                 core_js[:-3] + ".wasm", maker], CORE)
            built = sizes(os.path.join(WEB, "bbstro-maker.html"))
            made = sizes(maker)
            print("\n== the maker (bytes; gzipped)")
            print("%-44s %8d %8d" % ("bbstro-maker.html as built", *built))
            print("%-44s %8d %8d   goal <= 1000000: %s" % ("the maker with every player (core and template)", *made,
                                                          "met" if made[0] <= 1_000_000 else "NOT MET"))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
