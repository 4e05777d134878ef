"""kelvane.Graph: the frames of a chain equal graphrun's, the Ridgemark
filter's output equals kelvane.canny on the decoded frames, and leaving a
loop in any way tears the graph down."""
import os
import subprocess

import numpy as np
import pytest
from PIL import Image

import kelvane
from conftest import RIDGEMARK, make_clip, tool


def thread_count():
    return len(os.listdir("/proc/self/task"))


def graphrun_frames(clip, tmp_path, filters):
    out = tmp_path / "png"
    command = [tool("KV_GRAPHRUN"), "--quiet", "--png", str(out), "--frames", "all"]
    for name in filters:
        command += ["--filter", name]
    subprocess.run(command + [clip], check=True, capture_output=True)
    return [np.asarray(Image.open(out / name).convert("RGB")) for name in sorted(os.listdir(out))]


@pytest.mark.parametrize("filters", [[], [RIDGEMARK]])
def test_frames_equal_graphruns(clip, tmp_path, filters):
    expected = graphrun_frames(clip, tmp_path, filters)
    with kelvane.Graph(clip, filters=filters) as graph:
        got = list(graph)
    assert len(got) == len(expected) == 10
    for (seconds, frame), png in zip(got, expected):
        assert frame.shape == (120, 160, 3) and frame.flags.c_contiguous
        assert np.array_equal(frame[..., ::-1], png)
    assert [round(t, 3) for t, _ in got] == [round(i * 0.04, 3) for i in range(10)]


def test_ridgemark_equals_canny_below_its_caption(clip):
    with kelvane.Graph(clip) as graph:
        decoded = [frame for _, frame in graph]
    with kelvane.Graph(clip, filters=[RIDGEMARK]) as graph:
        filtered = [frame for _, frame in graph]
    caption_rows = 40  # the caption is drawn from y = 10 at the top
    for source, output in zip(decoded, filtered):
        edges, high, low = kelvane.canny(source)
        assert 0 < low < high
        assert np.array_equal(edges[caption_rows:], output[caption_rows:])
        assert edges[caption_rows:].any()


def test_leaving_early_or_raising_tears_down(clip):
    with kelvane.Graph(clip, filters=[RIDGEMARK]) as graph:  # modules loaded, pools warm
        next(graph)
    baseline = thread_count()

    graph = kelvane.Graph(clip, filters=[RIDGEMARK])
    for _ in graph:
        break
    graph.close()
    assert graph.closed and thread_count() == baseline
    assert list(graph) == []  # a closed graph yields nothing

    with pytest.raises(KeyError):
        with kelvane.Graph(clip, filters=[RIDGEMARK]) as graph:
            for _ in graph:
                raise KeyError("inside the loop")
    assert graph.closed and thread_count() == baseline

    def first_two():
        for number, (_, frame) in enumerate(kelvane.Graph(clip, filters=[RIDGEMARK])):
            if number == 1:
                return frame
    assert first_two().shape == (120, 160, 3)
    assert thread_count() == baseline  # dropped without close(): torn down all the same


def test_max_frames_and_camera(tmp_path):
    vcam = tool("KV_VCAM")
    subprocess.run([vcam, "add", "Py Cam", "--pattern"], check=True, capture_output=True)
    try:
        names = [d.name for d in kelvane.devices()]
        assert "Py Cam" in names
        with kelvane.Graph(camera="Py Cam", filters=[RIDGEMARK], max_frames=3) as graph:
            frames = list(graph)
        assert len(frames) == 3 and graph.frames == 3
        times = [t for t, _ in frames]
        assert times == sorted(times)
    finally:
        subprocess.run([vcam, "remove", "Py Cam"], check=True, capture_output=True)


def test_filters_lists_registered_and_builtin_ones():
    by_name = {f.name: f for f in kelvane.filters()}
    assert by_name[RIDGEMARK].category == "DirectShow Filters"
    assert by_name[RIDGEMARK].clsid.startswith("{") and isinstance(by_name[RIDGEMARK].merit, int)
    assert "Sample Grabber" in by_name
    assert all(f.category == "DirectShow Filters" for f in kelvane.filters("DirectShow Filters"))


def test_errors_carry_status_and_text(clip, scratch):
    cases = [
        (lambda: kelvane.Graph(os.path.join(scratch, "missing.avi")), 0x80040216, "no such file"),
        (lambda: kelvane.Graph(clip, filters=["No Such Filter"]), 0x80040216, "unknown filter"),
        (lambda: kelvane.Graph(camera="No Such Cam"), 0x80040216, "no capture device"),
    ]
    for make, status, words in cases:
        with pytest.raises(kelvane.GraphError) as caught:
            make()
        assert caught.value.status == status
        assert caught.value.text == "An object or name was not found."
        assert words in str(caught.value) and caught.value.text in str(caught.value)

    text_file = os.path.join(scratch, "notes.avi")
    with open(text_file, "w") as f:
        f.write("not a video\n" * 100)
    with pytest.raises(kelvane.GraphError) as caught:
        kelvane.Graph(text_file)
    assert caught.value.status >= 0x80000000 and caught.value.text

    with pytest.raises(ValueError, match="exactly one"):
        kelvane.Graph()
    with pytest.raises(ValueError, match="exactly one"):
        kelvane.Graph(clip, camera="Py Cam")
