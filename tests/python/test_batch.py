"""kelvane.batch on a LocalCluster of two workers on loopback: every clip
completes with its frames and table, a broken clip is reported without
stopping the others, and a worker killed mid-run loses nothing."""
import csv
import os
import signal
import subprocess
import sys
import time

import numpy as np
import pytest

import kelvane
from kelvane import batch
from conftest import RIDGEMARK, make_clip

FRAMES = [12, 20, 15, 25, 18, 30]


@pytest.fixture(scope="module")
def clips(scratch):
    patterns = ["testsrc", "smptebars", "rgbtestsrc", "testsrc2", "mandelbrot", "testsrc"]
    return [make_clip(os.path.join(scratch, "batch%d.avi" % i), frames=n, pattern=p)
            for i, (n, p) in enumerate(zip(FRAMES, patterns))]


def read_table(folder):
    with open(os.path.join(folder, "frames.csv")) as table:
        return list(csv.DictReader(table))


def check_outputs(clips, out):
    for clip, folder, frames in zip(clips, batch.output_folders(clips, out), FRAMES):
        rows = read_table(folder)
        assert [int(r["frame"]) for r in rows] == list(range(1, frames + 1)), clip
        assert all(0 < int(r["low"]) < int(r["high"]) for r in rows)
        assert os.path.exists(os.path.join(folder, "frame000001.png"))
    # The first clip's table holds the detector's own thresholds.
    with kelvane.Graph(clips[0], max_frames=1) as graph:
        _, first = next(graph)
    _, high, low = kelvane.canny(first)
    row = read_table(batch.output_folders(clips, out)[0])[0]
    assert (int(row["high"]), int(row["low"])) == (high, low)


def test_command_line_batch_reports_a_broken_clip_and_plots(clips, scratch, tmp_path):
    broken = os.path.join(scratch, "broken.avi")
    with open(broken, "wb") as f:
        f.write(b"\0" * 4096)
    out = tmp_path / "out"
    finished = subprocess.run(
        [sys.executable, "-m", "kelvane.batch", "--filter", RIDGEMARK, "--out", str(out),
         "--frames", "1,5", "--plot"] + clips + [broken],
        capture_output=True, text=True, timeout=300)
    assert finished.returncode == 1, finished.stderr
    assert "failed: %s: GraphError" % broken in finished.stderr
    check_outputs(clips, str(out))
    assert os.path.exists(out / "batch0" / "frame000005.png")
    assert not os.path.exists(out / "batch0" / "frame000002.png")
    with open(out / "thresholds.png", "rb") as png:
        assert png.read(8) == b"\x89PNG\r\n\x1a\n"


def test_a_killed_worker_loses_nothing(clips, tmp_path):
    from dask.distributed import Client, LocalCluster

    out = str(tmp_path / "out")
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address=None) as cluster, Client(cluster) as client:
        futures = batch.submit(client, clips, [RIDGEMARK], out, frames={1})
        victim = None
        deadline = time.monotonic() + 60
        while victim is None and time.monotonic() < deadline:
            busy = [w for w, keys in client.processing().items() if keys]
            if busy:
                victim = busy[0]
            else:
                time.sleep(0.01)
        assert victim, "no worker took a clip"
        pid = client.run(os.getpid, workers=[victim])[victim]
        os.kill(pid, signal.SIGKILL)
        results, failures = batch.collect(futures, clips)
    assert failures == []
    assert [len(r["rows"]) for r in results] == FRAMES
    check_outputs(clips, out)
