#!/usr/bin/env python3
"""Whole-process figures of Keymora side by side with KeePassXC, and Keymora's start-up.

    bench/side_by_side.py [--build-dir DIR] [--runs N] [--non-ascii N] [COUNT...]
                                        (default: 10000 100000, and 100000 non-ASCII)

Open and unlock: `keymora_bench_open FILE` reads and unlocks a generated document as its own
process (it says when the content is ready, so the release at its end shows apart); the peer runs `keepassxc-cli export` of a database holding the same entries (built
with `keepassxc-cli import -t 100` from KeePass 2 XML that keymora_bench_open writes), with
the password on its standard input and the export thrown away. Each figure is the median of
N runs after one run that warms the file cache; time is from exec to exit, memory is the
process's peak resident size (getrusage of the child).

Start-up: the real program (DIR/src/app/keymora) on a private Xvfb screen with a private
home, from exec to the moment its first window is mapped: without a file (an untitled
document) and with the largest generated document (its locked window). The home counts
today's update check as done, so that the program asks no host on the network.

The non-ASCII document (`keymora_bench_open --write DIR --non-ascii N`: every name holds an
accented letter and a CJK character, every note two lines) is measured the same way, on a row
of its own; --non-ascii 0 leaves it out.

Generated files live in a temporary folder that is removed at the end. A missing peer or
Xvfb leaves its columns empty and says why; the script fails only when Keymora itself does.
"""

import argparse
import ctypes
import datetime
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

PEER_PASSWORD = b"bench-peer-password"
# The goals at 100,000 records (whole process) and for the start-up.
GOAL_OPEN_SECONDS = 0.4
GOAL_OPEN_MIB = 200
GOAL_NON_ASCII_MIB = 250
GOAL_STARTUP_SECONDS = 0.3


def run_measured(command, stdin=b"", ready_line=False):
    """Runs command to its end; returns (seconds to exit, peak MiB, seconds to the first line
    of its output or None). Raises when it fails."""
    start = time.monotonic()
    process = subprocess.Popen(command, stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE if ready_line else subprocess.DEVNULL,
                               stderr=subprocess.PIPE)
    process.stdin.write(stdin)
    process.stdin.close()
    ready = None
    if ready_line:
        if process.stdout.readline():
            ready = time.monotonic() - start
        process.stdout.read()
        process.stdout.close()
    errors = process.stderr.read()
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.monotonic() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    process.stderr.close()
    if process.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(command), process.returncode,
                                                    errors.decode(errors="replace").strip()))
    return seconds, usage.ru_maxrss / 1024.0, ready


def median_of(runs, measure):
    """One warming run, then the median of each figure over `runs` runs."""
    measure()
    figures = [measure() for _ in range(runs)]
    return tuple(None if column[0] is None else statistics.median(column)
                 for column in zip(*figures))


def build_peer_database(xml, database):
    subprocess.run(["keepassxc-cli", "import", "-q", "-p", "-t", "100", xml, database],
                   input=PEER_PASSWORD + b"\n" + PEER_PASSWORD + b"\n",
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True)


def open_figures(bench_open, counts, runs, folder, peer_missing):
    """Rows of (count, ours, theirs or None), and why the peer's figures are missing. Each
    count's files are removed once measured."""
    rows = []
    for count in counts:
        label = format(count, ",")
        document = os.path.join(folder, "records-%d.kymo" % count)
        ours = median_of(runs, lambda: run_measured([bench_open, document], ready_line=True))
        theirs = None
        if not peer_missing:
            database = os.path.join(folder, "records-%d.kdbx" % count)
            try:
                build_peer_database(os.path.join(folder, "records-%d.xml" % count), database)
                theirs = median_of(runs, lambda: run_measured(
                    ["keepassxc-cli", "export", "-q", database], stdin=PEER_PASSWORD + b"\n"))
            except (OSError, RuntimeError, subprocess.CalledProcessError) as error:
                peer_missing = "keepassxc-cli failed: %s" % error
        rows.append((label, ours, theirs))
        for name in ("records-%d.xml", "records-%d.kymo", "records-%d.kdbx"):
            path = os.path.join(folder, name % count)
            if os.path.exists(path):
                os.remove(path)
    return rows, peer_missing


