#!/usr/bin/env python3
"""The source folders as layers: which folder may include which, the include
graph's cycles, and the folders' sizes.

  layers.py check  [--src DIR]   every #include "..." against the grain and every folder
                                 under src/ the layers do not know; status 1 if any
  layers.py cycles [--src DIR]   the cycles between files (a .h and its .cpp are one
                                 node); status 1 if any lies outside src/engine
  layers.py sizes  [--src DIR]   files and lines per folder

A quoted include resolves as the compiler finds it: beside the including file
first, then a folder-qualified name (engine/Engine.h) from src/, then a bare
name in whichever folder holds it.
"""

import argparse
import os
import re
import sys

# What each folder may include besides itself: the layers from the ground up.
ALLOWED = {
    "engine": set(),
    "core": {"engine"},
    "render": {"core", "engine"},
    "sound": {"core", "engine"},
    "race": {"render", "sound", "core", "engine"},
    # What builds a track from its source: the source reader and file
    # writers, the texture noise the themes paint with, the compiler.
    "sourcetext": {"engine"},
    "texture": set(),
    "trackbuild": {"sourcetext", "texture", "race", "render", "sound", "core", "engine"},
    "carbuild": {"sourcetext", "render", "core", "engine"},
    "game": {"trackbuild", "carbuild", "sourcetext", "texture", "race", "render", "sound", "core", "engine"},
    "framework/common": {"core", "engine"},
    "framework/headless": {"framework/common", "core", "engine"},
    "framework/sdl": {"framework/common", "core", "engine"},
    # The browser host is the headless host plus a page.
    "framework/web": {"framework/headless", "framework/common", "core", "engine"},
}
# Includes against the grain that stay until their code moves, each with the
# move that ends it: (including file, include) -> why. The check names each
# on every run and fails on one that is no longer needed.
EXCEPTIONS = {
    ("framework/web/TouchControls.h", "Controls.h"):
        "touches and page buttons become the keys the player bound; the game should take them as actions",
    ("framework/web/WebFramework.cpp", "Controls.h"):
        "reads the player's bindings (controls.tag) on every touch; the game should map actions to keys",
}
# Only these are named with their folder; the rest by their bare names.
QUALIFIED = ("engine/", "framework/")
SOURCE_SUFFIXES = (".h", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folders(src):
    return [f for f in ALLOWED if os.path.isdir(os.path.join(src, f))]


def unknown_folders(src):
    """Folders under src/ holding source files that no layer names."""
    out = []
    for root, dirs, files in os.walk(src):
        dirs.sort()
        folder = os.path.relpath(root, src).replace(os.sep, "/")
        if folder not in ALLOWED and any(n.endswith(SOURCE_SUFFIXES) for n in files):
            out.append(folder)
    return out


def sources(src):
    """(folder, file name) of every source file, in a stable order."""
    out = []
    for folder in sorted(folders(src)):
        for name in sorted(os.listdir(os.path.join(src, folder))):
            if name.endswith(SOURCE_SUFFIXES) and os.path.isfile(os.path.join(src, folder, name)):
                out.append((folder, name))
    return out


def includes(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                yield number, m.group(1)


def resolve(src, folder, name, index):
    """The (folder, file) an include names, or a reason it names none."""
    if os.path.isfile(os.path.join(src, folder, name)):
        return (folder, name), None
    if "/" in name:
        target_folder, _, base = name.rpartition("/")
        if target_folder in ALLOWED and os.path.isfile(os.path.join(src, name)):
            if not name.startswith(QUALIFIED):
                return (target_folder, base), "names its folder; include it by its bare name"
            return (target_folder, base), None
        return None, "not found under src/"
    owners = index.get(name, [])
    if not owners:
        return None, "not found in any folder"
    if len(owners) > 1:
        return None, "ambiguous: in " + ", ".join(owners)
    return (owners[0], name), None


def edges(src):
    """(from folder, from file, line, include, target or None, problem or None)."""
    index = {}
    for folder, name in sources(src):
        index.setdefault(name, []).append(folder)
    for folder, name in sources(src):
        for line, inc in includes(os.path.join(src, folder, name)):
            target, problem = resolve(src, folder, inc, index)
            yield folder, name, line, inc, target, problem


def check(src, exceptions=None, notes=None):
    """The problems; the exceptions used are appended to notes if given."""
    exceptions = EXCEPTIONS if exceptions is None else exceptions
    problems = [f"src/{f}: a folder the layers do not know" for f in unknown_folders(src)]
    used = set()
    for folder, name, line, inc, target, problem in edges(src):
        where = f"src/{folder}/{name}:{line}: #include \"{inc}\""
        if problem:
            problems.append(f"{where}: {problem}")
        elif target[0] != folder and target[0] not in ALLOWED[folder]:
            key = (folder + "/" + name, inc)
            if key in exceptions:
                used.add(key)
                if notes is not None:
                    notes.append(f"{where}: {folder} uses {target[0]} for now: {exceptions[key]}")
            else:
                problems.append(f"{where}: {folder} may not use {target[0]}")
    for path, inc in sorted(set(exceptions) - used):
        problems.append(f"src/{path}: #include \"{inc}\" is no longer against the grain; drop its exception")
    return problems


def node(folder, name):
    return folder + "/" + os.path.splitext(name)[0]


def cycles(src):
    """The strongly connected groups of more than one node, each as a closed
    path through all of them (sorted), with the engine's own marked."""
    graph = {}
    for folder, name in sources(src):
        graph.setdefault(node(folder, name), set())
    for folder, name, _, _, target, _ in edges(src):
        if target:
            a, b = node(folder, name), node(*target)
            if a != b:
                graph[a].add(b)
    # Tarjan's algorithm, iteratively.
    counter, stack, on_stack, low, order, groups = [0], [], set(), {}, {}, []
    for start in sorted(graph):
        if start in order:
            continue
        work = [(start, iter(sorted(graph[start])))]
        order[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            v, it = work[-1]
            advanced = False
            for w in it:
                if w not in order:
                    order[w] = low[w] = counter[0]
                    counter[0] += 1
                    stack.append(w)
                    on_stack.add(w)
                    work.append((w, iter(sorted(graph[w]))))
                    advanced = True
                    break
                if w in on_stack:
                    low[v] = min(low[v], order[w])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[v])
            if low[v] == order[v]:
                group = []
                while True:
                    w = stack.pop()
                    on_stack.discard(w)
                    group.append(w)
                    if w == v:
                        break
                if len(group) > 1:
                    groups.append(sorted(group))
    return sorted(groups)


def outside_engine(group):
    return any(not n.startswith("engine/") for n in group)


def sizes(src):
    rows = []
    for folder in folders(src):
        files = [n for f, n in sources(src) if f == folder]
        lines = 0
        for n in files:
            with open(os.path.join(src, folder, n), encoding="utf-8", errors="replace") as f:
                lines += sum(1 for _ in f)
        rows.append((folder, len(files), lines))
    return rows


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("what", choices=["check", "cycles", "sizes"])
    parser.add_argument("--src", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src"))
    args = parser.parse_args(argv)
    if not os.path.isdir(args.src):
        print(f"layers: no source folder {args.src}", file=sys.stderr)
        return 1
    if args.what == "check":
        notes = []
        problems = check(args.src, notes=notes)
        for n in notes:
            print(n)
        for p in problems:
            print(p)
        print(f"{len(problems)} include(s) against the grain")
        return 1 if problems else 0
    if args.what == "cycles":
        groups = cycles(args.src)
        for g in groups:
            print(("" if outside_engine(g) else "(engine) ") + " <-> ".join(g))
        bad = [g for g in groups if outside_engine(g)]
        print(f"{len(groups)} cycle(s), {len(bad)} outside the engine")
        return 1 if bad else 0
    print(f"{'folder':<20} {'files':>5} {'lines':>6}")
    total_files = total_lines = 0
    for folder, files, lines in sizes(args.src):
        print(f"{folder:<20} {files:>5} {lines:>6}")
        total_files += files
        total_lines += lines
    print(f"{'total':<20} {total_files:>5} {total_lines:>6}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
