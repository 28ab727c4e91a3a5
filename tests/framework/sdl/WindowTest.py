#!/usr/bin/env python3
"""The SDL host in a real X window, on a private Xvfb display.

With the reporting engine (WindowTestEngine.cpp): the framebuffer and audio
lines appear, the picture in the window is the engine's pattern pixel for pixel
(so rows are neither sheared nor offset), key presses sent with xdotool reach
the engine with SDL's key codes, the focus given to another window reaches it
as one FocusLostEvent, an odd window width from a resize is rounded
down to even, and a WM_DELETE_WINDOW message closes the window with status 0,
exactly one ExitEvent and no frame after it. With "-nv -ns" no window opens, nothing
is rendered and SIGINT ends the host as a closed window would. Then the real
game: its empty window opens at 176 x 208 and closes the same way.

Exits 0 when every check passes, 1 when one fails, and 77 (a skip) only when
no X server can be started and the CI variable is not set.
"""
import argparse
import os
import queue
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

failures = []


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def skip_or_fail(why):
    if os.environ.get("CI"):
        print("FAIL  " + why + " (CI must be able to run the window tests)")
        sys.exit(1)
    print("SKIP  " + why)
    sys.exit(77)


class Xvfb:
    """A virtual X server on a display number it picks itself."""

    def __init__(self):
        if not shutil.which("Xvfb"):
            skip_or_fail("Xvfb is not installed")
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "640x480x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.time() + 20
        while time.time() < deadline and not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip().isdigit():
            self.process.kill()
            skip_or_fail("Xvfb did not start")
        self.display = ":" + number.decode().strip()

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()


# The host looks for its data two levels up from where it runs and stops when
# there is none: the host's own engine runs below an empty data directory.
_home = tempfile.TemporaryDirectory()
HOME = os.path.join(_home.name, "run", "host")
os.makedirs(HOME)
os.makedirs(os.path.join(_home.name, "data"))


class Program:
    """A program on the display whose standard output is read line by line."""

    def __init__(self, command, env, cwd=HOME):
        # The host's progress lines, which these tests wait for, come only
        # with --verbose.
        command = [command[0], "--verbose"] + list(command[1:])
        self.lines = []
        self.queue = queue.Queue()
        self.process = subprocess.Popen(command, env=env, cwd=cwd, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True)
        self.err = []
        self.readers = [
            threading.Thread(target=self._read, args=(self.process.stdout, self.lines, True), daemon=True),
            threading.Thread(target=self._read, args=(self.process.stderr, self.err, False), daemon=True)]
        for reader in self.readers:
            reader.start()

    def _read(self, stream, into, notify):
        for text in stream:
            into.append(text.rstrip("\n"))
            if notify:
                self.queue.put(None)

    def wait_for(self, line, timeout=20):
        deadline = time.time() + timeout
        while line not in self.lines:
            remaining = deadline - time.time()
            if remaining <= 0 or self.process.poll() is not None and line not in self.lines:
                time.sleep(0.2)  # let the reader catch up with a program that ended
                return line in self.lines
            try:
                self.queue.get(timeout=min(remaining, 0.5))
            except queue.Empty:
                pass
        return True

    def finish(self, timeout=30):
        """Waits for the program to end and for every line it wrote."""
        try:
            status = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            status = None
        for reader in self.readers:
            reader.join(10)
        return status


def run(command, env, tries=10):
    """Runs an X client; a busy X server can turn a connection away for a
    moment, so a failed client is run again a few times."""
    for _ in range(tries):
        result = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                timeout=60)
        if result.returncode == 0:
            break
        time.sleep(0.3)
    return result


def find_window(env, name, timeout=20):
    deadline = time.time() + timeout
    while time.time() < deadline:
        found = run(["xdotool", "search", "--class", name], env, tries=1).stdout.split()
        if found:
            return found[0]
        time.sleep(0.1)
    return None


def grab(env, window):
    """The window's pixels as (width, height, bytes of 8-bit RGB)."""
    size = run(["xwininfo", "-root"] if window == "root" else ["xwininfo", "-id", window], env).stdout
    width = int(size.split("Width:")[1].split()[0])
    height = int(size.split("Height:")[1].split()[0])
    for _ in range(10):
        shot = subprocess.run(["import", "-window", window, "-depth", "8", "rgb:-"], env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=60).stdout
        if len(shot) == width * height * 3:
            break
        time.sleep(0.1)
    return width, height, shot