# --- start-up on a private X screen ---

MAP_NOTIFY = 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


class XMapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong),
                ("window", ctypes.c_ulong), ("override_redirect", ctypes.c_int)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xmap", XMapEvent), ("pad", ctypes.c_long * 24)]


class MapWatcher:
    """Sees the top-level windows being mapped on a display (no window manager runs there,
    so the application's own windows are the root's children)."""

    def __init__(self, display):
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        for name in ("XFlush", "XPending", "XConnectionNumber", "XCloseDisplay"):
            getattr(self.x, name).argtypes = [ctypes.c_void_p]
        self.x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
        self.display = self.x.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("cannot open display " + display)
        self.x.XSelectInput(self.display, self.x.XDefaultRootWindow(self.display),
                            SUBSTRUCTURE_NOTIFY_MASK)
        self.x.XFlush(self.display)
        self.fd = self.x.XConnectionNumber(self.display)

    def drain(self):
        event = XEvent()
        while self.x.XPending(self.display):
            self.x.XNextEvent(self.display, ctypes.byref(event))

    def wait_for_map(self, deadline):
        """The monotonic time a managed top-level window was mapped, or None at deadline."""
        event = XEvent()
        while True:
            while self.x.XPending(self.display):
                self.x.XNextEvent(self.display, ctypes.byref(event))
                if event.type == MAP_NOTIFY and not event.xmap.override_redirect:
                    return time.monotonic()
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            select.select([self.fd], [], [], left)

    def close(self):
        self.x.XCloseDisplay(self.display)


def private_home(folder):
    """A home whose settings count today's update check as done (the program's settings
    file: INI text, a date in ISO 8601)."""
    home = os.path.join(folder, "home")
    settings = os.path.join(home, "config", "Orvane")
    os.makedirs(settings)
    os.makedirs(os.path.join(home, "runtime"), mode=0o700)
    now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%S.000Z")
    with open(os.path.join(settings, "Keymora.ini"), "w") as f:
        f.write("[General]\nlastCheckDateForUpdate=%s\n" % now)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_RUNTIME_DIR=os.path.join(home, "runtime"), QT_QPA_PLATFORM="xcb")
    env.pop("WAYLAND_DISPLAY", None)
    return env


