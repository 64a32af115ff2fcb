#!/usr/bin/env python3
"""Ratios from one scripts/bench.sh run: frame against the memory floor (the fastest
copy of the same bytes), the height field, the upload, the CPU's own work per tick
(frames + uploads) for one and two screens, the whole process against the bare
widget, and the time to the first frame."""
import glob
import json
import os
import sys

out = sys.argv[1]
with open(os.path.join(out, "frame.json")) as f:
    runs = json.load(f)["benchmarks"]
median = {}
for b in runs:
    if b.get("aggregate_name") == "median":
        median[b["run_name"]] = b

def ms(b):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
    return b["real_time"] * scale

print("One frame (median of 3), data from DRAM; floor: the fastest copy of the same bytes")
print(f"{'size':>10} {'threads':>7} {'frame ms':>9} {'ns/px':>6} {'floor ms':>9} {'ns/px':>6} {'ratio':>6}")
for size in ("1920/1080", "3840/2160"):
    w, h = (int(v) for v in size.split("/"))
    for threads in ("1", "0"):
        frame = median.get(f"BM_RenderImage/{size}/{threads}/real_time")
        floor = median.get(f"BM_MemoryFloor/{size}/{threads}/real_time")
        if not frame or not floor:
            continue
        fm, lm = ms(frame), ms(floor)
        print(f"{w}x{h:<5} {int(frame['threads']):>7} {fm:9.2f} {fm * 1e6 / (w * h):6.2f}"
              f" {lm:9.2f} {lm * 1e6 / (w * h):6.2f} {fm / lm:6.2f}")
print("\nHeight field of a start or resize (median of 3)")
print(f"{'size':>10} {'threads':>7} {'field ms':>9} {'ns/px':>6}")
for size in ("1920/1080", "3840/2160"):
    for threads in ("1", "0"):
        field = median.get(f"BM_HeightField/{size}/{threads}/real_time")
        if field:
            w, h = (int(v) for v in size.split("/"))
            print(f"{w}x{h:<5} {int(field['threads']):>7} {ms(field):9.1f}"
                  f" {ms(field) * 1e6 / (w * h):6.1f}")
print("\nUpload of one frame (median of 3), glTexSubImage2D + glFinish")
for size in ("1920/1080", "3840/2160"):
    up = median.get(f"BM_Upload/{size}/real_time")
    if up:
        print(f"{size.replace('/', 'x'):>10} {ms(up):6.2f} ms  {up.get('label', '')}")
print("\nOwn work per tick: each window's frame (machine's threads) + its upload, median of 3")
print(f"{'size':>10} {'threads':>7} {'1 screen ms':>11} {'2 screens ms':>12}")
for size in ("1920/1080", "3840/2160"):
    one = median.get(f"BM_FrameAndUpload/{size}/1/real_time")
    two = median.get(f"BM_FrameAndUpload/{size}/2/real_time")
    if one and two:
        print(f"{size.replace('/', 'x'):>10} {int(one['threads']):>7} {ms(one):11.2f} {ms(two):12.2f}")
print("\nWhole process, CPU per frame (utime + stime), Zorvel.scr /s against the bare widget")
print(f"{'screen':>10} {'zorvel ms':>9} {'bare ms':>8} {'ratio':>6} {'zorvel fps':>10} {'bare fps':>8}"
      f" {'X server ms (z/b)':>18}")
for path in sorted(glob.glob(os.path.join(out, "process-*.json"))):
    with open(path) as f:
        p = json.load(f)
    z, b = p["zorvel"], p["bare"]
    print(f"{p['size']:>10} {z['cpu_ms_per_frame']:9.2f} {b['cpu_ms_per_frame']:8.2f}"
          f" {p['cpu_ratio']:6.3f} {z['fps']:10.2f} {b['fps']:8.2f}"
          f" {z['xserver_cpu_ms_per_frame']:8.2f}/{b['xserver_cpu_ms_per_frame']:.2f}")
first = os.path.join(out, "firstframe.json")
if os.path.exists(first):
    with open(first) as f:
        ff = json.load(f)
    print("\nProcess start to the first frame on screen, display mode (-root)")
    print(f"{'screen':>10} {'median ms':>9} {'min ms':>7} {'max ms':>7} {'runs':>5}")
    for size, r in ff.items():
        print(f"{size:>10} {r['median_ms']:9.0f} {r['min_ms']:7.0f} {r['max_ms']:7.0f}"
              f" {len(r['runs']):>5}")
