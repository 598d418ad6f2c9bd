#!/usr/bin/env python3
"""What a large checkpoint file costs a `translate` call: time and peak memory
of one call on a small corpus paper against the tests' stand-in service,
with the checkpoint named by ZVK_TRANSLATE_CHECKPOINT

  - absent (the baseline),
  - of two million lines written for other documents (about 480 MB),
  - of one line of 300 MB (no line break anywhere),

each call in a child process of its own, so that its peak RSS is its own.

    python3 bench/checkpoint_load.py [PAPER.pdf] [--dir DIRECTORY] [--runs N]

Each figure is the fastest of N calls (default 1) and the largest peak.

The files are made in DIRECTORY (default: a new folder under /tmp) and
removed at the end. The module measured is the one `python3` imports: put a
build of your own first on PYTHONPATH. Run by hand; never a timed test."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
CORPUS = ROOT.parent / "shared" / "corpus"
sys.path.insert(0, str(ROOT / "tests" / "support"))

from llm_server import LlmServer  # noqa: E402

FOREIGN_LINES = 2_000_000
ONE_LINE_BYTES = 300_000_000

# The child: one translate call; prints its seconds and peak RSS in kB.
CHILD = """
import json, resource, sys, time
import zentavolurmix as z
start = time.perf_counter()
result = json.loads(z.translate(sys.argv[1], '{"jobs": 8}'))
seconds = time.perf_counter() - start
print(json.dumps({"seconds": seconds, "rss_kb": resource.getrusage(resource.RUSAGE_SELF).ru_maxrss,
                  "units": len(result["translations"])}))
"""


def write_foreign_lines(path):
    """Lines as a run writes them, for paragraphs of other documents."""
    translated = "\u8fd9\u662f\u53e6\u4e00\u7bc7\u6587\u6863\u7684\u4e00\u6bb5\u8bd1\u6587" * 3
    with open(path, "w", encoding="utf-8") as out:
        block = []
        for i in range(FOREIGN_LINES):
            source = f"Paragraph {i} of another paper, which says something about its own subject."
            block.append(json.dumps({"source": source, "target_lang": "zh", "translated": translated},
                                    ensure_ascii=False, separators=(",", ":")))
            if len(block) == 10_000:
                out.write("\n".join(block) + "\n")
                block = []
        if block:
            out.write("\n".join(block) + "\n")


def write_one_line(path):
    """One JSON line of 300 MB, its translation one long run of letters."""
    head = '{"source":"A paragraph nobody wrote","target_lang":"zh","translated":"'
    chunk = "x" * (1 << 20)
    with open(path, "w", encoding="ascii") as out:
        out.write(head)
        written = len(head)
        while written + len(chunk) < ONE_LINE_BYTES - 2:
            out.write(chunk)
            written += len(chunk)
        out.write("x" * (ONE_LINE_BYTES - 2 - written) + '"}')


def run_child(paper, env):
    out = subprocess.run([sys.executable, "-c", CHILD, str(paper)], env=env, capture_output=True, text=True,
                         timeout=1800)
    if out.returncode != 0:
        raise RuntimeError(out.stderr[-2000:])
    return json.loads(out.stdout)


def main(argv):
    papers = [Path(a) for a in argv if a.endswith(".pdf")]
    paper = papers[0] if papers else CORPUS / "papers" / "P14-1059.pdf"
    directory = Path(argv[argv.index("--dir") + 1]) if "--dir" in argv else None
    runs = int(argv[argv.index("--runs") + 1]) if "--runs" in argv else 1
    work = Path(tempfile.mkdtemp(prefix="zvk-checkpoint-bench-", dir=directory))
    try:
        foreign, one_line = work / "foreign.jsonl", work / "one-line.jsonl"
        write_foreign_lines(foreign)
        write_one_line(one_line)
        with LlmServer() as server:
            server.command({"answer_scale": 3})
            env = dict(os.environ, ZVK_LLM_API_KEY="sk-bench", ZVK_LLM_BASE_URL=server.base_url)
            env.pop("ZVK_TRANSLATE_CHECKPOINT", None)
            cases = [("no checkpoint", None), (f"{FOREIGN_LINES:,} foreign lines", foreign),
                     ("one line of 300 MB", one_line)]
            print(f"{paper.name}; checkpoint files: {foreign.stat().st_size / 1e6:.0f} MB and "
                  f"{one_line.stat().st_size / 1e6:.0f} MB")
            print(f"{'checkpoint':28} {'seconds':>8} {'peak RSS':>10} {'units':>6}")
            for name, path in cases:
                case_env = dict(env)
                if path is not None:
                    case_env["ZVK_TRANSLATE_CHECKPOINT"] = str(path)
                ms = [run_child(paper, case_env) for _ in range(runs)]
                seconds = min(m["seconds"] for m in ms)
                rss_mb = max(m["rss_kb"] for m in ms) / 1024
                print(f"{name:28} {seconds:8.2f} {rss_mb:8.0f} MB {ms[0]['units']:6d}", flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
