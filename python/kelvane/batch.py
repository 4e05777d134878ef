"""Runs clips through a filter chain on a dask.distributed cluster.

    python3 -m kelvane.batch --filter "Ridgemark Filter" --out results clip1.avi clip2.avi

Each clip is one task; the cluster schedules, moves and retries them. Per clip
the output folder receives the chosen frames as PNG files and frames.csv, one
row per frame (frame, time, and for the Ridgemark filter its two thresholds).
Clips that fail are reported with their error; the others complete.

Without --scheduler a LocalCluster is started on this machine. With it, the
workers must see the same paths for the clips and the output folder.

For the Ridgemark filter the decoded frames go through kelvane.canny, which
gives the filter's bytes before its caption and the thresholds the filter
keeps to itself; every other chain runs in the graph as named.
"""
import argparse
import csv
import os
import sys
import tempfile

RIDGEMARK = "Ridgemark Filter"


def parse_frames(text):
    """'all' -> None (every frame); '1,10,25' -> {1, 10, 25}; 'none' -> empty set."""
    if text == "all":
        return None
    if text == "none":
        return set()
    try:
        numbers = {int(item) for item in text.split(",")}
    except ValueError:
        raise argparse.ArgumentTypeError("--frames takes 1-based numbers separated by commas, all or none")
    if min(numbers) < 1:
        raise argparse.ArgumentTypeError("frame numbers start at 1")
    return numbers


def _write_png(path, bgr):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    plt.imsave(path, bgr[..., ::-1], format="png")


def _replace_atomically(path, write):
    """Writes through a temporary file so a retried task never leaves half a file."""
    folder = os.path.dirname(path)
    handle, temporary = tempfile.mkstemp(dir=folder, suffix=".part")
    os.close(handle)
    try:
        write(temporary)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def process_clip(clip, filters, out_dir, frames):
    """One task: runs a clip, writes its frames and table. Returns the table's rows.

    Raises kelvane.GraphError (or OSError) when the clip cannot be processed.
    """
    import kelvane

    os.makedirs(out_dir, exist_ok=True)
    detect = filters == [RIDGEMARK]
    rows = []
    with kelvane.Graph(clip, filters=[] if detect else filters) as graph:
        for number, (seconds, frame) in enumerate(graph, start=1):
            row = [number, round(seconds, 6)]
            if detect:
                frame, high, low = kelvane.canny(frame)
                row += [high, low]
            rows.append(row)
            if frames is None or number in frames:
                path = os.path.join(out_dir, "frame%06d.png" % number)
                _replace_atomically(path, lambda temporary: _write_png(temporary, frame))
    header = ["frame", "time"] + (["high", "low"] if detect else [])

    def write_table(path):
        with open(path, "w", newline="") as table:
            writer = csv.writer(table)
            writer.writerow(header)
            writer.writerows(rows)

    _replace_atomically(os.path.join(out_dir, "frames.csv"), write_table)
    return {"clip": clip, "header": header, "rows": rows}


def output_folders(clips, out):
    """A folder per clip, named after it; clips of the same name get their position added."""
    stems = [os.path.splitext(os.path.basename(c))[0] for c in clips]
    return [
        os.path.join(out, stem if stems.count(stem) == 1 else "%s-%d" % (stem, i + 1))
        for i, stem in enumerate(stems)
    ]


def submit(client, clips, filters, out, frames=frozenset({1}), retries=2):
    """One future per clip (in clip order); dask retries a clip up to `retries` times."""
    return [
        client.submit(process_clip, clip, list(filters), folder, frames,
                      key="clip-%d-%s" % (i, os.path.basename(clip)), retries=retries, pure=False)
        for i, (clip, folder) in enumerate(zip(clips, output_folders(clips, out)))
    ]


def collect(futures, clips):
    """(results, failures): results of the clips that completed, (clip, error) of the rest."""
    from dask.distributed import wait

    wait(futures)
    results, failures = [], []
    for future, clip in zip(futures, clips):
        if future.status == "finished":
            results.append(future.result())
        else:
            error = future.exception()
            failures.append((clip, "%s: %s" % (type(error).__name__, error)))
    return results, failures


def plot_thresholds(results, path):
    """A PNG of each clip's high and low thresholds over time; False when none has any."""
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    with_thresholds = [r for r in results if "high" in r["header"]]
    if not with_thresholds:
        return False
    figure, axes = plt.subplots(figsize=(10, 4.5), dpi=100)
    for result in with_thresholds:
        name = os.path.basename(result["clip"])
        times = [row[1] for row in result["rows"]]
        line, = axes.plot(times, [row[2] for row in result["rows"]], label=name + " high")
        axes.plot(times, [row[3] for row in result["rows"]], linestyle="--", color=line.get_color(),
                  label=name + " low")
    axes.set_xlabel("time (s)")
    axes.set_ylabel("threshold (gradient magnitude)")
    axes.set_title("Hysteresis thresholds per frame")
    axes.grid(True, alpha=0.3)
    axes.legend(fontsize="small", loc="center left", bbox_to_anchor=(1.01, 0.5))
    figure.tight_layout()
    figure.savefig(path)
    plt.close(figure)
    return True


def main(argv=None):
    parser = argparse.ArgumentParser(prog="python3 -m kelvane.batch", description=__doc__.split("\n\n")[0])
    parser.add_argument("clips", nargs="+", metavar="CLIP", help="media files")
    parser.add_argument("--filter", action="append", default=[], dest="filters", metavar="NAME",
                        help="a registered filter's friendly name (repeatable, in order)")
    parser.add_argument("--out", required=True, metavar="DIR", help="output folder, a subfolder per clip")
    parser.add_argument("--frames", type=parse_frames, default={1}, metavar="LIST",
                        help="frames to write as PNG: 1-based numbers separated by commas, all or none (default 1)")
    parser.add_argument("--scheduler", metavar="ADDRESS", help="a running scheduler, e.g. tcp://10.0.0.5:8786")
    parser.add_argument("--workers", type=int, default=2, help="workers of the local cluster (default 2)")
    parser.add_argument("--retries", type=int, default=2, help="times a failed clip is tried again (default 2)")
    parser.add_argument("--plot", action="store_true", help="write thresholds.png into the output folder")
    args = parser.parse_args(argv)

    from dask.distributed import Client, LocalCluster, progress

    os.makedirs(args.out, exist_ok=True)
    clips = [os.path.abspath(c) for c in args.clips]
    if args.scheduler:
        client = Client(args.scheduler)
    else:
        cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                               host="127.0.0.1", dashboard_address=None)
        client = Client(cluster)
    with client:
        futures = submit(client, clips, args.filters, os.path.abspath(args.out), args.frames, args.retries)
        progress(futures)
        print()
        results, failures = collect(futures, clips)
    for result in results:
        print("%s: %d frames" % (result["clip"], len(result["rows"])))
    for clip, error in failures:
        print("failed: %s: %s" % (clip, error), file=sys.stderr)
    if args.plot:
        path = os.path.join(args.out, "thresholds.png")
        if plot_thresholds(results, path):
            print("plot: " + path)
        else:
            print("plot: no clip has thresholds (only the Ridgemark filter reports them)", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
