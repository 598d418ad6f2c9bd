#!/usr/bin/env python3
"""Times `save` per page and stage against the tests' stand-in service, on
three corpus papers and the 350-page book that bench/extract.py builds from
the papers:

    python3 bench/save.py [FILE.pdf ...]      (default: three papers and the book)
    python3 bench/save.py --modes replace,side-by-side

The stand-in answers in Chinese about as long and as varied as a real
translation (1.6 ideographs per English word, drawn from some 3,500
ideographs), so the output fonts cover as many characters as they would.
Each file is first saved once (every request sent) to fill a checkpoint
file; the measured save then runs in a fresh process on that warm
checkpoint, so next to no HTTP is left and its peak memory is its own. The
module reports the time of each of its stages through ZVK_STAGE_TIMES, all
from that one run:

  load          the options and the document
  extract       reading every page
  translation   the translation run (planning, the cached answers)
  rewrite       placement, the fonts and the content edits
  write         the file
  beyond        the save call less the translation run: what the goals cover
  cpu/page      save's own processor time, all its threads
  child cpu     the processor time of save's font subsetting children
                (fontTools), which run at once beside it
  peak          the peak resident memory of save
  ideographs    distinct ideographs among the file's translations

Goals: beyond translation at most 150 ms a page on a paper and 40 ms a page
on the book. Modes this build cannot write are reported and skipped.

The module measured is the one `python3` imports: to measure a build of your
own, put its folder first on PYTHONPATH. Run by hand; never a timed test."""

import json
import os
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
CORPUS = ROOT.parent / "shared" / "corpus"
sys.path.insert(0, str(ROOT / "tests" / "support"))
sys.path.insert(0, str(HERE))

from llm_server import LlmServer  # noqa: E402

PAPERS = ["2020.acl-main.447.pdf", "glia-calcium-waves.pdf", "journal-arbortext.pdf"]
BEYOND_GOAL_MS = 150.0
BEYOND_GOAL_BOOK_MS = 40.0
# A real translation's length: ideographs per English word.
ANSWER_WORDS = 1.6
STAGES = ["load", "extract", "translate", "rewrite", "write"]

# One save in its own process: its wall time, processor times, the pages and
# the process's peak resident memory.
RUNNER = """
import json, resource, subprocess, sys, time, warnings
import zentavolurmix as z
warnings.simplefilter("ignore")
path, output, options = sys.argv[1], sys.argv[2], sys.argv[3]
start = time.perf_counter()
cpu_start = time.process_time()
error = None
try:
    z.save(path, output, options)
except RuntimeError as e:
    error = str(e)
elapsed = time.perf_counter() - start
cpu = time.process_time() - cpu_start
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
children = resource.getrusage(resource.RUSAGE_CHILDREN)
child_cpu = children.ru_utime + children.ru_stime  # the fontTools subsetting children
pages = int(subprocess.run(["qpdf", "--show-npages", path], capture_output=True, text=True).stdout)
print(json.dumps({"seconds": elapsed, "cpu": cpu, "child_cpu": child_cpu, "peak": peak, "pages": pages,
                  "error": error}))
"""


def run(path, output, options, stage_file=None):
    env = dict(os.environ)
    env.pop("ZVK_STAGE_TIMES", None)
    if stage_file is not None:
        env["ZVK_STAGE_TIMES"] = str(stage_file)
    proc = subprocess.run([sys.executable, "-c", RUNNER, str(path), str(output), json.dumps(options)],
                          capture_output=True, text=True, env=env)
    if proc.returncode != 0:
        raise RuntimeError(f"save of {path.name} failed: {proc.stderr.strip()[-500:]}")
    return json.loads(proc.stdout.strip().splitlines()[-1])


def distinct_ideographs(checkpoint):
    """Distinct CJK ideographs in the translations the checkpoint holds."""
    seen = set()
    for line in checkpoint.read_text(encoding="utf-8", errors="replace").splitlines():
        try:
            seen.update(c for c in json.loads(line).get("translated", "") if "\u4e00" <= c <= "\u9fff")
        except ValueError:
            continue
    return len(seen)


