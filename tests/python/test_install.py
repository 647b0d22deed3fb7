"""cmake --install puts the package where Debian's python3 looks for the
prefix's packages, and the installed copy works."""
import os
import subprocess
import sys

import pytest

BUILD_DIR = os.environ["QUILLOMAR_BUILD_DIR"]
CMAKE = os.environ["QUILLOMAR_CMAKE"]
VERSION = f"{sys.version_info.major}.{sys.version_info.minor}"


@pytest.mark.parametrize("prefix,site", [("/usr/local", f"lib/python{VERSION}/dist-packages"),
                                         ("/usr", "lib/python3/dist-packages")])
def test_the_package_installs_where_python_finds_it(tmp_path, prefix, site):
    # The interpreter running this test is the one the package is built for.
    assert os.path.join(prefix, site) in sys.path
    subprocess.run([CMAKE, "--install", BUILD_DIR, "--component", "python", "--prefix", prefix],
                   env=dict(os.environ, DESTDIR=str(tmp_path)), check=True, capture_output=True)
    installed = tmp_path / prefix.lstrip("/") / site
    assert sorted(os.listdir(installed)) == ["quillomar"]
    env = dict(os.environ, PYTHONPATH=str(installed))
    result = subprocess.run(
        [sys.executable, "-c", "import quillomar; print(quillomar.__file__); print(quillomar.summary(count=100)['analysed'])"],
        env=env, cwd=tmp_path, capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    assert result.stdout.splitlines() == [str(installed / "quillomar" / "__init__.py"), "99"]