def pattern_mismatches(width, height, shot):
    """Pixels that differ from the engine's pattern in the bits a 5:6:5 screen keeps."""
    if len(shot) != width * height * 3:
        return ["screenshot of %d bytes for %dx%d" % (len(shot), width, height)]
    bad = []
    for y in range(height):
        for x in range(width):
            want = ((x * 8) & 0xFF, (y * 4) & 0xFF, ((x + y) * 16) & 0xFF)
            got = shot[(y * width + x) * 3:(y * width + x) * 3 + 3]
            if (got[0] >> 3, got[1] >> 2, got[2] >> 3) != (want[0] >> 3, want[1] >> 2, want[2] >> 3):
                bad.append("(%d, %d) is %s, not %s" % (x, y, tuple(got), want))
                if len(bad) > 5:
                    return bad
    return bad


def check_pattern(env, window, size, what):
    """Grabs the window until it shows the pattern at the given size; a busy
    machine may not have flipped the frame yet."""
    deadline = time.time() + 15
    while True:
        width, height, shot = grab(env, window)
        bad = [] if (width, height) == size else ["window is %d x %d" % (width, height)]
        bad = bad or pattern_mismatches(width, height, shot)
        if not bad or time.time() > deadline:
            break
        time.sleep(0.2)
    check(not bad, what + " " + "; ".join(bad))


def test_engine(args, env):
    print("--- host with the reporting engine")
    program = Program([args.engine], env)
    if not check(program.wait_for("SDLFramework: 176x208 framebuffer, 16 bits per pixel."), "framebuffer line"):
        print("      on %s; standard error: %s" % (env["DISPLAY"], program.err))
    check(program.wait_for("SDLFramework: 2048 sample audio buffer at 22050 Hz, 1 channels, 16 bits."),
          "audio line")
    check(program.wait_for("video 176x208"), "configureVideo with the window's surface")
    check(program.wait_for("audio configured 2048"), "configureAudio with 2048 frames")
    check(program.wait_for("frame"), "a frame is rendered")
    check(program.wait_for("audio 2048"), "the audio thread asks for 2048 frames")

    window = find_window(env, os.path.basename(args.engine))
    if not check(window is not None, "the window exists"):
        program.process.kill()
        return
    check_pattern(env, window, (176, 208), "the 176 x 208 window shows the engine's pixels unchanged")

    run(["xdotool", "windowfocus", "--sync", window], env)
    run(["xdotool", "key", "--delay", "30", "Escape", "Up", "a", "shift+a"], env)
    expected = ["press 27", "release 27", "press 273", "release 273", "press 97", "release 97", "press 304",
                "press 97"]
    for line in expected:
        program.wait_for(line, 10)
    program.wait_for("release 304", 10)
    time.sleep(0.3)
    keys = [l for l in program.lines if l.startswith(("press", "release"))]
    check(keys[:8] == expected and sorted(keys[8:]) == ["release 304", "release 97"],
          "Escape 27, Up 273, a 97 with and without shift (got %s)" % keys)

    # The focus moves to another window (here the root window) and back: the
    # engine hears of the loss once, and of nothing when it comes back.
    root = run(["xwininfo", "-root"], env).stdout.split("Window id:")[1].split()[0]
    run(["xdotool", "windowfocus", "--sync", root], env)
    check(program.wait_for("focus lost", 10), "losing the focus reaches the engine as a FocusLostEvent")
    run(["xdotool", "windowfocus", "--sync", window], env)
    run(["xdotool", "key", "Escape"], env)
    program.wait_for("release 27", 10)
    check(program.lines.count("focus lost") == 1 and not [l for l in program.lines if l.startswith("other event")],
          "one FocusLostEvent, and nothing for the focus coming back")

    # An odd width from the window manager is rounded down: the screen's rows
    # stay exactly width pixels apart.
    run(["xdotool", "windowsize", window, "201", "150"], env)
    if check(program.wait_for("video 200x150"), "a resize to 201 x 150 gives a 200 x 150 surface"):
        check_pattern(env, window, (200, 150), "after the resize to 200 x 150 the picture is not sheared")

    result = run([args.close, window], env)
    check(result.returncode == 0, "WM_DELETE_WINDOW sent " + result.stderr.strip())
    status = program.finish()
    check(status == 0, "closing the window ends the host with status 0 (status %s)" % status)
    check(program.lines.count("exit") == 1, "exactly one ExitEvent")
    check("render after exit" not in program.lines, "no frame after the ExitEvent")
    check(program.lines[-1:] == ["engine deleted"], "the engine is deleted last (%s)" % program.lines[-3:])
    errors = [l for l in program.err if l != "Unable to open joystick 0."]
    check(not errors, "nothing else on standard error %s" % errors)