def start_xvfb():
    """Starts Xvfb on a free display; returns (process, ":N")."""
    reader, writer = os.pipe()
    process = subprocess.Popen(["Xvfb", "-displayfd", str(writer), "-screen", "0", "1600x1000x24",
                                "-nolisten", "tcp"], pass_fds=(writer,),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(writer)
    number = b""
    while not number.endswith(b"\n"):
        ready, _, _ = select.select([reader], [], [], 10)
        chunk = os.read(reader, 16) if ready else b""
        if not chunk:
            process.kill()
            process.wait()
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(reader)
    return process, ":" + number.decode().strip()


def startup_once(command, env, watcher):
    watcher.drain()
    start = time.monotonic()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    mapped = watcher.wait_for_map(start + 20)
    # Asked to stop as a desktop session would; an untitled or a locked document closes
    # without a question.
    process.send_signal(signal.SIGTERM)
    try:
        _, status, usage = os.wait4(process.pid, 0)
        process.returncode = os.waitstatus_to_exitcode(status)
    except ChildProcessError:
        process.wait()
    if mapped is None:
        raise RuntimeError("keymora showed no window within 20 seconds")
    return mapped - start, usage.ru_maxrss / 1024.0


def startup_figures(app, runs, folder, document):
    """The start-up without a file (an untitled document) and with `document` given (its
    window, locked): a list of (what, (seconds, MiB)), or None and why it is missing."""
    if not shutil.which("Xvfb"):
        return None, "Xvfb is not installed"
    try:
        xvfb, display = start_xvfb()
    except (OSError, RuntimeError) as error:
        return None, str(error)
    try:
        env = private_home(folder)
        env["DISPLAY"] = display
        watcher = MapWatcher(display)
        try:
            return [(what, median_of(runs, lambda: startup_once(command, env, watcher)))
                    for what, command in (("no file", [app]),
                                          (os.path.basename(document), [app, document]))], None
        finally:
            watcher.close()
    except OSError as error:  # no Xlib
        return None, str(error)
    finally:
        xvfb.terminate()
        xvfb.wait()


# --- the report ---

def print_report(rows, startup, startup_missing, peer_missing, runs):
    print("Open and unlock as a whole process, median of %d runs: keymora_bench_open FILE "
          "against keepassxc-cli export" % runs)
    print("(100 ms key derivation). unlocked: exec to the content being ready; exit: exec to "
          "the end of the process,")
    print("the time compared; ratio = KeePassXC / Keymora (above 1: Keymora ahead).")
    print("%18s | %10s %9s %8s | %11s %8s | %10s %10s" % (
        "entries", "unlocked s", "exit s", "MiB", "KeePassXC s", "MiB", "time ratio",
        "mem. ratio"))
    for label, ours, theirs in rows:
        left = "%18s | %10.3f %9.3f %8.1f | " % (label, ours[2], ours[0], ours[1])
        if theirs:
            print(left + "%11.3f %8.1f | %9.1fx %9.1fx" % (
                theirs[0], theirs[1], theirs[0] / ours[0], theirs[1] / ours[1]))
        else:
            print(left + "%11s %8s | %10s %10s" % ("-", "-", "-", "-"))
    if peer_missing:
        print("(no KeePassXC figures: %s)" % peer_missing)
    print("Goal at 100,000 entries: open and unlock at most %.1f s and %d MiB (non-ASCII: %.1f s "
          "and %d MiB)." % (GOAL_OPEN_SECONDS, GOAL_OPEN_MIB, GOAL_OPEN_SECONDS, GOAL_NON_ASCII_MIB))
    print()
    if startup:
        print("Start-up to the first window, exec to its map on Xvfb (goal: at most %.1f s)"
              % GOAL_STARTUP_SECONDS)
        for what, (seconds, mib) in startup:
            print("%24s | %6.3f s %8.1f MiB" % (what, seconds, mib))
    else:
        print("Start-up to the first window: not measured (%s)" % startup_missing)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default="build-bench",
                        help="the bench build (make bench-build): default build-bench")
    parser.add_argument("--runs", type=int, default=5, help="timed runs per figure")
    parser.add_argument("--non-ascii", type=int, default=100000, metavar="N",
                        help="also a non-ASCII document of N records (0: none)")
    parser.add_argument("counts", nargs="*", type=int, default=[10000, 100000])
    args = parser.parse_args()

    bench_open = os.path.abspath(os.path.join(args.build_dir, "bench", "keymora_bench_open"))
    app = os.path.abspath(os.path.join(args.build_dir, "src", "app", "keymora"))
    for program in (bench_open, app):
        if not os.access(program, os.X_OK):
            sys.exit("%s is missing: run make bench-build first" % program)
    peer_missing = None if shutil.which("keepassxc-cli") else \
        "keepassxc-cli is not installed (scripts/install-deps.sh --bench)"

    folder = tempfile.mkdtemp(prefix="keymora-side-by-side-")
    try:
        subprocess.run([bench_open, "--write", folder] + [str(c) for c in args.counts],
                       check=True)
        startup, startup_missing = startup_figures(
            app, args.runs, folder, os.path.join(folder, "records-%d.kymo" % max(args.counts)))
        rows, peer_missing = open_figures(bench_open, args.counts, args.runs, folder,
                                          peer_missing)
        if args.non_ascii > 0:
            non_ascii = os.path.join(folder, "non-ascii")
            os.mkdir(non_ascii)
            subprocess.run([bench_open, "--write", non_ascii, "--non-ascii", str(args.non_ascii)],
                           check=True)
            more, peer_missing = open_figures(bench_open, [args.non_ascii], args.runs, non_ascii,
                                              peer_missing)
            rows += [(label + " non-ASCII", ours, theirs) for label, ours, theirs in more]
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print_report(rows, startup, startup_missing, peer_missing, args.runs)


if __name__ == "__main__":
    main()
