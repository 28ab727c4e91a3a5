#!/usr/bin/env python3
"""The game as a Linux player installs it.

  tree     cmake --install into a temporary prefix: the tree's contents (the
           game, its data without any player's file, the menu entry, the icons
           at their sizes, the manual page naming every option and file), then
           the installed game run from "/" on SDL's dummy drivers until its
           main menu: with --data, without it (the player's files land in
           XDG_DATA_HOME and the install is left as it was), and with a data
           directory that cannot be written (the player's files land in
           XDG_DATA_HOME too).
  package  cpack -G DEB from the build: the package's metadata and
           dependencies, its contents, and the game unpacked with dpkg-deb -x
           into a temporary root, run from "/" until its main menu.

Prints one line per check and exits 1 when any fails.
"""
import argparse
import contextlib
import fnmatch
import gzip
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

failures = 0

ICON_SIZES = [16, 32, 48, 64, 128, 256]
# The data files every install must hold (the content build makes more).
DATA_FILES = ["fonts/default.png", "fonts/big.png", "logo.png", "reddot.png", "bluedot.png", "sound/damage.wav",
              "sound/recharge.wav", "music/menu.mod.tag", "tracks/championship.txt"]
PLAYER_FILES = ["settings.tag", "controls.tag", "times.tag", "championship.tag", "championship-best.tag",
                "difficulty.tag", "replay-*.tag", "ghost-*.tag", "challenge-*.tag"]
# The main menu has started once its music is looked up; the host takes
# SIGINT as a closed window once its window is open, which it reports after
# the engine (and its menu) has started.
MENU_LOOKUP = "music/menu.mod.tag"
WINDOW_OPEN = "framebuffer, 16 bits per pixel"


def check(ok, what):
    global failures
    print(("ok    " if ok else "FAIL  ") + what, flush=True)
    if not ok:
        failures += 1
    return ok


def files_under(root):
    found = set()
    for dirpath, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(dirpath, name), root))
    return found


def snapshot(root):
    """Every file under root with its size and modification time."""
    return {f: (os.path.getsize(os.path.join(root, f)), os.path.getmtime(os.path.join(root, f)))
            for f in files_under(root)}


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])


