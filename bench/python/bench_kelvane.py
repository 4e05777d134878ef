"""Costs of the Python module next to the C++ it wraps, in one run.

    PYTHONPATH=BUILD/python /usr/bin/python3 bench/python/bench_kelvane.py BUILD

1. kelvane.canny on a 1920x1080 frame against the detector called from C++
   (canny_cost: clearing the output and detect, as the filter pays), median
   of many runs each, threads 1 and 2; the frame once packed top-down (the
   usual numpy layout, copied flipped for the detector) and once bottom-up
   in memory (read in place).
2. Frames per second of a 1080p clip through the Ridgemark filter:
   graphrun against a Python loop over kelvane.Graph.
Use a Release build (-DCMAKE_BUILD_TYPE=Release -DKV_BENCH=ON).
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np


def scene(height, width):
    rng = np.random.default_rng(1)
    y, x = np.mgrid[0:height, 0:width]
    frame = np.empty((height, width, 3), np.int32)
    frame[...] = (40 + 120 * x // width + 60 * y // height)[..., None]
    for _ in range(12):
        top, left = rng.integers(0, height), rng.integers(0, width)
        frame[top:top + height // 6, left:left + width // 6] = rng.integers(0, 256, 3)
    frame += rng.integers(-4, 5, frame.shape)
    return np.clip(frame, 0, 255).astype(np.uint8)


def median_ms(call, runs):
    for _ in range(3):
        call()
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        call()
        times.append((time.perf_counter() - start) * 1e3)
    return statistics.median(times)


def bench_canny(build, scratch, runs):
    import kelvane

    frame = scene(1080, 1920)
    bottom_up = np.ascontiguousarray(frame[::-1])
    raw = os.path.join(scratch, "frame.raw")
    bottom_up.tofile(raw)
    for threads in (1, 2):
        cpp = float(subprocess.run([os.path.join(build, "bin", "canny_cost"), "1920", "1080", str(threads),
                                    str(runs), raw], check=True, capture_output=True, text=True).stdout)
        top_down = median_ms(lambda: kelvane.canny(frame, threads=threads), runs)
        in_place = median_ms(lambda: kelvane.canny(bottom_up[::-1], threads=threads), runs)
        print("canny 1920x1080, %d thread(s): C++ %.3f ms | Python, bottom-up rows %.3f ms (%+.1f%%)"
              " | Python, top-down rows %.3f ms (%+.1f%%)"
              % (threads, cpp, in_place, 100 * (in_place / cpp - 1), top_down, 100 * (top_down / cpp - 1)))


def bench_graph(build, scratch, frames):
    import kelvane

    clip = os.path.join(scratch, "hd.avi")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25",
                    "-frames:v", str(frames), "-fps_mode", "passthrough", "-c:v", "mpeg4", "-q:v", "4", clip],
                   check=True)
    for attempt in range(2):
        printed = subprocess.run([os.path.join(build, "bin", "graphrun"), "--quiet", "--filter", "Ridgemark Filter",
                                  clip], check=True, capture_output=True, text=True).stdout
        values = dict(line.split(": ") for line in printed.strip().splitlines())
        graphrun_fps = int(values["frames"]) / float(values["seconds"])
        start = time.perf_counter()
        count = 0
        with kelvane.Graph(clip, filters=["Ridgemark Filter"]) as graph:
            for _seconds, _frame in graph:
                count += 1
        python_fps = count / (time.perf_counter() - start)
        print("1080p clip through Ridgemark, run %d: graphrun %.1f frames/s, kelvane.Graph %.1f frames/s (%.1f%%)"
              % (attempt + 1, graphrun_fps, python_fps, 100 * python_fps / graphrun_fps))


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-bench")
    scratch = tempfile.mkdtemp(prefix="kvbench-")
    os.environ.setdefault("KELVANE_REGISTRY", os.path.join(scratch, "registry.db"))
    subprocess.run([os.path.join(build, "bin", "regsvr32"), "/s", os.path.join(build, "lib", "Ridgemark.ax")],
                   check=True)
    bench_canny(build, scratch, runs=60)
    bench_graph(build, scratch, frames=150)


if __name__ == "__main__":
    main()