def measure(server, path, mode, directory):
    checkpoint = Path(directory) / f"{path.stem}.jsonl"
    os.environ["ZVK_TRANSLATE_CHECKPOINT"] = str(checkpoint)
    options = {"jobs": 8, "output_mode": mode}
    output = Path(directory) / f"{path.stem}-{mode}.pdf"
    if not checkpoint.exists():
        server.command({"clear": True})
        run(path, output, options)  # fills the checkpoint
    stage_file = Path(directory) / f"{path.stem}-{mode}-stages.jsonl"
    stage_file.unlink(missing_ok=True)
    save = run(path, output, options, stage_file)
    if save["error"]:
        return {"error": save["error"]}
    # A module that reports no stages (an older build) leaves the file
    # unwritten: only its totals count then.
    lines = stage_file.read_text().splitlines() if stage_file.exists() else []
    stages = {line["stage"]: line["seconds"] for line in map(json.loads, lines) if line["call"] == "save"}
    pages = save["pages"] or 1
    per_page = {name: stages.get(name, 0.0) * 1000 / pages for name in STAGES}
    return dict(per_page, **{
        "pages": pages,
        "beyond_ms": (save["seconds"] - stages.get("translate", 0.0)) * 1000 / pages,
        "save_s": save["seconds"],
        # All threads' processor time: steadier than the wall clock on a
        # busy machine.
        "save_cpu_ms": save["cpu"] * 1000 / pages,
        # The font subsetting children's processor time, which the above
        # leaves out: they run beside the rewrite.
        "child_cpu_ms": save["child_cpu"] * 1000 / pages,
        "peak": save["peak"],
        "ideographs": distinct_ideographs(checkpoint),
    })


def main(argv):
    modes = ["replace", "side-by-side"]
    if "--modes" in argv:
        modes = argv[argv.index("--modes") + 1].split(",")
    files = [Path(a) for a in argv if a.endswith(".pdf")]
    book = None
    if not files:
        from extract import build_book
        book = build_book()
        files = [CORPUS / "papers" / name for name in PAPERS] + [book]
    missed = 0
    with LlmServer() as server, tempfile.TemporaryDirectory(prefix="zvk-save-bench-") as directory:
        server.command({"answer_words": ANSWER_WORDS})
        os.environ["ZVK_LLM_API_KEY"] = "sk-bench"
        os.environ["ZVK_LLM_BASE_URL"] = server.base_url
        print(f"{'file':28} {'mode':13} {'pages':>5} {'load':>6} {'extract':>8} {'transl.':>8} {'rewrite':>8} "
              f"{'write':>6} {'beyond':>7} {'save':>7} {'cpu/page':>8} {'child cpu':>9} {'peak MiB':>8} "
              f"{'ideogr.':>7}   (ms per page)")
        for mode in modes:
            for path in files:
                m = measure(server, path, mode, directory)
                if "error" in m:
                    print(f"{path.name[:28]:28} {mode:13} {m['error']}", flush=True)
                    continue
                goal = BEYOND_GOAL_BOOK_MS if path == book else BEYOND_GOAL_MS
                over = m["beyond_ms"] > goal
                missed += over
                print(f"{path.name[:28]:28} {mode:13} {m['pages']:5d} {m['load']:6.1f} {m['extract']:8.1f} "
                      f"{m['translate']:8.1f} {m['rewrite']:8.1f} {m['write']:6.1f} {m['beyond_ms']:7.1f} "
                      f"{m['save_s']:6.1f}s {m['save_cpu_ms']:8.1f} {m['child_cpu_ms']:9.1f} "
                      f"{m['peak'] / 2**20:8.0f} {m['ideographs']:7d}   "
                      + (f"beyond translation over the goal ({goal:.0f} ms)" if over else ""), flush=True)
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
