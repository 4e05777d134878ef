"""Costs of the Python module next to the C++ it wraps, in one run.

    PYTHONPATH=BUILD/python /usr/bin/python3 bench/python/bench_kelvane.py BUILD

1. kelvane.canny on a 1920x1080 frame against the detector called from C++
   on the same rows (canny_cost: clearing the output and detect, as the
   filter pays), threads 1 and 2; the frame once packed top-down (the usual
   numpy layout) and once bottom-up in memory. Each round times a block of
   calls of each, one after the other; the figure is the median over rounds
   of each round's ratio, so a machine that drifts between rounds moves
   both sides of a ratio alike.
2. Frames per second of a 1080p clip through the Ridgemark filter:
   graphrun against a Python loop over kelvane.Graph, alternating, the
   median over rounds of each round's ratio.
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


def bench_canny(build, scratch, rounds, runs):
    import kelvane

    frame = scene(1080, 1920)
    bottom_up = np.ascontiguousarray(frame[::-1])
    files = {"bottom-up": os.path.join(scratch, "bottom-up.raw"), "top-down": os.path.join(scratch, "top-down.raw")}
    bottom_up.tofile(files["bottom-up"])
    frame.tofile(files["top-down"])
    python_calls = {"bottom-up": lambda threads: kelvane.canny(bottom_up[::-1], threads=threads),
                    "top-down": lambda threads: kelvane.canny(frame, threads=threads)}
    median = statistics.median
    for threads in (1, 2):
        for layout in ("top-down", "bottom-up"):
            cpp, python = [], []
            for _ in range(rounds):
                command = [os.path.join(build, "bin", "canny_cost"), "1920", "1080", str(threads), str(runs),
                           files[layout]] + (["top-down"] if layout == "top-down" else [])
                cpp.append(float(subprocess.run(command, check=True, capture_output=True, text=True).stdout))
                python.append(median_ms(lambda: python_calls[layout](threads), runs))
            print("canny 1920x1080, %d thread(s), %s rows, %d rounds: C++ %.3f ms, Python %.3f ms (%+.1f%%)"
                  % (threads, layout, rounds, median(cpp), median(python),
                     100 * (median([p / c for p, c in zip(python, cpp)]) - 1)))


def bench_graph(build, scratch, rounds, frames):
    import kelvane

    clip = os.path.join(scratch, "hd.avi")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25",
                    "-frames:v", str(frames), "-fps_mode", "passthrough", "-c:v", "mpeg4", "-q:v", "4", clip],
                   check=True)
    native, python = [], []
    for _ in range(rounds):
        printed = subprocess.run([os.path.join(build, "bin", "graphrun"), "--quiet", "--filter", "Ridgemark Filter",
                                  clip], check=True, capture_output=True, text=True).stdout
        values = dict(line.split(": ") for line in printed.strip().splitlines())
        native.append(int(values["frames"]) / float(values["seconds"]))
        start = time.perf_counter()
        count = 0
        with kelvane.Graph(clip, filters=["Ridgemark Filter"]) as graph:
            for _seconds, _frame in graph:
                count += 1
        python.append(count / (time.perf_counter() - start))
    median = statistics.median
    print("1080p clip through Ridgemark, %d rounds: graphrun %.1f frames/s, kelvane.Graph %.1f frames/s (%.1f%%)"
          % (rounds, median(native), median(python), 100 * median([p / n for p, n in zip(python, native)])))


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-bench")
    scratch = tempfile.mkdtemp(prefix="kvbench-")
    os.environ.setdefault("KELVANE_REGISTRY", os.path.join(scratch, "registry.db"))
    subprocess.run([os.path.join(build, "bin", "regsvr32"), "/s", os.path.join(build, "lib", "Ridgemark.ax")],
                   check=True)
    bench_canny(build, scratch, rounds=7, runs=30)
    bench_graph(build, scratch, rounds=5, frames=150)


if __name__ == "__main__":
    main()
