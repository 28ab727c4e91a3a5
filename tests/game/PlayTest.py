#!/usr/bin/env python3
"""The real game in a real window on a private Xvfb display, played through.

The data directory is the whole-game tests' data (skimmer_make_game_data):
start, main menu, "Single Race", a car, a track, the intro, the countdown, a
few seconds of racing with A held, Escape, "Watch Replay" (the camera moved to
another car), Escape, "Save Replay", "Main Menu", then "Time Trial", a car, the
track, the intro, the countdown with R, a first lap driven by the computer
(which leaves no ghost: the lap is not the player's), Escape, "Main Menu", a saved championship's standings, the
track editor (a point dragged with the mouse, the track saved by name), "Quit". The program
must end by itself with status 0, the screenshots taken along the way must not
be blank and must differ from one screen to the next, and settings.tag must be
written. Uses the window test's Xvfb and X client helpers.

Exits 0 when every check passes, 1 when one fails, and 77 (a skip) only when
no X server can be started and the CI variable is not set.
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "framework", "sdl"))
import WindowTest as wt  # noqa: E402


def keys(env, window, *names, delay=60):
    wt.run(["xdotool", "windowfocus", "--sync", window], env)
    wt.run(["xdotool", "key", "--delay", str(delay)] + list(names), env)


def shot(env, window, what, shots, keep):
    """The window's pixels; checks that they are not one flat colour."""
    time.sleep(0.4)
    width, height, pixels = wt.grab(env, window)
    wt.check((width, height) == (176, 208), "%s: the window is 176 x 208 (%d x %d)" % (what, width, height))
    colours = len(set(pixels[i:i + 3] for i in range(0, len(pixels), 3 * 7)))
    wt.check(colours > 4, "%s: the screen is not blank (%d colours)" % (what, colours))
    if keep:
        subprocess.run(["import", "-window", window, os.path.join(keep, what.replace(" ", "_") + ".png")], env=env)
    shots.append((what, pixels))


def ghost_files(data):
    """The time trial's ghost files: in the records folder, or where they were kept before, in the tracks' folders."""
    tracks = os.path.join(data, "tracks")
    records = os.path.join(data, "records")
    kept = [f for f in os.listdir(records) if "-ghost-" in f and f.endswith(".tag")] if os.path.isdir(records) else []
    return kept + [f for d in os.listdir(tracks) if os.path.isdir(os.path.join(tracks, d))
                   for f in os.listdir(os.path.join(tracks, d)) if f.startswith("ghost-") and f.endswith(".tag")]


def championship_progress(car, tracks, races_run, drivers):
    """championship.tag as the game writes it: one tag of words and names."""
    def word(v):
        return struct.pack("<I", v)

    def name(n):
        return bytes([len(n)]) + n.encode()
    body = word(1) + word(1234) + word(1) + word(len(drivers) - 1) + word(races_run) + word(len(tracks))
    body += name(car) + b"".join(name(t) for t in tracks)
    body += b"".join(word(points) + word(place) for points, place in drivers)
    return b"TAG1" + word(len(body)) + body


def copy_content(source, target):
    """Copies the built data the game reads, while other tests may be writing
    their own files into it: a player's file (a save, a replay, a ghost, a
    half-written temporary) is no content, and one that goes while the copy
    runs is skipped, not an error."""
    def player_file(name):
        return name.startswith(".") or ".tmp." in name or name == "difficulty.tag" or \
            name.startswith(("replay-", "ghost-", "challenge-"))
    for root, dirs, files in os.walk(source):
        dirs[:] = [d for d in dirs if not player_file(d)]
        into = os.path.join(target, os.path.relpath(root, source))
        os.makedirs(into, exist_ok=True)
        for name in files:
            if player_file(name):
                continue
            try:
                shutil.copy2(os.path.join(root, name), os.path.join(into, name))
            except FileNotFoundError:
                pass


