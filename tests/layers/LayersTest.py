#!/usr/bin/env python3
"""The layers check (tools/layers/layers.py) on small made-up source trees,
one fault each, then on the real src/: no include against the grain, no
folder the layers do not know and no include cycle outside the engine."""

import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "layers"))
import layers  # noqa: E402

# A tree every case starts from: one header a folder, and what it includes.
BASE = {
    "engine/Engine.h": [],
    "core/Set.h": ["engine/Engine.h"],
    "render/View.h": ["Set.h"],
    "sound/Mixer.h": ["engine/Engine.h"],
    "race/Car.h": ["View.h", "Mixer.h"],
    "game/Environment.h": ["Car.h"],
    "sourcetext/SourceText.h": [],
    "trackbuild/TrackSource.h": ["SourceText.h", "Car.h"],
    "framework/common/PngCheck.h": ["Set.h"],
    "framework/sdl/Host.h": ["framework/common/PngCheck.h", "engine/Engine.h"],
    "framework/headless/Headless.h": ["framework/common/PngCheck.h"],
    "framework/web/Web.h": ["framework/headless/Headless.h", "engine/Engine.h"],
}

# An include against the grain let through until its code moves.
EXCEPTION = {("framework/web/Touch.h", "Environment.h"): "until the game takes touches"}

# (what the case adds, the check's problems naming it, cycles outside the engine,
# the exceptions the check is given)
CASES = [
    ("nothing", {}, [], 0),
    ("a lower layer and the engine", {"game/Screens.cpp": ["Environment.h", "View.h", "engine/Engine.h"]}, [], 0),
    ("a layer above", {"render/Mesh.cpp": ["Environment.h"]}, ["render may not use game"], 0),
    ("a sibling layer", {"render/Land.cpp": ["Mixer.h"]}, ["render may not use sound"], 0),
    ("the race reaching into the game", {"race/Track.cpp": ["Car.h", "Environment.h"]}, ["race may not use game"], 0),
    ("the game building a track", {"game/AddOns.cpp": ["TrackSource.h", "SourceText.h"]}, [], 0),
    ("the track compiler reaching into the game", {"trackbuild/TrackTheme.cpp": ["Environment.h"]},
     ["trackbuild may not use game"], 0),
    ("the source reader reaching up", {"sourcetext/RgbImage.h": ["Set.h"]}, ["sourcetext may not use core"], 0),
    ("the engine reaching up", {"engine/Video.h": ["Set.h"]}, ["engine may not use core"], 0),
    ("a folder-qualified name", {"render/Sky.cpp": ["game/Environment.h"]}, ["names its folder"], 0),
    ("a folder-qualified lower layer", {"race/Gate.cpp": ["core/Set.h"]}, ["names its folder"], 0),
    ("a missing header", {"core/Tag.cpp": ["Nowhere.h"]}, ["not found in any folder"], 0),
    ("a missing qualified header", {"game/Menu.cpp": ["engine/Nowhere.h"]}, ["not found under src/"], 0),
    ("a name in two folders", {"render/Font.h": [], "sound/Font.h": [], "game/Text.cpp": ["Font.h"]},
     ["ambiguous"], 0),
    ("a host using the game", {"framework/common/Scaler.cpp": ["Car.h"]}, ["framework/common may not use race"], 0),
    ("one host using another", {"framework/common/Wave.cpp": ["framework/sdl/Host.h"]},
     ["framework/common may not use framework/sdl"], 0),
    ("a cycle in a folder", {"game/Menu.h": [], "game/Menu.cpp": ["Environment.h"], "game/Environment.cpp": ["Menu.h"]},
     [], 1),
    ("a cycle through .cpp files",
     {"race/Track.h": [], "race/Track.cpp": ["Car.h"], "race/Car.cpp": ["Track.h"]}, [], 1),
    ("a cycle in the engine", {"engine/Audio.h": [], "engine/Audio.cpp": ["engine/Engine.h"],
                                "engine/Engine.cpp": ["engine/Audio.h"]}, [], 0),
    ("the browser host using the game", {"framework/web/Touch.h": ["Environment.h"]},
     ["framework/web may not use game"], 0),
    ("a folder no layer names", {"tools/Extra.cpp": ["Set.h"]}, ["src/tools: a folder the layers do not know"], 0),
    ("an include let through", {"framework/web/Touch.h": ["Environment.h"]}, [], 0, EXCEPTION),
    ("an exception no longer needed", {}, ["is no longer against the grain"], 0, EXCEPTION),
]


def build(root, files):
    for path, incs in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write("#pragma once\n#include <vector>\n" + "".join(f'#include "{i}"\n' for i in incs))


def main():
    failures = 0
    for title, extra, expected, cycle_count, *given in CASES:
        with tempfile.TemporaryDirectory() as root:
            build(root, {**BASE, **extra})
            problems = layers.check(root, given[0] if given else {})
            groups = [g for g in layers.cycles(root) if layers.outside_engine(g)]
        ok = len(problems) == len(expected) and all(e in p for e, p in zip(expected, problems))
        ok = ok and len(groups) == cycle_count
        if not ok:
            failures += 1
            print(f"FAIL {title}: problems {problems}, cycles {groups}")
        else:
            print(f"ok   {title}")

    src = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src")
    problems = layers.check(src)
    groups = [g for g in layers.cycles(src) if layers.outside_engine(g)]
    for p in problems:
        print("FAIL src:", p)
    for g in groups:
        print("FAIL src: include cycle", " <-> ".join(g))
    failures += len(problems) + len(groups)
    print(f"ok   src/: {len(layers.sources(src))} files" if not problems and not groups else "FAIL src/")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
