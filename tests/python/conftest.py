"""Shared set-up: a private registry with the Ridgemark filter registered,
and clips made with the ffmpeg tool."""
import os
import subprocess
import tempfile

import pytest

# Before anything of the platform runs: this session's own registry.
_SCRATCH = tempfile.mkdtemp(prefix="kvpytest-")
os.environ["KELVANE_REGISTRY"] = os.path.join(_SCRATCH, "registry.db")

RIDGEMARK = "Ridgemark Filter"


def tool(name):
    path = os.environ.get(name, "")
    if not path or not os.path.exists(path):
        pytest.skip("%s is not set to a built program" % name)
    return path


@pytest.fixture(scope="session", autouse=True)
def registered_ridgemark():
    regsvr32 = os.environ.get("KV_REGSVR32")
    module = os.environ.get("KV_RIDGEMARK_MODULE")
    if regsvr32 and module:
        subprocess.run([regsvr32, "/s", module], check=True)


def make_clip(path, frames=10, size="160x120", pattern="testsrc"):
    """An MPEG-4 AVI of a moving test pattern, 25 frames per second."""
    ffmpeg = os.environ.get("KV_FFMPEG", "")
    if not ffmpeg:
        pytest.skip("the ffmpeg tool is not available")
    if not os.path.exists(path):
        subprocess.run(
            [ffmpeg, "-v", "error", "-y", "-f", "lavfi", "-i", "%s=size=%s:rate=25" % (pattern, size),
             "-frames:v", str(frames), "-fps_mode", "passthrough", "-c:v", "mpeg4", "-q:v", "3", path],
            check=True)
    return path


@pytest.fixture(scope="session")
def clip():
    return make_clip(os.path.join(_SCRATCH, "testsrc.avi"))


@pytest.fixture(scope="session")
def scratch():
    return _SCRATCH
