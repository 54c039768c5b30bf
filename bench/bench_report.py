"""What the start-up and page benchmarks share: bringing the build up to
date, and the one line that reports a measure against its anchor."""

import os
import statistics
import subprocess
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# -j 4 leaves the rest of a shared machine to others.
BUILD_JOBS = "4"


def build_options(parser, default="build", preset="release"):
    parser.add_argument("--build-dir", default=os.path.join(REPO, default), help=f"the {preset} build ({default}/)")
    parser.add_argument("--no-build", action="store_true", help="run what is built, as it is")
    parser.set_defaults(preset=preset)


def build(build_dir, targets, preset="release"):
    """Configures the preset's build when it is not yet, then builds the
    targets in it."""
    if not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
        subprocess.run(["cmake", "--preset", preset], cwd=REPO, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j", BUILD_JOBS, "--target", *targets],
                   check=True, stdout=subprocess.DEVNULL)


def load_average():
    """The machine's load averages over 1, 5 and 15 minutes, for the record."""
    return " ".join(f"{v:.2f}" for v in os.getloadavg())


def in_turns(programs, rounds):
    """(name, program) of programs ({name: program}), each once a round for
    rounds rounds, the order turned every round: so that the two series
    meet the same load, and neither is always the one that starts while
    the other's last run is still winding down."""
    order = list(programs.items())
    for round_number in range(rounds):
        yield from order if round_number % 2 == 0 else reversed(order)


def add_probe_sample(series, output):
    """Adds the line pelora_startup_probe prints (ms from the fork to the
    window mapped, ms to its first frame, VmHWM in kB there) to series
    ({measure: [values]}): each of "mapped", "first frame" and "VmHWM"
    (in MB) that series has."""
    mapped, frame, hwm = output.split()
    for measure, value in (("mapped", float(mapped)), ("first frame", float(frame)), ("VmHWM", int(hwm) / 1024)):
        if measure in series:
            series[measure].append(value)


def spread(samples):
    return f"{statistics.median(samples):8.3f} ({min(samples):.3f} - {max(samples):.3f})"


def report(measure, pelora, anchor_name, anchor):
    """Prints the two series' medians (min - max) and the ratio of the
    medians, Pelora / anchor, and returns the ratio."""
    ratio = statistics.median(pelora) / statistics.median(anchor)
    print(f"{measure}: pelora {spread(pelora)}   {anchor_name} {spread(anchor)}   ratio {ratio:.3f}", flush=True)
    return ratio


def report_series(title, samples, pelora_name, anchor_name, started):
    """Reports each measure of samples ({program: {measure: [values]}}),
    Pelora's against the anchor's, then the load and the time taken since
    started (time.monotonic())."""
    for measure, values in samples[pelora_name].items():
        report(f"{title}, {measure}", values, anchor_name, samples[anchor_name][measure])
    print(f"load average at the end: {load_average()}; {time.monotonic() - started:.0f} s")
