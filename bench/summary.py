#!/usr/bin/env python3
"""Ratios from one scripts/bench.sh run: frame against the memory floor (the fastest
copy of the same bytes), the height field, the upload, the CPU's own work per tick
(frames + uploads) for one and two screens, the whole process against the bare
widget, the time to the first frame, and the Windows program's CPU while the display
is off."""
import glob
import json
import os
import sys

out = sys.argv[1]
with open(os.path.join(out, "frame.json")) as f:
    frame_json = json.load(f)
runs = frame_json["benchmarks"]
median = {}
for b in runs:
    if b.get("aggregate_name") == "median":
        median[b["run_name"]] = b

def ms(b):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
    return b["real_time"] * scale

def fastest_floor(size, threads):
    """The floor of this size and thread count: the fastest copy over the instruction sets."""
    floors = [median[k] for k in median
              if k.startswith(f"BM_MemoryFloor/{size}/{threads}/")]
    return min(floors, key=ms) if floors else None

print("One frame (median of 3), data from DRAM, row renderer"
      f" {frame_json['context'].get('row_path', '?')};"
      " floor: the fastest copy of the same bytes over the instruction sets")
print(f"{'size':>10} {'threads':>7} {'frame ms':>9} {'ns/px':>6} {'floor ms':>9} {'ns/px':>6} {'ratio':>6}"
      " floor set")
for size in ("1920/1080", "3840/2160"):
    w, h = (int(v) for v in size.split("/"))
    for threads in ("1", "0"):
        frame = median.get(f"BM_RenderImage/{size}/{threads}/real_time")
        floor = fastest_floor(size, threads)
        if not frame or not floor:
            continue
        fm, lm = ms(frame), ms(floor)
        print(f"{w}x{h:<5} {int(frame['threads']):>7} {fm:9.2f} {fm * 1e6 / (w * h):6.2f}"
              f" {lm:9.2f} {lm * 1e6 / (w * h):6.2f} {fm / lm:6.2f} {floor.get('label', '')}")
        paths = [b for k, b in sorted(median.items())
                 if k.startswith(f"BM_RenderPath/{size}/{threads}/")]
        if paths:
            print(f"{'':>18}each path / floor: "
                  + ", ".join(f"{b.get('label', '')} {ms(b) / lm:.2f}" for b in paths))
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
print("\nWhole process, CPU per frame (utime + stime) of the program and of the X server, Zorvel.scr /s"
      " choosing its surface (auto) and with ZORVEL_RENDERER=gl, beside the bare GL and image widgets")
print(f"{'screen':>10} {'program':>10} {'own ms':>7} {'X ms':>6} {'fps':>6}")
for path in sorted(glob.glob(os.path.join(out, "process-*.json"))):
    with open(path) as f:
        p = json.load(f)
    for name in ("auto", "gl", "bare_gl", "bare_image"):
        r = p[name]
        print(f"{p['size']:>10} {name:>10} {r['cpu_ms_per_frame']:7.2f}"
              f" {r['xserver_cpu_ms_per_frame']:6.2f} {r['fps']:6.2f}")
    print(f"{'':>10} auto / gl {p['auto_over_gl']:.3f}, auto / bare image {p['auto_over_bare_image']:.3f}"
          " (program + X server)")
first = os.path.join(out, "firstframe.json")
if os.path.exists(first):
    with open(first) as f:
        ff = json.load(f)
    print("\nProcess start to the first frame on screen, display mode (-root), beside the bare"
          " image widget's first paint")
    print("(cold: an empty cache folder, the first start on a display; the breakdown is"
          " the warm start's)")
    print(f"{'screen':>10} {'auto ms':>8} {'cold ms':>8} {'bare ms':>8} {'ratio':>6} {'cold':>6}"
          f" {'toolkit':>8} {'probe':>6} {'field':>6} {'paint':>6}")
    for size, r in ff.items():
        a, c, b = r["auto"], r["auto_cold"], r["bare_image"]
        print(f"{size:>10} {a['median_ms']:8.0f} {c['median_ms']:8.0f} {b['median_ms']:8.0f}"
              f" {r['auto_over_bare_image']:6.2f} {r['auto_cold_over_bare_image']:6.2f}"
              f" {a.get('toolkit_median_ms', 0):8.0f} {a.get('probe_median_ms', 0):6.0f}"
              f" {a.get('field_median_ms', 0):6.0f} {a.get('first_paint_median_ms', 0):6.0f}")
off = os.path.join(out, "displayoff.json")
if os.path.exists(off):
    with open(off) as f:
        d = json.load(f)
    print(f"\nWindows, under Wine, full screen at {d['size']}: the program's CPU ms per second")
    for surface in ("raster", "gl"):
        r = d[surface]
        print(f"{surface:>10} display on {r['cpu_ms_per_s_on']:8.2f}  off {r['cpu_ms_per_s_off']:6.2f}"
              f"  off / on {r['off_over_on']:.3f}")
