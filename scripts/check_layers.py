#!/usr/bin/env python3
"""Checks the layers of the source tree (see docs/architecture.md, "Layers").

Fails (exit 1, one line per fault) on
  - an #include that runs up the layer order, or between siblings (controls/ui and data),
    or from code that runs without a window into window code;
  - an include cycle between folders;
  - a library that runs without a window linking Qt Widgets, directly or through other
    libraries (read from the link interface the build writes at configure time);
  - Qt WebEngine included or linked anywhere but the web engine module, which the programs
    load when a page is first shown.

  scripts/check_layers.py --root . --links build/vc_link_interface.txt
"""
import argparse
import os
import re
import sys

# Ranks, bottom up. A folder may include folders of a lower rank; folders of equal rank
# only where noted. "<folder>/ui" sub-folders are the window side of their folder.
PLATFORM, CORE, MIDDLE, AUDIO, PLAYBACK, ROOMS, WINDOW_ROOMS, PROGRAMS = range(8)
HEADLESS_ROOMS = {"playout", "scheduler", "broadcast", "remote", "reports", "station"}
WINDOW_ROOMS_SET = {"panels", "settings", "mainwindow", "onair", "windowcheck"}
BASE_RANKS = {"core": CORE, "ui": MIDDLE, "controls": MIDDLE, "data": MIDDLE,
              "audio": AUDIO, "playback": PLAYBACK}
# Within the widget branch ui comes before controls; the branch and data are siblings.
WIDGET_BRANCH = ["ui", "controls"]
PROGRAM_FOLDERS = {"library", "trackvault", "spotwright", "generator", "listsmith", "cuebench", "crossfade",
                   "voicetrack", "reports", "logvista", "helper", "guard", "tests", "bench", "fadecraft",
                   "voxtaker", "vcinst"}
SKIP_TOP = {"build", "docs", "scripts", "cmake", ".git"}
INCLUDE_RE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
# The one folder whose code may use Qt WebEngine: the module loaded on demand.
WEB_ENGINE_FOLDER = "player/panels/web"
WEB_ENGINE_INCLUDE_RE = re.compile(r'^\s*#\s*include\s+<(?:QtWebEngine\w*/)?(QWebEngine\w*|QtWebEngine\w*)>', re.M)


class Unit:
    """Where a folder stands: rank, whether it is window code, and the base folder."""

    def __init__(self, name):
        self.name = name
        parts = name.split("/")
        self.window = parts[-1] == "ui" and len(parts) > 1 or name in WIDGET_BRANCH
        base = "/".join(parts[:-1]) if parts[-1] == "ui" and len(parts) > 1 else name
        self.base = base
        top = parts[0]
        if top == "platform":
            self.rank = PLATFORM
        elif top == "player":
            room = parts[1] if len(parts) > 1 else ""
            if room in WINDOW_ROOMS_SET or not room:  # the player as a whole has windows
                self.window = True
            self.rank = WINDOW_ROOMS if self.window else ROOMS
        elif top in PROGRAM_FOLDERS:
            self.rank = PROGRAMS
        else:
            self.rank = BASE_RANKS.get(base, None)
        self.headless = not self.window and self.rank is not None and self.rank <= ROOMS

    def known(self):
        return self.rank is not None


def unit_of(path):
    """The folder a source file belongs to: its directory, tests/ counting as the folder."""
    parts = path.split("/")[:-1]
    if "tests" in parts and parts[0] != "tests":
        parts = parts[:parts.index("tests")]
    return "/".join(parts)


def is_test_file(path):
    return "/tests/" in "/" + path or path.startswith("bench/")


def may_include(a, b):
    """None when folder a may include folder b, else the reason it may not."""
    if a.name == b.name:
        return None
    if a.headless and b.window:
        return f"{a.name} runs without a window and may not include window code ({b.name})"
    if a.base == b.base or a.rank == PROGRAMS:
        return None  # a folder's window side uses the folder; programs use every layer
    a_widgets, b_widgets = a.base in WIDGET_BRANCH, b.base in WIDGET_BRANCH
    if b_widgets:
        if a_widgets:
            if WIDGET_BRANCH.index(b.base) < WIDGET_BRANCH.index(a.base):
                return None
            return f"{b.name} stands above {a.name} in the layer order"
        if a.window:
            return None  # window code above core uses the widget libraries
        if a.base == "data":
            return f"{a.name} and {b.name} are siblings: neither may include the other"
    if a_widgets and b.base == "data":
        return f"{a.name} and {b.name} are siblings: neither may include the other"
    if b.rank < a.rank:
        return None
    if a.rank == b.rank and a.rank in (PLATFORM, ROOMS, WINDOW_ROOMS):
        return None  # the platform libraries and the rooms use each other; cycles are caught apart
    return f"{b.name} stands above {a.name} in the layer order"


