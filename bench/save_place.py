#!/usr/bin/env python3
"""Times the whole save path of two builds against each other, per page: the
`place_corpus` tool of each build (extract, translate, place, write the file,
all in C++) on the same files, against the tests' stand-in service:

    python3 bench/save_place.py BEFORE_BUILD AFTER_BUILD [FILE.pdf ...] [--runs N]

BEFORE_BUILD and AFTER_BUILD are build folders that hold `place_corpus` (a
build with ZVK_BUILD_TESTS=ON, for example build/tests of a worktree checked
out at the older commit). Default files: the 350-page book that
bench/extract.py builds from the papers, pdkids.pdf (a 55-page book of
stories), P14-1059.pdf and ephaptic-coupling.pdf. Default: 5 runs each.

Each build first translates each file once (every request sent) to fill a
checkpoint file of its own (the two builds may cut segments differently, so
they do not share one); every measured run is then a fresh process on that
warm checkpoint, with 8 jobs, in the default output mode. The runs of the two
builds alternate, so a machine that grows busier or quieter slows or speeds
both alike. Per file and build it prints the median over the runs of:

  wall/page     the process's wall time per page
  cpu/page      its processor time per page, all its threads and its font
                subsetting children (steadier than the wall clock on a busy
                machine)

and the ratio after / before of each. Target: the after build no more than
10 % slower than the before build on any file (ratio at most 1.10); a ratio
over the target is marked, and the exit status is 1.

Figures of 2026-12-12, 8 cores, other builds and runs beside it (load 15 to
40, so the wall clock moves by 10 % from run to run; compare the two builds of
one row, never rows of two runs). before = 238ebdc, the commit before show
operations were split; split = f7b5bf7, the merge of the split; main =
158464a. Medians of 7 runs (main) and 5 runs (split), ms per page:

  file                    pages   wall: before  after ratio   cpu: before  after ratio
  main against before
  zvk-bench-book.pdf        350          55.2   55.8  1.01          70.7   71.8  1.02
  pdkids.pdf                 55          49.6   51.4  1.04         122.9  120.4  0.98
  P14-1059.pdf               10         271.4  272.6  1.00         488.3  494.3  1.01
  ephaptic-coupling.pdf       8         304.3  310.5  1.02         438.0  508.7  1.16
  split against before
  zvk-bench-book.pdf        350          63.8   72.3  1.13          75.7   80.6  1.06
  pdkids.pdf                 55          80.5   72.2  0.90         112.2  106.8  0.95
  P14-1059.pdf               10         277.5  278.7  1.00         422.9  409.6  0.97
  ephaptic-coupling.pdf       8         298.2  290.4  0.97         464.5  494.9  1.07

The two ratios over 1.10 did not repeat: another run of 7 of main against
before on the three short files gave 1.04, 0.98, 0.94 (wall) and 1.05, 0.94,
1.04 (cpu), one of 5 on the book 1.05 and 1.00, and one of 5 of split against
before on the book 1.03 and 1.00. On a paper about nine tenths of the cpu is
the font subsetting children (fontTools), whose time varies the most. Sampled
with perf by process (medians of 7 runs on the papers, of 3 on the book), the
tool's own cpu, before / split / main: ephaptic-coupling.pdf 2040 / 2017 /
2025 samples, P14-1059.pdf 1071 / 974 / 1134, the book 43761 / 44173 / 45752
(split +0.9 %, main +4.5 %); the content edit that does the splitting
(blank_replaced_operations and what it calls) is about 1 % of it.

Run by hand; never a timed test."""

import json
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
CORPUS = ROOT.parent / "shared" / "corpus"
sys.path.insert(0, str(ROOT / "tests" / "support"))
sys.path.insert(0, str(HERE))

from llm_server import LlmServer  # noqa: E402

MAX_RATIO = 1.10
OPTIONS = json.dumps({"jobs": 8, "translator": "llm"})


