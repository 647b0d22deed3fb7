#!/usr/bin/env python3
"""Five findings of the survey, drawn into PNG files:

  differences.png  the difference by the parity of the index and where 2
                   went: 1 at every odd index; at even indexes 0 when 2 went
                   to the lower pan and 2 when it went to the upper one
  siblings.png     the sibling count as a share of the later primes of the
                   range: none, a few, or about a quarter
  equals.png       the equals count E over Σ_{q<=p} 1/log q (a running sum
                   over the primes) on a log axis, with the reference ½ and a
                   fit a + b/log p
  streams.png      the states of the later walks before every K-th prime,
                   the number of walks in each as colour: the few streams
  shares.png       the share of primes with about a quarter of the later
                   primes as siblings, against 2/log p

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
    """E / Σ_{q<=p} 1/log q, the sum running over the range's values from 2
    (index 0) on: flat near ½ where E/(p/log²p) drifts."""
    prime = rows["prime"].astype(float)
    inverse = np.where(prime >= 2, 1 / np.log(np.maximum(prime, 2)), 0.0)
    total = np.cumsum(inverse) + 1 / np.log(2)
    chosen = prime > 100  # too few placements below for a ratio
    prime, ratio = prime[chosen], rows["equals"][chosen] / total[chosen]
    # Least squares of ratio = a + b/log p.
    if len(prime) >= 2:
        design = np.column_stack([np.ones_like(prime), 1 / np.log(prime)])
        (a, b), *_ = np.linalg.lstsq(design, ratio, rcond=None)
    else:
        a, b = 0.0, 0.0
    figure, axis = plt.subplots(figsize=(10, 4.5))
    shown = sample(len(prime))
    axis.scatter(prime[shown], ratio[shown], s=2, alpha=0.4, rasterized=True, label="E / Σ 1/log q")
    grid = np.geomspace(prime.min(), prime.max(), 200) if len(prime) else np.array([101.0])
    fit = f"{a:.4f} {'+' if b >= 0 else '−'} {abs(b):.3f}/log p"
    axis.plot(grid, a + b / np.log(grid), color="black", linewidth=1, label=fit)
    axis.axhline(0.5, color="grey", linewidth=0.8, linestyle="--", label="½")
    axis.set_xscale("log")
    axis.set_xlabel("prime")
    axis.set_ylabel("equals / Σ_{q≤p} 1/log q")
    axis.legend()
    axis.set_title(f"Equals normalised by Σ 1/log q — {title}; fit {fit}")
    figure.tight_layout()
    return figure, a, b


def draw_streams(streams, title):
    figure, axis = plt.subplots(figsize=(10, 4.5))
    if len(streams["index"]):
        points = axis.scatter(streams["index"], streams["state"], c=streams["count"], s=3, cmap="viridis",
                              norm=matplotlib.colors.LogNorm(), rasterized=True)
        figure.colorbar(points, ax=axis, label="walks in the state")
    axis.set_yscale("symlog", linthresh=4)
    axis.set_xlabel("index")
    axis.set_ylabel("state of the later walks before the prime")
    axis.set_title(f"The streams — {title}")
    figure.tight_layout()
    return figure


def draw_shares(rows, title, bins=40):
    """Per group of consecutive primes, the share with at least ⅛ of the
    later primes as siblings (about a quarter), against the mean 2/log p."""
    later = rows["index"][-1] - rows["index"] if len(rows["index"]) else rows["index"]
    chosen = (rows["index"] >= 2) & (later >= 1000)
    prime = rows["prime"][chosen].astype(float)
    many = rows["siblings"][chosen] >= later[chosen] / 8
    figure, axis = plt.subplots(figsize=(10, 4.5))
    if len(prime) >= bins:
        groups = np.array_split(np.arange(len(prime)), bins)
        centre = np.array([prime[g].mean() for g in groups])
        axis.plot(centre, [many[g].mean() for g in groups], marker="o", label="share with ≥ ⅛ of the later primes")
        axis.plot(centre, [(2 / np.log(prime[g])).mean() for g in groups], color="black", label="2 / log p")
    axis.set_xscale("log")
    axis.set_yscale("log")
    axis.set_xlabel("prime")
    axis.set_ylabel("share of the primes")
    axis.legend()
    share = many.mean() if len(prime) else 0.0
    predicted = (2 / np.log(prime)).mean() if len(prime) else 0.0
    axis.set_title(f"About a quarter as siblings — {title}; {share:.4f} measured, {predicted:.4f} from 2/log p")
    figure.tight_layout()
    return figure


def main():
    parser = argparse.ArgumentParser(description="Draws five findings of the survey into PNG files.")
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
    figure, a, b = draw_equals(rows, title)
    save(figure, arguments.out, "equals.png")
    every = max(1, len(rows["index"]) // 2000)
    streams = quillomar.streams(**survey_range, every=every)
    save(draw_streams({name: np.asarray(streams[name]) for name in ("index", "state", "count")}, title),
         arguments.out, "streams.png")
    save(draw_shares(rows, title), arguments.out, "shares.png")
    print(f"{len(rows['index'])} rows of {title}: equals / Σ 1/log q ≈ {a:.4f} {'+' if b >= 0 else '−'} {abs(b):.3f}/log p; "
          f"pictures in {os.path.abspath(arguments.out)}")


if __name__ == "__main__":
    main()