def play(args, env):
    with tempfile.TemporaryDirectory() as top:
        data = os.path.join(top, "data")
        # The game's own content (fonts, logo, dots, sounds, music) when it has
        # been built, with the test cars and track added; else all test data.
        real = args.real_data and os.path.exists(os.path.join(args.real_data, "fonts", "default.png"))
        if real:
            copy_content(args.real_data, data)
            made = subprocess.run([args.make_data, data, "--race-only"])
        else:
            made = subprocess.run([args.make_data, data])
        print("      data: " + ("the game's content with the test cars and track" if real else "test data"))
        if not wt.check(made.returncode == 0, "test data written"):
            return
        cwd = os.path.join(top, "a", "b")
        os.makedirs(cwd)
        program = wt.Program([args.game], env, cwd)
        try:
            play_through(args, env, data, program)
        except Exception:
            # A window that went away mid-play: say how the game ended.
            status = program.finish(5)
            print("FAIL  the play stopped; the game's status %s, its output:" % status)
            for line in program.lines + program.err:
                print("      " + line)
            raise


def play_through(args, env, data, program):
    """Plays the game in its window from the first screen to Quit."""
    # The test command runs this beside the browser build and the soak: on a
    # machine of eight cores a start can take well over the usual 20 s.
    if not wt.check(program.wait_for("SDLFramework: 176x208 framebuffer, 16 bits per pixel.", timeout=90),
                    "framebuffer line"):
        for line in program.lines[-20:] + program.err[-20:]:
            print("      " + line)
    window = wt.find_window(env, os.path.basename(args.game))
    if not wt.check(window is not None, "the window exists"):
        program.process.kill()
        return
    shots = []
    time.sleep(0.6)
    shot(env, window, "main menu", shots, args.shots)
    keys(env, window, "Return")              # "Single Race"
    shot(env, window, "car choice", shots, args.shots)
    keys(env, window, "Down", "Return")      # the second car
    shot(env, window, "track choice", shots, args.shots)
    keys(env, window, "Return")              # the track
    time.sleep(0.6)
    shot(env, window, "intro", shots, args.shots)
    keys(env, window, "Return")              # the countdown
    wt.run(["xdotool", "keydown", "a"], env)
    time.sleep(0.3)
    shot(env, window, "countdown", shots, args.shots)
    time.sleep(3.0)
    shot(env, window, "race", shots, args.shots)
    wt.run(["xdotool", "keyup", "a"], env)
    keys(env, window, "Escape")
    shot(env, window, "race menu", shots, args.shots)
    keys(env, window, "Down", "Down", "Down", "Down", "Return")  # "Watch Replay"
    time.sleep(0.6)
    shot(env, window, "replay viewer", shots, args.shots)
    keys(env, window, "Right")  # the camera on the next car
    shot(env, window, "replay of another car", shots, args.shots)
    keys(env, window, "Escape")  # back to the race menu
    time.sleep(0.4)
    keys(env, window, "Down", "Down", "Down", "Down", "Down", "Return")  # "Save Replay"
    time.sleep(1.0)
    keys(env, window, "Up", "Up", "Return")  # "Main Menu"
    time.sleep(0.8)
    # Each choice that changes the screen waits out the menu's swoosh,
    # which takes the keys that come during it.
    keys(env, window, "Down", "Return")      # "Time Trial"
    time.sleep(0.5)
    keys(env, window, "Return")              # the first car
    time.sleep(0.5)
    keys(env, window, "Up", "Return")        # the last track: the test stadium, whose laps are short
    time.sleep(0.6)
    shot(env, window, "time trial intro", shots, args.shots)
    keys(env, window, "Return", "r")         # the countdown; the car drives itself
    # A first lap and more (the stadium's take about 20 s), all the computer's.
    time.sleep(25.0)
    shot(env, window, "self-driven time trial", shots, args.shots)
    keys(env, window, "Escape")
    shot(env, window, "time trial menu", shots, args.shots)
    keys(env, window, "Down", "Down", "Down", "Return")  # "Main Menu"
    time.sleep(0.4)
    # A championship an earlier game saved after its first race is offered
    # again: its standings, then Escape back to the main menu.
    with open(os.path.join(data, "championship.tag"), "wb") as f:
        f.write(championship_progress("arrow", ["oval", "oval"], races_run=1, drivers=[(8, 2), (10, 1)]))
    keys(env, window, "Down", "Down", "Return")  # "Championship"
    time.sleep(0.4)
    shot(env, window, "championship standings", shots, args.shots)
    keys(env, window, "Escape")
    time.sleep(0.4)
    # The track editor: a new track, its first point dragged up with the
    # mouse, saved by name, then Escape back to the main menu.
    keys(env, window, "Down", "Down", "Down", "Return")  # "Track Editor", below the top
    time.sleep(0.5)
    keys(env, window, "Return")  # "New Track"
    time.sleep(0.5)
    shot(env, window, "track editor", shots, args.shots)
    # The whole map, two cells a pixel, centred under the status line: the
    # first point (128, 168) near (88, 108) of the window.
    wt.run(["xdotool", "mousemove", "--window", window, "88", "108", "mousedown", "1"], env)
    for y in (105, 102, 99, 96):
        time.sleep(0.1)
        wt.run(["xdotool", "mousemove", "--window", window, "88", str(y)], env)
    time.sleep(0.1)
    wt.run(["xdotool", "mouseup", "1"], env)
    time.sleep(0.3)
    shot(env, window, "track editor after the drag", shots, args.shots)
    keys(env, window, "s")
    wt.run(["xdotool", "type", "--delay", "60", "Dragged"], env)
    keys(env, window, "Return")
    time.sleep(0.3)
    keys(env, window, "Escape")
    time.sleep(0.5)
    saved = os.path.join(data, "tracks", "Dragged.track")
    first = ""
    if os.path.exists(saved):
        with open(saved) as f:
            first = next((l.strip() for l in f if l.startswith("point ")), "")
    words = first.split()
    wt.check(len(words) >= 3 and words[1] == "128" and int(words[2]) < 160,
             "the first point dragged up with the mouse and saved (%r)" % first)
    # Back from the editor the main menu keeps its entry, four below "Quit".
    keys(env, window, "Up", "Up", "Up", "Up", "Return")  # "Quit": the menu wraps from the top
    status = program.finish(30)
    if status is None:
        wt.run([args.close], env)
    wt.check(status == 0, "Quit ends the game with status 0 (status %s)" % status)
    for (a, pa), (b, pb) in zip(shots, shots[1:]):
        wt.check(pa != pb, "the %s and the %s differ" % (a, b))
    replays = [n for n in os.listdir(data) if n.startswith("replay-") and n.endswith("-001.tag")]
    wt.check(len(replays) == 1, "Save Replay wrote its file %s" % replays)
    settings = os.path.join(data, "settings.tag")
    wt.check(os.path.exists(settings) and os.path.getsize(settings) == 40, "settings.tag written (40 bytes)")
    ghosts = ghost_files(data)
    wt.check(len(ghosts) == 0, "the self-driven laps kept as no ghost (%s)" % ghosts)
    errors = [l for l in program.err if l != "Unable to open joystick 0."]
    wt.check(not errors, "nothing else on standard error %s" % errors)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    parser.add_argument("--make-data", required=True)
    parser.add_argument("--close", required=True)
    parser.add_argument("--shots", help="keep the screenshots in this directory")
    parser.add_argument("--real-data", help="the game's generated data directory, used when it exists")
    args = parser.parse_args()
    args.game, args.make_data, args.close = (os.path.abspath(p) for p in (args.game, args.make_data, args.close))
    for tool in ("xdotool", "xwininfo", "import"):
        if not shutil.which(tool):
            print("FAIL  %s is not installed (scripts/install-deps.sh installs it)" % tool)
            return 1
    server = wt.Xvfb()
    env = dict(os.environ, DISPLAY=server.display, SDL_AUDIODRIVER="dummy")
    env.pop("SDL_VIDEODRIVER", None)
    suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "framework", "sdl", "x11-leaks.supp")
    options = ["suppressions=" + suppressions, "print_suppressions=0", os.environ.get("LSAN_OPTIONS")]
    env["LSAN_OPTIONS"] = ":".join(filter(None, options))
    try:
        play(args, env)
    finally:
        server.stop()
    print("play test: " + ("all checks passed" if not wt.failures else "failed: " + "; ".join(wt.failures)))
    return 1 if wt.failures else 0


if __name__ == "__main__":
    sys.exit(main())
