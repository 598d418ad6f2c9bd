#!/usr/bin/env python3
"""Times `save` per page and stage against the tests' stand-in service, on
pdkids.pdf (a 55-page book of stories) and the 350-page book that
bench/extract.py builds from the papers:

    python3 bench/save.py [FILE.pdf ...]      (default: pdkids.pdf and the book)
    python3 bench/save.py --modes replace,side-by-side

Each file is first translated once (every request sent) to fill a checkpoint
file; every measurement then runs in a fresh process on that warm checkpoint,
so next to no HTTP is left and its peak memory is its own:

  extract       the extract call alone (its JSON built: an upper bound of
                the extraction inside save, which builds none)
  translation   translate less extract: the translation run's own work
  rewrite+write save less translate: the rewrite, the fonts and the file
  beyond        save less the translation run: what the targets cover
  cpu/page      save's own processor time, all its threads
  child cpu     the processor time of save's font subsetting children
                (fontTools), which run at once beside it
  peak          the peak resident memory of save (and of translate, which
                holds the extraction and the translations but not the
                rewrite)

Targets: beyond translation under 100 ms a page; per page on the book within
1.3 times pdkids.pdf alone; peak memory of save under 1 GiB on the book. Modes
this build cannot write (side-by-side, alternating: not available in this
build) are reported and skipped.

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

BEYOND_GOAL_MS = 100.0
BOOK_RATIO_GOAL = 1.3
PEAK_GOAL = 1 << 30

# One measured call in its own process: its wall time and the process's peak
# resident memory.
RUNNER = """
import json, resource, sys, time, warnings
import zentavolurmix as z
warnings.simplefilter("ignore")
call, path, output, options = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
start = time.perf_counter()
cpu_start = time.process_time()
error = None
try:
    if call == "extract":
        text = z.extract(path)
    elif call == "translate":
        z.translate(path, options)
        pages = None
    else:
        z.save(path, output, options)
        pages = None
except RuntimeError as e:
    error, pages = str(e), None
elapsed = time.perf_counter() - start
cpu = time.process_time() - cpu_start
if call == "extract" and error is None:
    pages = len(json.loads(text)["pages"])  # after the clock: reading the JSON is Python's work
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
children = resource.getrusage(resource.RUSAGE_CHILDREN)
child_cpu = children.ru_utime + children.ru_stime  # the fontTools subsetting children
print(json.dumps({"seconds": elapsed, "cpu": cpu, "child_cpu": child_cpu, "peak": peak, "pages": pages,
                  "error": error}))
"""


def run(call, path, output, options):
    proc = subprocess.run([sys.executable, "-c", RUNNER, call, str(path), str(output), json.dumps(options)],
                          capture_output=True, text=True)
    if proc.returncode != 0:
        raise RuntimeError(f"{call} of {path.name} failed: {proc.stderr.strip()[-500:]}")
    return json.loads(proc.stdout.strip().splitlines()[-1])


def measure(server, path, mode, directory):
    checkpoint = Path(directory) / f"{path.stem}.jsonl"
    os.environ["ZVK_TRANSLATE_CHECKPOINT"] = str(checkpoint)
    options = {"jobs": 8, "output_mode": mode}
    output = Path(directory) / f"{path.stem}-{mode}.pdf"
    if not checkpoint.exists():
        server.command({"clear": True})
        run("translate", path, output, options)  # fills the checkpoint
    extract = run("extract", path, output, options)
    translate = run("translate", path, output, options)
    save = run("save", path, output, options)
    if save["error"]:
        return {"error": save["error"]}
    pages = extract["pages"] or 1
    translation = translate["seconds"] - extract["seconds"]
    return {
        "pages": pages,
        "extract_ms": extract["seconds"] * 1000 / pages,
        "translation_ms": translation * 1000 / pages,
        "rewrite_ms": (save["seconds"] - translate["seconds"]) * 1000 / pages,
        "beyond_ms": (save["seconds"] - translation) * 1000 / pages,
        "save_s": save["seconds"],
        # All threads' processor time: steadier than the wall clock on a
        # busy machine.
        "save_cpu_ms": save["cpu"] * 1000 / pages,
        # The font subsetting children's processor time, which the above
        # leaves out: they run beside the rewrite, so the wall clock of a
        # short document can be far below the sum.
        "child_cpu_ms": save["child_cpu"] * 1000 / pages,
        "peak": save["peak"],
        "translate_peak": translate["peak"],
        "bytes": output.stat().st_size if output.exists() else 0,
    }


def main(argv):
    modes = ["replace", "side-by-side"]
    if "--modes" in argv:
        modes = argv[argv.index("--modes") + 1].split(",")
    files = [Path(a) for a in argv if a.endswith(".pdf")]
    book = None
    if not files:
        from extract import build_book
        book = build_book()
        files = [CORPUS / "papers" / "pdkids.pdf", book]
    missed = 0
    with LlmServer() as server, tempfile.TemporaryDirectory(prefix="zvk-save-bench-") as directory:
        # Answers about as long as real ones, which the checkpoint keeps.
        server.command({"answer_scale": 3})
        os.environ["ZVK_LLM_API_KEY"] = "sk-bench"
        os.environ["ZVK_LLM_BASE_URL"] = server.base_url
        print(f"{'file':28} {'mode':13} {'pages':>5} {'extract':>8} {'transl.':>8} {'rewrite':>8} "
              f"{'beyond':>8} {'save':>7} {'cpu/page':>8} {'child cpu':>9} {'peak MiB':>8} {'transl. MiB':>11}"
              "   (ms per page)")
        per_page = {}
        for mode in modes:
            for path in files:
                m = measure(server, path, mode, directory)
                if "error" in m:
                    print(f"{path.name[:28]:28} {mode:13} {m['error']}", flush=True)
                    continue
                notes = []
                if m["beyond_ms"] > BEYOND_GOAL_MS:
                    notes.append("beyond translation over the goal")
                if path == book and m["peak"] > PEAK_GOAL:
                    notes.append("peak over 1 GiB")
                per_page[(mode, path)] = m["beyond_ms"]
                missed += bool(notes)
                print(f"{path.name[:28]:28} {mode:13} {m['pages']:5d} {m['extract_ms']:8.1f} "
                      f"{m['translation_ms']:8.1f} {m['rewrite_ms']:8.1f} {m['beyond_ms']:8.1f} "
                      f"{m['save_s']:6.1f}s {m['save_cpu_ms']:8.1f} {m['child_cpu_ms']:9.1f} {m['peak'] / 2**20:8.0f} "
                      f"{m['translate_peak'] / 2**20:11.0f}   {'; '.join(notes)}", flush=True)
            if book is not None and (mode, book) in per_page and (mode, files[0]) in per_page:
                ratio = per_page[(mode, book)] / max(per_page[(mode, files[0])], 1e-9)
                over = ratio > BOOK_RATIO_GOAL
                missed += over
                print(f"  {mode}: per page beyond translation, book / pdkids.pdf = {ratio:.2f}"
                      + (" (over the goal)" if over else ""))
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
