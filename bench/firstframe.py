#!/usr/bin/env python3
"""Time to the first frame: starts Zorvel.scr as a display mode (`-root`, with
XSCREENSAVER_WINDOW naming the root window of its own Xvfb of each size, as a
daemon's full-screen window would) and takes the wall time from just before the
process is started to the "first frame" line that it prints under ZORVEL_FRAME_LOG
once the first frame computed at the window's size is on the screen. Beside it, the
bare image widget's first paint (--bare-image). Sizes and programs take turns, round
after round, so the machine's other load spreads over all."""
import argparse
import json
import os
import re
import select
import statistics
import subprocess
import sys
import time

from process import start_xvfb, stop

LINE = re.compile(rb"first frame (-?\d+) shown")
PROBE = re.compile(rb"surface (\w+) chosen in (\d+) ms")


def root_window(display):
    out = subprocess.run(["xwininfo", "-root"], env=dict(os.environ, DISPLAY=display),
                         capture_output=True, check=True).stdout
    return int(re.search(rb"Window id: (0x[0-9a-fA-F]+)", out).group(1), 16)


def first_frame(cmd, display, window, timeout):
    env = dict(os.environ, DISPLAY=display, ZORVEL_FRAME_LOG="1",
               XSCREENSAVER_WINDOW=hex(window))
    env.pop("QT_QPA_PLATFORM", None)
    env.pop("ZORVEL_RENDERER", None)
    started = time.monotonic()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)
    pending = b""
    try:
        while time.monotonic() - started < timeout and proc.poll() is None:
            ready, _, _ = select.select([proc.stderr], [], [], 0.5)
            if not ready:
                continue
            chunk = os.read(proc.stderr.fileno(), 4096)
            if not chunk:
                break
            pending += chunk
            m = LINE.search(pending)
            if m:
                probe = PROBE.search(pending)
                return (time.monotonic() - started, int(m.group(1)),
                        int(probe.group(2)) if probe else None)
    finally:
        stop(proc)
    sys.exit(f"no first frame within {timeout} s; stderr: {pending[-2000:]!r}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--sizes", default="1280x720,1920x1080,3840x2160")
    ap.add_argument("--rounds", type=int, default=7)
    ap.add_argument("--timeout", type=float, default=30)
    ap.add_argument("--zorvel", required=True)
    ap.add_argument("--bare-image", required=True, help="bench_bareimage")
    args = ap.parse_args()
    programs = {"auto": [args.zorvel, "-root"], "bare_image": [args.bare_image]}
    servers = {}
    samples = {}
    try:
        for size in args.sizes.split(","):
            width, height = (int(v) for v in size.split("x"))
            xvfb, display = start_xvfb(width, height)
            servers[size] = (xvfb, display, root_window(display))
            samples[size] = {name: [] for name in programs}
        for _ in range(args.rounds):
            for size, (_, display, window) in servers.items():
                for name, cmd in programs.items():
                    seconds, frame, probe = first_frame(cmd, display, window, args.timeout)
                    samples[size][name].append({"ms": seconds * 1000, "frame": frame,
                                                "probe_ms": probe})
    finally:
        for xvfb, _, _ in servers.values():
            xvfb.terminate()
            xvfb.wait()
    result = {}
    for size, by_program in samples.items():
        result[size] = {}
        for name, runs in by_program.items():
            ms = [r["ms"] for r in runs]
            result[size][name] = {"median_ms": statistics.median(ms), "min_ms": min(ms),
                                  "max_ms": max(ms), "runs": runs}
            probes = [r["probe_ms"] for r in runs if r["probe_ms"] is not None]
            if probes:
                result[size][name]["probe_median_ms"] = statistics.median(probes)
        result[size]["auto_over_bare_image"] = (result[size]["auto"]["median_ms"]
                                                / result[size]["bare_image"]["median_ms"])
    json.dump(result, sys.stdout, indent=1)
    print()


if __name__ == "__main__":
    main()
