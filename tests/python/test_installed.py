"""The module as an installed SDK ships it: `cmake --install` into a prefix,
then a fresh interpreter imports kelvane from there (its native part finding
the SDK's libraries beside it) and runs the detector and the registry."""
import glob
import os
import subprocess
import sys

import pytest


def test_imports_and_runs_from_an_installed_prefix(tmp_path):
    build = os.environ.get("KV_BUILD_DIR", "")
    if not build:
        pytest.skip("KV_BUILD_DIR is not set to the build tree")
    prefix = tmp_path / "prefix"
    subprocess.run(["cmake", "--install", build, "--prefix", str(prefix)], check=True,
                   capture_output=True)
    packages = glob.glob(str(prefix / "lib" / "python3*" / "*-packages" / "kelvane" / "__init__.py"))
    assert len(packages) == 1, "kelvane is not installed under %s" % prefix
    site = os.path.dirname(os.path.dirname(packages[0]))
    script = (
        "import numpy as np, kelvane\n"
        "print(kelvane.__file__)\n"
        "edges, high, low = kelvane.canny(np.full((40, 60, 3), 9, np.uint8))\n"
        "print(edges.shape, high, low)\n"
        "print(sorted(f.name for f in kelvane.filters())[:1])\n")
    env = dict(os.environ, PYTHONPATH=site, KELVANE_REGISTRY=str(tmp_path / "registry.db"))
    done = subprocess.run([sys.executable, "-c", script], env=env, capture_output=True, text=True,
                          cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert lines[0].startswith(str(prefix))
    assert lines[1].startswith("(40, 60, 3)")
    assert lines[2] != "[]", "the installed module found no platform filter"
