#!/usr/bin/env python3
"""Times `save` in the bilingual layouts against replace mode, with peak
memory, on the 350-page book that bench/extract.py builds (or the files
given), against the tests' stand-in service:

    python3 bench/bilingual.py            (the book)
    python3 bench/bilingual.py FILE.pdf   (other files)

Each save runs in a child process of its own, so its peak resident memory is
its own. A first replace save fills a checkpoint file; every measured save
then takes its answers from it, so the figures are the save's own work with
next to no HTTP. Side-by-side and alternating less replace is what composing
the pages costs.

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
sys.path.insert(0, str(ROOT / "tests" / "support"))
sys.path.insert(0, str(HERE))

from llm_server import LlmServer  # noqa: E402

MODES = {
    "replace": None,
    "side-by-side": {"output_mode": "bilingual", "bilingual_layout": "side-by-side"},
    "alternating": {"output_mode": "bilingual", "bilingual_layout": "alternating"},
}

CHILD = """
import json, resource, sys, time
import zentavolurmix as z
source, output, options = sys.argv[1], sys.argv[2], sys.argv[3]
start = time.perf_counter()
z.save(source, output, None if options == "null" else options)
seconds = time.perf_counter() - start
peak_kib = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
print(json.dumps({"seconds": seconds, "peak_mib": peak_kib / 1024}))
"""


def run_save(source, output, options, env):
    proc = subprocess.run([sys.executable, "-W", "ignore", "-c", CHILD, str(source), str(output),
                           json.dumps(options)], capture_output=True, text=True, env=env)
    if proc.returncode != 0:
        return {"error": (proc.stderr.strip().splitlines() or ["failed"])[-1]}
    return json.loads(proc.stdout.strip().splitlines()[-1])


def main(argv):
    if argv:
        files = [Path(a) for a in argv]
    else:
        from extract import build_book
        files = [build_book()]
    with LlmServer() as server, tempfile.TemporaryDirectory(prefix="zvk-bilingual-bench-") as directory:
        env = dict(os.environ, ZVK_LLM_API_KEY="sk-bench", ZVK_LLM_BASE_URL=server.base_url)
        for source in files:
            env["ZVK_TRANSLATE_CHECKPOINT"] = os.path.join(directory, source.stem + ".jsonl")
            warm = run_save(source, Path(directory) / "warm.pdf", None, env)
            if "error" in warm:
                print(f"{source.name}: {warm['error']}")
                continue
            pages = int(subprocess.run(["qpdf", "--show-npages", str(source)], capture_output=True,
                                       text=True).stdout or 0)
            print(f"{source.name}: {pages} pages, answers from the checkpoint")
            for mode, options in MODES.items():
                output = Path(directory) / f"{mode}.pdf"
                r = run_save(source, output, options, env)
                if "error" in r:
                    print(f"  {mode:13s} {r['error']}")
                    continue
                size = output.stat().st_size / 2**20
                print(f"  {mode:13s} {r['seconds']:7.2f} s  peak {r['peak_mib']:7.1f} MiB  output {size:6.1f} MiB")


if __name__ == "__main__":
    main(sys.argv[1:])
