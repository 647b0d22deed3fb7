"""examples/explore.ipynb runs from top to bottom in a kernel of Debian's
python3 (nbclient), on small ranges given in its parameters cell, and shows
what it says it shows."""
import os

import nbformat
from nbclient import NotebookClient

from conftest import SOURCE_DIR

SMALL = "COUNT = 20_000\nCHUNKS_BELOW = 2_000_000\nCHUNK_ROWS = 25_000\n"


def text_of(output):
    if output.output_type == "stream":
        return output.text
    return output.get("data", {}).get("text/plain", "")


def test_the_notebook_runs_on_small_ranges(tmp_path, monkeypatch):
    notebook = nbformat.read(os.path.join(SOURCE_DIR, "examples", "explore.ipynb"), as_version=4)
    parameters = [cell for cell in notebook.cells if "parameters" in cell.metadata.get("tags", [])]
    assert len(parameters) == 1
    parameters[0].source = SMALL
    # The kernel draws inline whatever backend the tests choose for scripts.
    monkeypatch.delenv("MPLBACKEND", raising=False)
    monkeypatch.setenv("PYDEVD_DISABLE_FILE_VALIDATION", "1")  # the kernel's debugger: no notes on stderr
    # Raises CellExecutionError, with the cell and its traceback, when a cell fails.
    NotebookClient(notebook, kernel_name="python3", timeout=300,
                   resources={"metadata": {"path": str(tmp_path)}}).execute()

    outputs = [output for cell in notebook.cells if cell.cell_type == "code" for output in cell.outputs]
    text = "".join(text_of(output) for output in outputs)
    pictures = [output for output in outputs if "image/png" in output.get("data", {})]
    assert len(pictures) == 3
    assert "exactly those with difference 2: True" in text
    assert "the chunks' totals are the summary's: the primes below 2000000" in text
    # The bar's last state, put in place of the first by the updates.
    bars = [output for output in outputs if "<progress" in output.get("data", {}).get("text/html", "")]
    assert len(bars) == 1
    assert "] 100% the primes below 2,000,000 done" in bars[0]["data"]["text/plain"]
    # Nothing but what the notebook was started in.
    assert os.listdir(tmp_path) == []