def run_until_menu(binary, args, env_extra, cwd="/", wrap=None):
    """Starts the game, waits for the main menu and the window, then SIGINT;
    returns (status, output). A game that never gets there is killed after 60 s."""
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.update({"SDL_VIDEODRIVER": "dummy", "SDL_AUDIODRIVER": "dummy"})
    env.update(env_extra)
    # The game writes to a file of its own opened for appending, and the
    # test reads it through another opening: a shared file offset would let a
    # read in the middle of the run move where the game's next line lands.
    # The lines waited for are the host's progress lines, printed with --verbose.
    fd, log = tempfile.mkstemp(prefix="skimmer-run-")
    os.close(fd)
    out = open(log, "ab")

    def text_so_far():
        with open(log, "rb") as f:
            return f.read().decode("utf-8", "replace")

    proc = subprocess.Popen((wrap or []) + [binary, "--verbose"] + args, cwd=cwd, env=env, stdout=out,
                            stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    deadline = time.time() + 60
    text = ""
    while time.time() < deadline and proc.poll() is None:
        text = text_so_far()
        if MENU_LOOKUP in text and WINDOW_OPEN in text:
            break
        time.sleep(0.05)
    if proc.poll() is None and MENU_LOOKUP in text and WINDOW_OPEN in text:
        proc.send_signal(signal.SIGINT)
    try:
        status = proc.wait(timeout=20)
    except subprocess.TimeoutExpired:
        proc.kill()
        status = proc.wait()
    out.close()
    text = text_so_far()
    os.unlink(log)
    return status, text


def usage_options(binary):
    """The options of the game's own usage text."""
    text = subprocess.run([binary, "--help"], capture_output=True, text=True).stdout
    # An option starts a word and may have dashes inside ("--list-tracks");
    # the dash of a word such as "add-on" starts none.
    return re.findall(r"(?<![\w-])(--?[a-z](?:[a-z-]*[a-z])?)", text)


def check_runs(binary, data_dir, work, label):
    """The installed game from "/" with --data and without it."""
    # With --data: a writable copy keeps the player's files beside it.
    copy = os.path.join(work, "data-copy")
    shutil.copytree(data_dir, copy)
    xdg = os.path.join(work, "xdg-with-data")
    status, out = run_until_menu(binary, ["--data", copy], {"XDG_DATA_HOME": xdg})
    check(status == 0, "%s: with --data the game reaches its menu and ends with 0 (%s)" % (label, status))
    check("SDLFramework::findResource(): %s/%s" % (copy, MENU_LOOKUP) in out,
          "%s: with --data the data is read from the named directory" % label)
    check(os.path.isfile(os.path.join(copy, "settings.tag")) and not os.path.exists(xdg),
          "%s: with a writable --data the settings are written beside the data" % label)

    # Without --data: the installed data, the player's files apart.
    before = snapshot(data_dir)
    xdg = os.path.join(work, "xdg")
    status, out = run_until_menu(binary, [], {"XDG_DATA_HOME": xdg})
    check(status == 0, "%s: from / the game reaches its menu and ends with 0 (%s)" % (label, status))
    check("SDLFramework::findResource(): %s/%s" % (data_dir, MENU_LOOKUP) in out,
          "%s: without --data the installed data is found" % label)
    check(os.path.isfile(os.path.join(xdg, "skimmer", "settings.tag")),
          "%s: the settings land in XDG_DATA_HOME/skimmer" % label)
    check(snapshot(data_dir) == before, "%s: the installed data is left as it was" % label)
    # Started from a terminal the installed game opens as large as the desktop
    # holds, not at its 176 x 208 pixels.
    check("times as large" in out, "%s: the installed game opens with --scale auto\n%s" % (label, out[-1500:]))
    status, out = run_until_menu(binary, ["--scale", "1"], {"XDG_DATA_HOME": xdg})
    check(status == 0 and "times as large" not in out, "%s: an explicit --scale 1 still wins" % label)

    # HOME alone decides when XDG_DATA_HOME is not set.
    home = os.path.join(work, "home")
    os.mkdir(home)
    env = {"HOME": home}
    status, _ = run_until_menu(binary, [], dict(env, XDG_DATA_HOME=""))
    check(status == 0 and os.path.isfile(os.path.join(home, ".local", "share", "skimmer", "settings.tag")),
          "%s: without XDG_DATA_HOME the settings land in ~/.local/share/skimmer" % label)


def check_read_only(binary, data_dir, work):
    """--data naming a directory the game cannot write: the player's files go
    to XDG_DATA_HOME. Root writes through permission bits, so as root the
    directory is mounted read-only in a mount namespace of its own."""
    ro = os.path.join(work, "read-only")
    shutil.copytree(data_dir, ro)
    xdg = os.path.join(work, "xdg-read-only")
    os.mkdir(xdg)
    wrap = None
    if os.geteuid() == 0:
        script = 'mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" && exec "$@"'
        wrap = ["unshare", "--mount", "sh", "-c", script, ro]
        # A chroot or a container may refuse a mount namespace of its own; a
        # root that cannot make a read-only directory cannot run this case.
        probe = subprocess.run(["unshare", "--mount", "sh", "-c", script, ro, "true"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if probe.returncode != 0:
            reason = probe.stderr.decode("utf-8", "replace").strip().splitlines()
            print("skip  read-only data: no read-only mount as root here (%s)" %
                  (reason[-1] if reason else "unshare failed"), flush=True)
            return
    else:
        for dirpath, dirnames, _ in os.walk(ro):
            os.chmod(dirpath, 0o555)
    status, out = run_until_menu(binary, ["--data", ro], {"XDG_DATA_HOME": xdg}, wrap=wrap)
    check(status == 0, "read-only data: the game reaches its menu and ends with 0 (%s)\n%s" % (status, out[-2000:]))
    check("SDLFramework: the player's files in %s/skimmer" % xdg in out, "read-only data: the save directory is named")
    check(os.path.isfile(os.path.join(xdg, "skimmer", "settings.tag")),
          "read-only data: the settings land in XDG_DATA_HOME/skimmer")
    check(not os.path.exists(os.path.join(ro, "settings.tag")), "read-only data: nothing is written beside the data")
    for dirpath, _, _ in os.walk(ro):
        os.chmod(dirpath, 0o755)


@contextlib.contextmanager
def player_files_in(build, label):
    """What a game run from the build tree leaves among its data (a replay, a
    ghost, the difficulty), there only while the install or package is made,
    which must leave them out. Named by the mode, so that the two install tests
    running at once remove only their own."""
    data = os.path.join(build, "data")
    tracks = sorted(d for d in os.listdir(os.path.join(data, "tracks"))
                    if os.path.isdir(os.path.join(data, "tracks", d)) and not d.startswith("."))
    planted = [os.path.join(data, "replay-InstallTest%s-001.tag" % label),
               os.path.join(data, "tracks", tracks[0], "ghost-InstallTest%s.tag" % label),
               os.path.join(data, "challenge-InstallTest%s-arrow.tag" % label),
               os.path.join(data, "tracks", "InstallTest%s.track" % label),
               os.path.join(data, "cars", "InstallTest%s.car" % label)]
    if not os.path.exists(os.path.join(data, "difficulty.tag")):
        planted.append(os.path.join(data, "difficulty.tag"))
    for f in planted:
        with open(f, "wb") as out:
            out.write(b"a player's file")
    try:
        yield
    finally:
        for f in planted:
            with contextlib.suppress(FileNotFoundError):
                os.remove(f)


def check_tree(root, prefix_dir, binary_rel, build):
    """The install tree under root/prefix_dir."""
    prefix = os.path.join(root, prefix_dir)
    files = files_under(prefix)
    binary = os.path.join(prefix, binary_rel)
    check(os.path.isfile(binary) and os.access(binary, os.X_OK), "the game is installed as %s" % binary_rel)
    data = os.path.join(prefix, "share", "games", "skimmer")
    for f in DATA_FILES:
        check(os.path.isfile(os.path.join(data, f)), "data: %s" % f)
    built = files_under(os.path.join(build, "data"))
    for kind in ("cars", "tracks"):
        # The folders only: a file beside them (the championship's list) is no car or track.
        names = sorted({f.split("/")[1] for f in built if f.startswith(kind + "/") and f.count("/") >= 2})
        check(names and all(os.path.isdir(os.path.join(data, kind, n)) for n in names),
              "data: every %s of the build (%s)" % (kind[:-1], ", ".join(names)))
    installed_data = files_under(data)
    strays = sorted(f for f in installed_data
                    if any(fnmatch.fnmatch(os.path.basename(f), p) for p in PLAYER_FILES) or f.endswith(".part") or
                    ".tmp" in f)
    check(not strays, "data: no player's file or half-written file (%s)" % ", ".join(strays))
    addons = sorted(f for f in installed_data if re.match(r"(tracks/[^/]*\.track|cars/[^/]*\.car)$", f))
    check(not addons, "data: no add-on source of a played build tree (%s)" % ", ".join(addons))
    # The editor opens a shipped track as a copy of its source.
    sources = [f for f in built if re.match(r"tracks/[^/]+/source\.track$", f)]
    check(sources and all(os.path.isfile(os.path.join(data, f)) for f in sources),
          "data: every shipped track's source, for the editor (%d)" % len(sources))

    desktop = os.path.join(prefix, "share", "applications", "skimmer.desktop")
    if check(os.path.isfile(desktop), "the menu entry is installed"):
        entry = dict(line.split("=", 1) for line in open(desktop).read().splitlines() if "=" in line)
        check(entry.get("Type") == "Application" and entry.get("Exec", "").split()[0] == "skimmer" and
              entry.get("Icon") == "skimmer" and "Game" in entry.get("Categories", "").split(";"),
              "the menu entry starts skimmer with its icon in the Game category")
    for size in ICON_SIZES:
        icon = os.path.join(prefix, "share", "icons", "hicolor", "%dx%d" % (size, size), "apps", "skimmer.png")
        check(os.path.isfile(icon) and png_size(icon) == (size, size), "icon %dx%d" % (size, size))

    man = os.path.join(prefix, "share", "man", "man6", "skimmer.6.gz")
    if check(os.path.isfile(man), "the manual page is installed"):
        page = gzip.open(man).read().decode("utf-8")
        plain = page.replace("\\-", "-")
        options = usage_options(binary) + ["--scale", "--fullscreen", "--fps", "--threads", "--data"]
        missing = [o for o in options if not re.search(r"(^|[ \"])" + re.escape(o) + r"\b", plain, re.M)]
        check(len(options) > 8 and not missing, "the manual page names every option (missing: %s)" % missing)
        files = ["settings.tag", "controls.tag", "times.tag", "XDG_DATA_HOME", "share/games/skimmer", "../../data"]
        missing = [f for f in files if f not in plain]
        check(not missing, "the manual page names the files read and written (missing: %s)" % missing)
        if shutil.which("mandoc"):
            r = subprocess.run(["mandoc", "-Tlint", "-Wwarning", man], capture_output=True, text=True)
            check(r.returncode == 0 and not r.stdout.strip() and not r.stderr.strip(),
                  "mandoc -Tlint finds no warning in the manual page\n" + r.stdout + r.stderr)
        else:
            print("skip  mandoc is not installed", flush=True)
    return binary, data, files


def check_lintian(deb):
    """Debian's package checker finds no error and no warning. The infos kept
    are named in the README (the data files that lintian takes for documents)."""
    if not shutil.which("lintian"):
        print("skip  lintian is not installed", flush=True)
        return
    r = subprocess.run(["lintian", "--fail-on", "error,warning", deb], capture_output=True, text=True)
    bad = [line for line in r.stdout.splitlines() if line[:2] in ("E:", "W:")]
    check(r.returncode == 0 and not bad, "lintian: no error or warning\n" + r.stdout[-3000:] + r.stderr[-1000:])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=["tree", "package"])
    parser.add_argument("--build", required=True)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    work = tempfile.mkdtemp(prefix="skimmer-install-")
    try:
        if args.mode == "tree":
            root = os.path.join(work, "prefix")
            with player_files_in(build, "Tree"):
                r = subprocess.run(["cmake", "--install", build, "--prefix", root], capture_output=True, text=True)
            if check(r.returncode == 0, "cmake --install succeeds\n" + r.stdout[-2000:] + r.stderr[-2000:]):
                binary, data, _ = check_tree(work, "prefix", "games/skimmer", build)
                check_runs(binary, data, work, "install tree")
                check_read_only(binary, data, work)
        else:
            out = os.path.join(work, "out")
            with player_files_in(build, "Package"):
                r = subprocess.run(["cpack", "-G", "DEB", "-B", out, "--config",
                                    os.path.join(build, "CPackConfig.cmake")], cwd=build, capture_output=True, text=True)
            debs = [f for f in os.listdir(out) if f.endswith(".deb")] if os.path.isdir(out) else []
            if check(r.returncode == 0 and len(debs) == 1, "cpack -G DEB makes one package\n" + r.stdout[-3000:] +
                     r.stderr[-3000:]):
                deb = os.path.join(out, debs[0])
                fields = {}
                for line in subprocess.run(["dpkg-deb", "-f", deb], capture_output=True, text=True).stdout.splitlines():
                    if ":" in line and not line.startswith(" "):
                        key, value = line.split(":", 1)
                        fields[key] = value.strip()
                check(fields.get("Package") == "skimmer", "package name skimmer")
                check(fields.get("Section") == "games", "section games")
                arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True).stdout.strip()
                check(fields.get("Architecture") == arch, "architecture %s (%s)" % (arch, fields.get("Architecture")))
                check(bool(fields.get("Maintainer")) and bool(fields.get("Description")) and
                      bool(fields.get("Version")), "maintainer, version and description are set")
                depends = [d.strip().split()[0] for d in fields.get("Depends", "").split(",") if d.strip()]
                for lib in ["libc6", "libstdc++6", "libsdl1.2debian", "libsdl-image1.2", "zlib1g"]:
                    check(lib in depends, "depends on %s (%s)" % (lib, fields.get("Depends")))
                for dev in [d for d in depends if d.endswith("-dev")]:
                    check(False, "depends on no development package (%s)" % dev)
                listing = subprocess.run(["dpkg-deb", "-c", deb], capture_output=True, text=True).stdout
                check(re.search(r"^-rwxr-xr-x .* \./usr/games/skimmer$", listing, re.M) is not None,
                      "the package holds an executable /usr/games/skimmer")
                check_lintian(deb)
                # The player's page and what it links to and shows.
                for doc in ("copyright", "changelog.gz", "README.md", "docs/playing.md", "docs/race.png"):
                    check(re.search(r"^-rw-r--r-- .* \./usr/share/doc/skimmer/%s$" % re.escape(doc), listing, re.M)
                          is not None, "the package holds /usr/share/doc/skimmer/%s" % doc)
                root = os.path.join(work, "root")
                r = subprocess.run(["dpkg-deb", "-x", deb, root], capture_output=True, text=True)
                if check(r.returncode == 0, "dpkg-deb -x unpacks the package " + r.stderr):
                    binary, data, _ = check_tree(root, "usr", "games/skimmer", build)
                    check_runs(binary, data, work, "unpacked package")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%s: %d failure(s)" % (args.mode, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
