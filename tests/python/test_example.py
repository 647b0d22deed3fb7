"""examples/explore.py draws its pictures without a display."""
import os
import subprocess
import sys

from conftest import SOURCE_DIR

PICTURES = ("differences.png", "siblings.png", "equals.png", "streams.png", "shares.png")


def test_the_example_draws_its_pictures_headless(tmp_path):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "MPLBACKEND")}
    out = tmp_path / "pictures"
    for args in (["--count", "20000"], ["--below", "5000"]):
        result = subprocess.run([sys.executable, os.path.join(SOURCE_DIR, "examples", "explore.py"), *args,
                                 "--out", str(out)], env=env, capture_output=True, text=True)
        assert result.returncode == 0, result.stderr
        for name in PICTURES:
            data = (out / name).read_bytes()
            assert data.startswith(b"\x89PNG\r\n\x1a\n") and len(data) > 10_000, name
        # Nothing but the pictures: the temporary files are gone.
        assert sorted(os.listdir(out)) == sorted(PICTURES)
