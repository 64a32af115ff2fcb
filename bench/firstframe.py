#!/usr/bin/env python3
"""Time to the first frame: starts Zorvel.scr as a display mode (`-root`, with
XSCREENSAVER_WINDOW naming the root window of its own Xvfb of each size, as a
daemon's full-screen window would) and takes the wall time from just before the
process is started to the "first frame" line that it prints under ZORVEL_FRAME_LOG
once the first frame computed at the window's size is on the screen. Beside it, the
bare image widget's first paint (--bare-image). Sizes and programs take turns, round
after round, so the machine's other load spreads over all.

Zorvel runs three times each round: "auto" with the cache folder that its earlier
runs filled (the usual start), "auto_cold" with an empty one (the first start on a
display), and "full_screen" as `/s` with the filled folder, a full-screen window of
its own as the bare widget makes. Every run gets a home, cache and runtime folder of
the benchmark's own. The breakdown of a start, from the lines as they arrive:
toolkit (process start to the application object), probe (the surface choice's own
figure), field (from the choice to the windows shown: the colour field built), first
paint (from there to the first frame on the screen)."""
import argparse
import json
import os
import re
import select
import statistics
import subprocess
import sys
import tempfile
import time

from process import start_xvfb, stop

LINE = re.compile(rb"first frame (-?\d+) shown")
PROBE = re.compile(rb"surface (\w+) chosen in (\d+) ms")
TOOLKIT = re.compile(rb"start: toolkit started")
SHOWN = re.compile(rb"start: windows shown")


def root_window(display):
    out = subprocess.run(["xwininfo", "-root"], env=dict(os.environ, DISPLAY=display),
                         capture_output=True, check=True).stdout
    return int(re.search(rb"Window id: (0x[0-9a-fA-F]+)", out).group(1), 16)


def first_frame(cmd, display, window, timeout, home):
    runtime = os.path.join(home, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env = dict(os.environ, DISPLAY=display, ZORVEL_FRAME_LOG="1",
               XSCREENSAVER_WINDOW=hex(window), HOME=home,
               XDG_CACHE_HOME=os.path.join(home, "cache"), XDG_RUNTIME_DIR=runtime)
    env.pop("QT_QPA_PLATFORM", None)
    env.pop("ZORVEL_RENDERER", None)
    started = time.monotonic()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)
    pending = b""
    seen = {}
    try:
        while time.monotonic() - started < timeout and proc.poll() is None:
            ready, _, _ = select.select([proc.stderr], [], [], 0.5)
            if not ready:
                continue
            chunk = os.read(proc.stderr.fileno(), 4096)
            if not chunk:
                break
            now = (time.monotonic() - started) * 1000
            pending += chunk
            for name, pattern in (("toolkit", TOOLKIT), ("probe", PROBE), ("shown", SHOWN)):
                if name not in seen and pattern.search(pending):
                    seen[name] = now
            m = LINE.search(pending)
            if m:
                probe = PROBE.search(pending)
                run = {"ms": now, "frame": int(m.group(1)),
                       "probe_ms": int(probe.group(2)) if probe else None}
                if "toolkit" in seen and "shown" in seen:
                    run["toolkit_ms"] = seen["toolkit"]
                    run["field_ms"] = seen["shown"] - seen.get("probe", seen["toolkit"])
                    run["first_paint_ms"] = now - seen["shown"]
                return run
    finally:
        stop(proc)
    sys.exit(f"no first frame within {timeout} s; stderr: {pending[-2000:]!r}")


def median_of(runs, key):
    values = [r[key] for r in runs if r.get(key) is not None]
    return statistics.median(values) if values else None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--sizes", default="1280x720,1920x1080,3840x2160")
    ap.add_argument("--rounds", type=int, default=7)
    ap.add_argument("--timeout", type=float, default=30)
    ap.add_argument("--zorvel", required=True)
    ap.add_argument("--bare-image", required=True, help="bench_bareimage")
    args = ap.parse_args()
    programs = {"auto": [args.zorvel, "-root"], "auto_cold": [args.zorvel, "-root"],
                "full_screen": [args.zorvel, "/s"], "bare_image": [args.bare_image]}
    servers = {}
    samples = {}
    with tempfile.TemporaryDirectory(prefix="zorvel-firstframe-") as scratch:
        try:
            for size in args.sizes.split(","):
                width, height = (int(v) for v in size.split("x"))
                xvfb, display = start_xvfb(width, height)
                servers[size] = (xvfb, display, root_window(display))
                samples[size] = {name: [] for name in programs}
            warm = os.path.join(scratch, "warm")
            for round_ in range(args.rounds):
                for size, (_, display, window) in servers.items():
                    for name, cmd in programs.items():
                        home = warm
                        if name == "auto_cold":
                            home = os.path.join(scratch, f"cold-{size}-{round_}")
                        os.makedirs(home, exist_ok=True)
                        samples[size][name].append(
                            first_frame(cmd, display, window, args.timeout, home))
        finally:
            for xvfb, _, _ in servers.values():
                xvfb.terminate()
                xvfb.wait()
    result = {}
    for size, by_program in samples.items():
        result[size] = {}
        for name, runs in by_program.items():
            ms = [r["ms"] for r in runs]
            entry = {"median_ms": statistics.median(ms), "min_ms": min(ms), "max_ms": max(ms)}
            for key in ("probe_ms", "toolkit_ms", "field_ms", "first_paint_ms"):
                value = median_of(runs, key)
                if value is not None:
                    entry[key.replace("_ms", "_median_ms")] = value
            entry["runs"] = runs
            result[size][name] = entry
        bare = result[size]["bare_image"]["median_ms"]
        for name in ("auto", "auto_cold", "full_screen"):
            result[size][f"{name}_over_bare_image"] = result[size][name]["median_ms"] / bare
    json.dump(result, sys.stdout, indent=1)
    print()


if __name__ == "__main__":
    main()