def scaled_mismatches(width, height, shot, factor, left=0, top=0):
    """Pixels of a shot that differ from the pattern enlarged factor times at
    (left, top); everything outside it must be black."""
    if len(shot) != width * height * 3:
        return ["screenshot of %d bytes for %dx%d" % (len(shot), width, height)]
    bad = []
    for y in range(height):
        for x in range(width):
            inside = left <= x < left + 176 * factor and top <= y < top + 208 * factor
            if inside:
                px, py = (x - left) // factor, (y - top) // factor
                want = ((px * 8) & 0xFF, (py * 4) & 0xFF, ((px + py) * 16) & 0xFF)
            else:
                want = (0, 0, 0)
            got = shot[(y * width + x) * 3:(y * width + x) * 3 + 3]
            if (got[0] >> 3, got[1] >> 2, got[2] >> 3) != (want[0] >> 3, want[1] >> 2, want[2] >> 3):
                bad.append("(%d, %d) is %s, not %s" % (x, y, tuple(got), want))
                if len(bad) > 5:
                    return bad
    return bad


def check_scaled(env, window, size, factor, what, left=0, top=0):
    deadline = time.time() + 15
    while True:
        width, height, shot = grab(env, window)
        bad = [] if (width, height) == size else ["window is %d x %d" % (width, height)]
        bad = bad or scaled_mismatches(width, height, shot, factor, left, top)
        if not bad or time.time() > deadline:
            break
        time.sleep(0.2)
    check(not bad, what + " " + "; ".join(bad))


