#!/usr/bin/env python3
"""Whole-process cost of a frame: runs each program full screen on one Xvfb of the
given size, in turn, and reads the frame log it prints under ZORVEL_FRAME_LOG, taking
the program's and the X server's CPU time (utime + stime from /proc) between the first
log line after the warm-up and the last one of the measured span. The programs, side
by side in one run: Zorvel.scr /s choosing its surface itself (auto), Zorvel.scr /s
with ZORVEL_RENDERER=gl, the bare GL widget and the bare image widget."""
import argparse
import json
import os
import re
import select
import signal
import subprocess
import sys
import tempfile
import time

HZ = os.sysconf("SC_CLK_TCK")
LINE = re.compile(rb"frame (-?\d+) paints (\d+)")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat", "rb") as f:
        fields = f.read().rsplit(b")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / HZ


def stop(proc):
    """Ends a program that is still running: politely first, then for sure."""
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def start_xvfb(width, height):
    rfd, wfd = os.pipe()
    xvfb = subprocess.Popen(
        # -noreset: by default the server resets when its last client goes, and a
        # program that connects during the reset (longer the larger the screen) is
        # refused or finds its window gone.
        ["Xvfb", "-displayfd", str(wfd), "-screen", "0", f"{width}x{height}x24",
         "-dpi", "96", "-nolisten", "tcp", "-noreset"],
        pass_fds=(wfd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(wfd)
    # The number may come in pieces; the newline ends it. Closing the pipe earlier
    # would kill the server with SIGPIPE on its next write.
    display = b""
    while not display.endswith(b"\n"):
        ready, _, _ = select.select([rfd], [], [], 20)
        chunk = os.read(rfd, 64) if ready else b""
        if not chunk:
            xvfb.kill()
            sys.exit("Xvfb did not start")
        display += chunk
    os.close(rfd)
    return xvfb, ":" + display.decode().strip()


def measure(cmd, extra, display, xvfb_pid, warmup, seconds):
    # A home of its own: what the programs keep (Zorvel's surface answer, shader
    # caches) stays out of the real one.
    with tempfile.TemporaryDirectory() as home:
        os.mkdir(os.path.join(home, "runtime"), 0o700)
        return measure_in(home, cmd, extra, display, xvfb_pid, warmup, seconds)


def measure_in(home, cmd, extra, display, xvfb_pid, warmup, seconds):
    env = dict(os.environ, DISPLAY=display, ZORVEL_FRAME_LOG="1", HOME=home,
               XDG_CACHE_HOME=os.path.join(home, "cache"),
               XDG_RUNTIME_DIR=os.path.join(home, "runtime"))
    env.pop("QT_QPA_PLATFORM", None)
    env.pop("ZORVEL_RENDERER", None)
    env.update(extra)
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    started = time.monotonic()
    # The GL widget at 4K on llvmpipe logs a line every several seconds.
    deadline = started + warmup + seconds + 120
    first = last = None
    pending = b""
    try:
        while time.monotonic() < deadline and proc.poll() is None:
            ready, _, _ = select.select([proc.stderr], [], [], 1.0)
            if not ready:
                continue
            chunk = os.read(proc.stderr.fileno(), 4096)
            if not chunk:
                break
            pending += chunk
            *lines, pending = pending.split(b"\n")
            for line in lines:
                m = LINE.match(line)
                if not m:
                    continue
                now = time.monotonic()
                sample = (now, int(m.group(1)), int(m.group(2)), cpu_seconds(proc.pid),
                          cpu_seconds(xvfb_pid))
                if first is None and now - started >= warmup:
                    first = sample
                elif first is not None:
                    last = sample
            if last is not None and last[0] - first[0] >= seconds:
                break
    finally:
        stop(proc)
    if first is None or last is None:
        sys.exit(f"{cmd[0]}: no frame log within the time given")
    frames = last[1] - first[1]
    span = last[0] - first[0]
    return {
        "seconds": span,
        "frames": frames,
        "fps": frames / span,
        "paints_per_s": (last[2] - first[2]) / span,
        "cpu_ms_per_frame": (last[3] - first[3]) * 1000 / frames,
        "xserver_cpu_ms_per_frame": (last[4] - first[4]) * 1000 / frames,
    }


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--size", default="1920x1080")
    ap.add_argument("--warmup", type=float, default=3)
    ap.add_argument("--seconds", type=float, default=12)
    ap.add_argument("--rounds", type=int, default=2)
    ap.add_argument("--zorvel", required=True)
    ap.add_argument("--bare", required=True, help="bench_barewidget, the bare GL widget")
    ap.add_argument("--bare-image", required=True, help="bench_bareimage, the bare image widget")
    args = ap.parse_args()
    width, height = (int(v) for v in args.size.split("x"))
    xvfb, display = start_xvfb(width, height)
    programs = {"auto": ([args.zorvel, "/s"], {}),
                "gl": ([args.zorvel, "/s"], {"ZORVEL_RENDERER": "gl"}),
                "bare_gl": ([args.bare], {}),
                "bare_image": ([args.bare_image], {})}
    runs = {name: [] for name in programs}
    try:
        # Alternating rounds spread the machine's other load over all programs.
        for _ in range(args.rounds):
            for name, (cmd, extra) in programs.items():
                runs[name].append(measure(cmd, extra, display, xvfb.pid, args.warmup,
                                          args.seconds))
    finally:
        xvfb.terminate()
        xvfb.wait()
    result = {"size": args.size}
    for name, samples in runs.items():
        frames = sum(s["frames"] for s in samples)
        span = sum(s["seconds"] for s in samples)
        result[name] = {
            "fps": frames / span,
            "paints_per_s": sum(s["paints_per_s"] * s["seconds"] for s in samples) / span,
            "cpu_ms_per_frame": sum(s["cpu_ms_per_frame"] * s["frames"] for s in samples) / frames,
            "xserver_cpu_ms_per_frame":
                sum(s["xserver_cpu_ms_per_frame"] * s["frames"] for s in samples) / frames,
            "runs": samples,
        }
    def whole(name):
        return result[name]["cpu_ms_per_frame"] + result[name]["xserver_cpu_ms_per_frame"]
    # Process + X server per frame, auto against the GL widget's path and the bare image.
    result["auto_over_gl"] = whole("auto") / whole("gl")
    result["auto_over_bare_image"] = whole("auto") / whole("bare_image")
    json.dump(result, sys.stdout, indent=1)
    print()


if __name__ == "__main__":
    main()