def scan_sources(root):
    files = []
    for dirpath, dirnames, filenames in os.walk(root):
        rel = os.path.relpath(dirpath, root)
        top = rel.split(os.sep)[0]
        if rel != "." and (top in SKIP_TOP or top.startswith(".")):
            dirnames[:] = []
            continue
        if rel == ".":
            dirnames[:] = [d for d in dirnames if d not in SKIP_TOP and not d.startswith(".")]
            continue
        for f in filenames:
            if f.endswith((".cpp", ".h")):
                files.append(os.path.join(rel, f).replace(os.sep, "/"))
    return sorted(files)


def check_includes(root, faults):
    tops = {d for d in os.listdir(root) if os.path.isdir(os.path.join(root, d))}
    edges = {}  # folder -> {folder: first "file:line" seen}
    for path in scan_sources(root):
        if path.startswith("testsupport/"):
            continue
        src = Unit(unit_of(path))
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        if unit_of(path) != WEB_ENGINE_FOLDER:
            for m in WEB_ENGINE_INCLUDE_RE.finditer(text):
                line = text.count("\n", 0, m.start()) + 1
                faults.append(f"{path}:{line}: includes <{m.group(1)}>: only the web engine module "
                              f"({WEB_ENGINE_FOLDER}) uses Qt WebEngine")
        for m in INCLUDE_RE.finditer(text):
            inc = m.group(1)
            if "/" not in inc or inc.split("/")[0] not in tops:
                continue  # a file beside this one, or a generated one
            line = text.count("\n", 0, m.start()) + 1
            where = f"{path}:{line}"
            target = unit_of(inc)
            if target == "testsupport":
                if not is_test_file(path):
                    faults.append(f'{where}: includes "{inc}": test support is for tests only')
                continue
            dst = Unit(target)
            if not src.known() or not dst.known():
                faults.append(f'{where}: includes "{inc}": folder not in the layer order '
                              f"({src.name if not src.known() else dst.name})")
                continue
            reason = may_include(src, dst)
            if reason:
                faults.append(f'{where}: includes "{inc}": {reason}')
            if src.name != dst.name and not is_test_file(path):
                edges.setdefault(src.name, {}).setdefault(dst.name, where)
    return edges


def find_cycles(edges):
    """Strongly connected groups of more than one folder (Tarjan)."""
    index, low, stack, on_stack, groups = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(edges.get(v, {})):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    for v in sorted(edges):
        if v not in index:
            visit(v)
    return groups


def link_way(deps, target, wanted):
    """The way through the link interface (depth-first) from target to the first library
    wanted() takes, or None."""
    seen, todo = set(), [(target, [target])]
    while todo:
        node, way = todo.pop()
        if node in seen:
            continue
        seen.add(node)
        for d in deps.get(node, []):
            if wanted(d):
                return way + [d]
            todo.append((d, way + [d]))
    return None


def check_links(links_file, faults):
    deps, folders = {}, {}
    with open(links_file, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            target, folder, libs = line.split("|", 2)
            libs = re.sub(r"\$<LINK_ONLY:([^>]*)>", r"\1", libs)
            deps[target] = [l for l in libs.split(";") if l]
            folders[target] = folder
    if not deps:
        faults.append(f"{links_file}: no libraries listed")
    for target, folder in sorted(folders.items()):
        if folder != WEB_ENGINE_FOLDER:
            way = link_way(deps, target, lambda d: d.startswith(("Qt6::WebEngine", "Qt::WebEngine")))
            if way:
                faults.append(f"{target} ({folder}) links Qt WebEngine, which only the web engine module "
                              f"({WEB_ENGINE_FOLDER}) may: " + " -> ".join(way))
        if folder.startswith("testsupport") or not Unit(folder).known() or not Unit(folder).headless:
            continue
        way = link_way(deps, target, lambda d: d.startswith(("Qt6::Widgets", "Qt::Widgets")))
        if way:
            faults.append(f"{target} ({folder}) runs without a window but links Qt Widgets: " + " -> ".join(way))


def run(root, links_file):
    """Every fault found, one text each."""
    faults = []
    edges = check_includes(root, faults)
    for group in find_cycles(edges):
        detail = "; ".join(f"{a} -> {b} ({edges[a][b]})" for a in group for b in group if b in edges.get(a, {}))
        faults.append("include cycle between folders " + ", ".join(group) + ": " + detail)
    check_links(links_file, faults)
    return faults, edges


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--root", required=True, help="the source root")
    ap.add_argument("--links", required=True, help="the link interface written by cmake")
    args = ap.parse_args()
    faults, edges = run(args.root, args.links)
    for fault in faults:
        print(fault)
    if faults:
        print(f"layer check: {len(faults)} fault(s)")
        return 1
    print(f"layer check: {len(edges)} folders with includes of other folders, no faults")
    return 0


if __name__ == "__main__":
    sys.exit(main())