def test_scaled(args, env):
    print("--- host with --scale and --fullscreen")
    # Xvfb's screen is 640 x 480: "auto" leaves room for a title bar and
    # picks 2, the largest factor that fits.
    for option, factor in (("3", 3), ("auto", 2)):
        if option == "3":
            command = [args.engine, "-ns", "--scale", "3", "--yres", "150"]
            size = (176 * 3, 150 * 3)
        else:
            command = [args.engine, "-ns", "--scale", "auto"]
            size = (176 * factor, 208 * factor)
        program = Program(command, env)
        check(program.wait_for("frame"), "--scale %s: a frame is rendered" % option)
        check(("video 176x%d" % (size[1] // factor)) in program.lines,
              "--scale %s: the engine still draws its own framebuffer" % option)
        window = find_window(env, os.path.basename(args.engine))
        if window is not None and option == "3":
            deadline = time.time() + 15
            while True:
                width, height, shot = grab(env, window)
                bad = [] if (width, height) == size else ["window is %d x %d" % (width, height)]
                if not bad:
                    for y in range(height):
                        for x in range(width):
                            px, py = x // 3, y // 3
                            want = ((px * 8) & 0xFF, (py * 4) & 0xFF, ((px + py) * 16) & 0xFF)
                            got = shot[(y * width + x) * 3:(y * width + x) * 3 + 3]
                            if (got[0] >> 3, got[1] >> 2, got[2] >> 3) != (want[0] >> 3, want[1] >> 2,
                                                                           want[2] >> 3):
                                bad.append("(%d, %d)" % (x, y))
                                break
                        if bad:
                            break
                if not bad or time.time() > deadline:
                    break
                time.sleep(0.2)
            check(not bad, "--scale 3: a 528 x 450 window of 3 x 3 blocks " + "; ".join(bad))
        elif window is not None:
            check_scaled(env, window, size, factor, "--scale auto: a 352 x 416 window of 2 x 2 blocks")
            # F11 goes full screen at the desktop's size, the picture centred
            # on black at the largest factor that fits; F11 again comes back.
            run(["xdotool", "windowfocus", "--sync", window], env)
            run(["xdotool", "key", "F11"], env)
            deadline = time.time() + 10
            while program.lines.count("video 176x208") < 2 and time.time() < deadline:
                time.sleep(0.1)
            check(program.lines.count("video 176x208") >= 2, "F11: the engine gets its new surface")
            check("press 292" not in program.lines, "F11 is the host's, not the game's")
            check_scaled(env, "root", (640, 480), 2, "full screen: the picture 2x, centred on black",
                         (640 - 352) // 2, (480 - 416) // 2)
            run(["xdotool", "key", "alt+Return"], env)  # the other toggle
            time.sleep(0.5)
            window = find_window(env, os.path.basename(args.engine))
            check_scaled(env, window, size, factor, "Alt+Return: back to the 352 x 416 window")
            check("press 13" not in program.lines, "Alt+Return is the host's, not the game's")
        else:
            check(False, "--scale %s: the window exists" % option)
        if window is not None:
            run([args.close, window], env)
        status = program.finish()
        check(status == 0, "--scale %s: closing ends with status 0 (status %s)" % (option, status))

    for bad_value in ("0", "17", "x", "2x"):
        result = subprocess.run([args.engine, "--scale", bad_value], env=env, stdout=subprocess.PIPE, text=True,
                                timeout=60)
        check(result.returncode == 1 and "Scale must be" in result.stdout,
              "--scale %s is refused with a message" % bad_value)
    result = subprocess.run([args.engine, "--fps", "-5"], env=env, stdout=subprocess.PIPE, text=True, timeout=60)
    check(result.returncode == 1 and "Frame rate must be" in result.stdout, "--fps -5 is refused with a message")


def test_no_video(args, env):
    print("--- host with -nv -ns")
    program = Program([args.engine, "-nv", "-ns"], env)
    time.sleep(1.5)
    check(program.process.poll() is None, "without video the host keeps polling")
    check(run(["xdotool", "search", "--class", os.path.basename(args.engine)], env, tries=1).stdout.strip() == "",
          "no window is opened")
    check(not [l for l in program.lines if l.startswith(("SDLFramework", "video", "frame", "audio"))],
          "no framebuffer, no audio, no frame (%s)" % program.lines)
    program.process.send_signal(signal.SIGINT)
    status = program.finish()
    check(status == 0, "SIGINT ends it with status 0 (status %s)" % status)
    check(program.lines == ["exit", "engine deleted"], "one ExitEvent, then the engine is deleted (%s)" % program.lines)


def test_game(args, env):
    print("--- the game itself")
    # The game looks its data up two levels below the data directory.
    with tempfile.TemporaryDirectory() as top:
        cwd = os.path.join(top, "a", "b")
        os.makedirs(cwd)
        os.makedirs(os.path.join(top, "data"))
        program = Program([args.game], env, cwd)
        check(program.wait_for("SDLFramework: 176x208 framebuffer, 16 bits per pixel."), "game: framebuffer line")
        window = find_window(env, os.path.basename(args.game))
        if not check(window is not None, "game: the window exists"):
            program.process.kill()
            return
        time.sleep(0.5)
        width, height, shot = grab(env, window)
        check((width, height) == (176, 208), "game: the window is 176 x 208 (is %d x %d)" % (width, height))
        if args.shot:
            subprocess.run(["import", "-window", window, args.shot], env=env)
        run(["xdotool", "windowfocus", "--sync", window], env)
        run(["xdotool", "key", "Escape", "Return", "Up", "Down", "a", "z"], env)
        time.sleep(0.3)
        check(program.process.poll() is None, "game: still running after key presses")
        result = run([args.close], env)
        check(result.returncode == 0, "game: WM_DELETE_WINDOW sent " + result.stderr.strip())
        status = program.finish()
        check(status == 0, "game: closing the window ends it with status 0 (status %s)" % status)
        errors = [l for l in program.err if l != "Unable to open joystick 0."]
        check(not errors, "game: nothing else on standard error %s" % errors)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", required=True)
    parser.add_argument("--game", required=True)
    parser.add_argument("--close", required=True)
    parser.add_argument("--shot", help="also save a screenshot of the game's window here")
    args = parser.parse_args()
    args.engine, args.game, args.close = (os.path.abspath(p) for p in (args.engine, args.game, args.close))
    for tool in ("xdotool", "xwininfo", "import"):
        if not shutil.which(tool):
            print("FAIL  %s is not installed (scripts/install-deps.sh installs it)" % tool)
            return 1

    server = Xvfb()
    env = dict(os.environ, DISPLAY=server.display, SDL_AUDIODRIVER="dummy")
    env.pop("SDL_VIDEODRIVER", None)
    # In the sanitizer build: libX11 keeps a few strings for the life of the
    # process, which LeakSanitizer would report at exit.
    suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "x11-leaks.supp")
    options = ["suppressions=" + suppressions, "print_suppressions=0", os.environ.get("LSAN_OPTIONS")]
    env["LSAN_OPTIONS"] = ":".join(filter(None, options))
    try:
        test_engine(args, env)
        test_no_video(args, env)
        test_scaled(args, env)
        test_game(args, env)
    finally:
        server.stop()
    print("window test: " + ("all checks passed" if not failures else "failed: " + "; ".join(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