def run(build, path, out_dir, checkpoint, server):
    """One place_corpus process on one file: wall seconds, processor seconds
    (its own and its children's), pages."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("ZVK_")}
    env.update(ZVK_LLM_API_KEY="sk-bench", ZVK_LLM_BASE_URL=server.base_url,
               ZVK_TRANSLATE_CHECKPOINT=str(checkpoint))
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    proc = subprocess.run([str(build / "place_corpus"), str(out_dir), "--options", OPTIONS, str(path)],
                          env=env, capture_output=True, text=True)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if proc.returncode != 0:
        raise RuntimeError(f"{build} on {path.name} failed: {proc.stderr.strip()[-500:]}")
    result = json.loads(proc.stdout.strip().splitlines()[-1])
    if "error" in result:
        raise RuntimeError(f"{build} on {path.name}: {result['error']}")
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu, result["pages"]


def option_value(argv, name, default):
    for i, a in enumerate(argv):
        if a == name and i + 1 < len(argv):
            return argv[i + 1]
    return default


def main(argv):
    if "--help" in argv or "-h" in argv or len(argv) < 2:
        print(__doc__)
        return 0 if "--help" in argv or "-h" in argv else 2
    runs = int(option_value(argv, "--runs", "5"))
    builds = {"before": Path(argv[0]).resolve(), "after": Path(argv[1]).resolve()}
    for label, build in builds.items():
        if not (build / "place_corpus").exists():
            print(f"{label}: no place_corpus in {build}")
            return 2
    files = [Path(a) for a in argv[2:] if a.endswith(".pdf")]
    if not files:
        from extract import build_book
        papers = CORPUS / "papers"
        files = [build_book(), papers / "pdkids.pdf", papers / "P14-1059.pdf", papers / "ephaptic-coupling.pdf"]
    missed = 0
    with LlmServer() as server, tempfile.TemporaryDirectory(prefix="zvk-save-place-") as directory:
        # Answers about as long as real ones, which the checkpoints keep.
        server.command({"answer_scale": 3})
        print(f"cores: {os.cpu_count()}; median of {runs} runs; before {builds['before']}, after {builds['after']}")
        print(f"{'file':28} {'pages':>5} {'wall ms/page':>24} {'cpu ms/page':>24}")
        print(f"{'':28} {'':5} {'before':>8} {'after':>8} {'ratio':>6} {'before':>8} {'after':>8} {'ratio':>6}")
        for path in files:
            figures = {label: {"wall": [], "cpu": []} for label in builds}
            pages = 0
            for label, build in builds.items():
                out_dir = Path(directory) / label
                # Warm this build's checkpoint: the measured runs send next to
                # no requests.
                run(build, path, out_dir, Path(directory) / f"{label}-{path.stem}.jsonl", server)
            for _ in range(runs):
                for label, build in builds.items():
                    out_dir = Path(directory) / label
                    wall, cpu, pages = run(build, path, out_dir, Path(directory) / f"{label}-{path.stem}.jsonl",
                                           server)
                    figures[label]["wall"].append(wall * 1000 / pages)
                    figures[label]["cpu"].append(cpu * 1000 / pages)
            med = {label: {k: statistics.median(v) for k, v in f.items()} for label, f in figures.items()}
            wall_ratio = med["after"]["wall"] / med["before"]["wall"]
            cpu_ratio = med["after"]["cpu"] / med["before"]["cpu"]
            over = wall_ratio > MAX_RATIO or cpu_ratio > MAX_RATIO
            missed += over
            print(f"{path.name[:28]:28} {pages:5d} {med['before']['wall']:8.1f} {med['after']['wall']:8.1f} "
                  f"{wall_ratio:6.2f} {med['before']['cpu']:8.1f} {med['after']['cpu']:8.1f} {cpu_ratio:6.2f}"
                  + ("   over the target" if over else ""), flush=True)
    print(f"target: after at most {MAX_RATIO:.2f} times before, wall and cpu, on every file")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
