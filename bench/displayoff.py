#!/usr/bin/env python3
"""CPU while the display is off, on Windows: runs the Windows program's in-process
check (zorvel_displaypowercheck.exe, built beside Zorvel.scr by scripts/windows.sh)
under Wine, in a prefix of its own on its own Xvfb, full screen on each surface. It
draws for 8 s with the display on, is then told what Windows sends when the display
goes off, and rests for 8 s; the program's own CPU time (GetProcessTimes) per second of
each span. Wine's own server is not counted."""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

from process import start_xvfb

LINE = re.compile(rb"cpu ms per s: on ([\d.]+) off ([\d.]+)")


def wine_tool(name):
    return shutil.which(name) or os.path.join("/usr/lib/wine", name)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--size", default="1920x1080")
    ap.add_argument("--checker", required=True, help="zorvel_displaypowercheck.exe")
    args = ap.parse_args()
    width, height = (int(v) for v in args.size.split("x"))
    xvfb, display = start_xvfb(width, height)
    result = {"size": args.size}
    try:
        with tempfile.TemporaryDirectory(prefix="zorvel-displayoff-") as scratch:
            env = dict(os.environ, DISPLAY=display, WINEPREFIX=os.path.join(scratch, "prefix"),
                       WINEARCH="win64", WINEDEBUG="-all", TMPDIR=scratch, HOME=scratch,
                       XDG_CACHE_HOME=os.path.join(scratch, "cache"),
                       WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=")
            env.pop("QT_QPA_PLATFORM", None)
            subprocess.run([wine_tool("wine64"), "wineboot", "--init"], env=env, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
            try:
                for surface in ("raster", "gl"):
                    out = subprocess.run([wine_tool("wine64"), args.checker, surface, "fullscreen", "measure"],
                                         env=env, capture_output=True, timeout=300).stdout
                    m = LINE.search(out)
                    if not m:
                        sys.exit(f"{surface}: no measurement: {out[-500:]!r}")
                    on, off = float(m.group(1)), float(m.group(2))
                    result[surface] = {"cpu_ms_per_s_on": on, "cpu_ms_per_s_off": off,
                                       "off_over_on": off / on}
            finally:
                subprocess.run([wine_tool("wineserver"), "-k"], env=env)
                subprocess.run([wine_tool("wineserver"), "-w"], env=env)
    finally:
        xvfb.terminate()
        xvfb.wait()
    json.dump(result, sys.stdout, indent=1)
    print()


if __name__ == "__main__":
    main()
