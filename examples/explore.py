#!/usr/bin/env python3
"""Three findings of the survey, drawn into PNG files:

  differences.png  the difference by the parity of the index and where 2
                   went: 1 at every odd index; at even indexes 0 when 2 went
                   to the lower pan and 2 when it went to the upper one
  siblings.png     the sibling count as a share of the later primes of the
                   range: none, a few, or about a quarter
  equals.png       the equals count against p/log²p, with the fitted constant

usage: explore.py [--count N | --below X | --from FILE] [--out DIR]

Needs no display: the pictures are drawn with matplotlib's Agg backend.
"""
import argparse
import os
import secrets

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import quillomar  # noqa: E402

CLASSES = (("even", "v"), ("even", "^"), ("odd", "v"), ("odd", "^"))
SHOWN_POINTS = 20_000  # points of a scatter: enough to see, few enough to draw


def save(figure, folder, name):
    """Writes the figure through a new temporary file beside it (never
    through a link) and a rename."""
    while True:
        temporary = os.path.join(folder, f".{name}.{secrets.token_hex(4)}")
        try:
            descriptor = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC, 0o666)
            break
        except FileExistsError:
            continue
    try:
        with os.fdopen(descriptor, "wb") as file:
            figure.savefig(file, format="png", dpi=80)
        os.replace(temporary, os.path.join(folder, name))
    except BaseException:
        os.unlink(temporary)
        raise
    finally:
        plt.close(figure)


def sample(count, seed=16):
    """At most SHOWN_POINTS indexes out of count, in order."""
    if count <= SHOWN_POINTS:
        return np.arange(count)
    return np.sort(np.random.default_rng(seed).choice(count, SHOWN_POINTS, replace=False))


def draw_differences(rows, title):
    parity = np.where(rows["index"] % 2 == 1, "odd", "even")
    figure, axes = plt.subplots(figsize=(8, 4.5))
    values = np.unique(rows["difference"])
    bottoms = np.zeros(len(CLASSES))
    for value in values:
        shares = []
        for kind, two in CLASSES:
            chosen = (parity == kind) & (rows["two"] == two)
            shares.append((rows["difference"][chosen] == value).mean() if chosen.any() else 0.0)
        axes.bar(range(len(CLASSES)), shares, bottom=bottoms, label=f"difference {value}")
        bottoms += shares
    sizes = [((parity == kind) & (rows["two"] == two)).sum() for kind, two in CLASSES]
    axes.set_xticks(range(len(CLASSES)), [f"{kind} index,\n2 went {'down' if two == 'v' else 'up'} ({two})\n{size} primes"
                                          for (kind, two), size in zip(CLASSES, sizes)])
    axes.set_ylabel("share of the primes")
    axes.set_title(f"The difference by index parity and where 2 went — {title}")
    axes.legend()
    return figure


def draw_siblings(rows, title):
    later = len(rows["index"]) - np.arange(1, len(rows["index"]) + 1)  # primes after each one in the range
    share = np.divide(rows["siblings"], later, out=np.zeros(len(later)), where=later > 0)[later > 0]
    primes = rows["prime"][later > 0]
    figure, (left, right) = plt.subplots(1, 2, figsize=(10, 4.5))
    shown = sample(len(share))
    left.scatter(primes[shown], share[shown], s=2, alpha=0.4, rasterized=True)
    left.set_xscale("log")
    left.set_xlabel("prime")
    left.set_ylabel("siblings / later primes of the range")
    left.axhline(0.25, color="grey", linewidth=0.8, linestyle="--")
    right.hist(share, bins=100, log=True)
    right.set_xlabel("siblings / later primes of the range")
    right.set_ylabel("primes (zeros counted)")
    right.axvline(0.25, color="grey", linewidth=0.8, linestyle="--")
    zeros = (share == 0).mean()
    figure.suptitle(f"Siblings as a share of the later primes — {title}; none: {zeros:.1%}")
    figure.tight_layout()
    return figure


def draw_equals(rows, title):
    prime = rows["prime"].astype(float)
    chosen = prime > 100  # log² p is far from its growth below
    prime = prime[chosen]
    x = prime / np.log(prime) ** 2
    y = rows["equals"][chosen].astype(float)
    constant = (x @ y) / (x @ x) if len(x) else 0.0  # least squares through 0
    figure, (left, right) = plt.subplots(1, 2, figsize=(10, 4.5))
    shown = sample(len(x))
    left.scatter(x[shown], y[shown], s=2, alpha=0.4, rasterized=True, label="equals")
    line = np.array([0, x.max() if len(x) else 1])
    left.plot(line, constant * line, color="black", linewidth=1, label=f"{constant:.4f} · p/log²p")
    left.set_xlabel("p / log² p")
    left.set_ylabel("equals")
    left.legend()
    right.scatter(prime[shown], y[shown] / x[shown], s=2, alpha=0.4, rasterized=True)
    right.axhline(constant, color="black", linewidth=1)
    right.set_xscale("log")
    right.set_xlabel("prime")
    right.set_ylabel("equals / (p/log²p)")
    figure.suptitle(f"Equals against p/log²p — {title}; fitted constant {constant:.4f}")
    figure.tight_layout()
    return figure, constant


def main():
    parser = argparse.ArgumentParser(description="Draws three findings of the survey into PNG files.")
    source = parser.add_mutually_exclusive_group()
    source.add_argument("--count", type=int, help="the first COUNT primes (default 200000)")
    source.add_argument("--below", type=int, help="the primes below BELOW")
    source.add_argument("--from", dest="file", help="the numbers of FILE")
    parser.add_argument("--out", default=".", help="the folder for the pictures (default: here)")
    arguments = parser.parse_args()
    if arguments.file is not None:
        survey_range = dict(primes=arguments.file)
    elif arguments.below is not None:
        survey_range = dict(below=arguments.below)
    else:
        survey_range = dict(count=arguments.count if arguments.count is not None else 200_000)

    table = quillomar.survey(**survey_range)
    rows = {name: np.asarray(table[name]) for name in quillomar.COLUMNS}
    rows["two"] = rows["two"].astype("<U1")
    # A DataFrame carries its summary; a dict of arrays (no pandas) does not.
    title = table.attrs["summary"]["range"] if hasattr(table, "attrs") else quillomar.summary(**survey_range)["range"]

    os.makedirs(arguments.out, exist_ok=True)
    save(draw_differences(rows, title), arguments.out, "differences.png")
    save(draw_siblings(rows, title), arguments.out, "siblings.png")
    figure, constant = draw_equals(rows, title)
    save(figure, arguments.out, "equals.png")
    print(f"{len(rows['index'])} rows of {title}: equals ≈ {constant:.4f} · p/log²p; "
          f"pictures in {os.path.abspath(arguments.out)}")


if __name__ == "__main__":
    main()
