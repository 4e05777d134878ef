"""kelvane.canny gives the C++ detector's bytes and thresholds, whatever the
frame's size, padding and memory layout, with the platform's bottom-up row
order taken into account."""
import os
import subprocess

import numpy as np
import pytest

import kelvane
from conftest import tool


def scene(height, width, seed):
    """Rectangles and a disc on a lit gradient with noise: real edges, weak ones too."""
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:height, 0:width]
    frame = np.empty((height, width, 3), np.int32)
    frame[...] = (40 + 120 * x // max(width, 1) + 60 * y // max(height, 1))[..., None]
    for _ in range(4):
        top, left = rng.integers(0, height), rng.integers(0, width)
        frame[top:top + height // 3, left:left + width // 3] = rng.integers(0, 256, 3)
    disc = (y - height / 2) ** 2 + (x - width / 3) ** 2 < (min(height, width) / 4) ** 2
    frame[disc] = rng.integers(0, 256, 3)
    frame += rng.integers(-6, 7, frame.shape)
    return np.clip(frame, 0, 255).astype(np.uint8)


def detector_output(frame, threads, tmp_path):
    """The C++ detector on the frame as the filter gets it: bottom-up rows padded to 4 bytes."""
    height, width, _ = frame.shape
    row = (3 * width + 3) & ~3
    memory = np.zeros((height, row), np.uint8)
    memory[:, :3 * width] = frame[::-1].reshape(height, 3 * width)
    src, dst = tmp_path / "in.raw", tmp_path / "out.raw"
    memory.tofile(src)
    printed = subprocess.run([tool("KV_CANNY_DUMP"), str(width), str(height), str(row), str(threads),
                              str(src), str(dst)], check=True, capture_output=True, text=True).stdout
    high, low = map(int, printed.split())
    out = np.fromfile(dst, np.uint8).reshape(height, row)[:, :3 * width].reshape(height, width, 3)
    return out[::-1], high, low


def layouts(frame):
    """The same picture held in memory in different ways."""
    height, width, _ = frame.shape
    padded = np.zeros((height, width + 3, 3), np.uint8)
    padded[:, :width] = frame
    bgra = np.zeros((height, width, 4), np.uint8)
    bgra[..., :3] = frame
    bottom_up = np.ascontiguousarray(frame[::-1])[::-1]
    return {
        "packed": frame,
        "padded rows": padded[:, :width],
        "bottom-up rows": bottom_up,
        "four bytes a pixel": bgra[..., :3],
        "column-major": np.asfortranarray(frame),
    }


@pytest.mark.parametrize("height,width", [(5, 5), (7, 13), (30, 33), (120, 160), (97, 130), (66, 70)])
@pytest.mark.parametrize("threads", [1, 2])
def test_equals_the_detector(height, width, threads, tmp_path):
    frame = scene(height, width, seed=height * 1000 + width)
    expected, high, low = detector_output(frame, threads, tmp_path)
    for name, held in layouts(frame).items():
        assert np.array_equal(held, frame)
        edges, got_high, got_low = kelvane.canny(held, threads=threads)
        assert edges.shape == frame.shape and edges.dtype == np.uint8, name
        assert (got_high, got_low) == (high, low), name
        assert np.array_equal(edges, expected), name


def test_orientation_matters():
    """Thinning and tracing follow the scan order: the flipped picture gives
    other edges, so equality above checks the row order too."""
    frame = scene(120, 160, seed=7)
    edges, _, _ = kelvane.canny(frame)
    flipped_edges, _, _ = kelvane.canny(np.ascontiguousarray(frame[::-1]))
    assert not np.array_equal(edges, flipped_edges[::-1])
    assert edges.any()


@pytest.mark.parametrize("frame,threads,message", [
    (np.zeros((10, 10), np.uint8), 2, "shape"),
    (np.zeros((10, 10, 4), np.uint8), 2, "shape"),
    (np.zeros((10, 10, 3), np.float32), 2, "uint8"),
    (np.zeros((10, 10, 3), np.uint16), 2, "uint8"),
    (np.zeros((0, 10, 3), np.uint8), 2, "at least one pixel"),
    (np.zeros((10, 10, 3), np.uint8), 3, "threads"),
])
def test_refuses_other_frames(frame, threads, message):
    with pytest.raises(ValueError, match=message):
        kelvane.canny(frame, threads=threads)
