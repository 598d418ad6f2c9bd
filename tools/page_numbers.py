#!/usr/bin/env python3
"""Number strings of each page that the output no longer shows. Each paper is
saved in replace mode against the tests' stand-in service answering with
Chinese of a real translation's length (1.6 ideographs per English word; it
keeps the placeholder tokens and drops everything else, as a translator may
that garbles what it reads as words), so a number that does not travel as a
placeholder whole is lost or changed here. Both files are read with
pdftotext, an independent reader; a number string is a run of digits with
any '.', ',' or ':' between two digits (2.2, 1,000, 14:1). Per page, the
strings of the source that the output's page holds fewer times are listed.

    python3 tools/page_numbers.py [FILE.pdf ...]   (default: every paper)
    python3 tools/page_numbers.py --keep DIR       (keep the outputs)

One row a paper: the count of missing strings, then (with -v) each as
"p{page}:{string}", "x{n}" after one missing n times. Pages the output
draws differently (a number in a figure read apart, a spaced thousands
group joined) show up as well: a by-hand check, not a test. The module used
is the one `python3` imports (put a build first on PYTHONPATH)."""

import argparse
import collections
import json
import os
import re
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
CORPUS = ROOT.parent / "shared" / "corpus"
sys.path.insert(0, str(ROOT / "tests" / "support"))

NUMBER = re.compile(r"\d+(?:[.,:]\d+)*")


def page_texts(path):
    out = subprocess.run(["pdftotext", "-layout", str(path), "-"], capture_output=True, text=True).stdout
    return out.split("\f")


def missing_numbers(source, output):
    missing = []
    for page, (a, b) in enumerate(zip(page_texts(source), page_texts(output)), start=1):
        lost = collections.Counter(NUMBER.findall(a)) - collections.Counter(NUMBER.findall(b))
        missing += [f"p{page}:{text}" + (f"x{n}" if n > 1 else "") for text, n in lost.items()]
    return missing


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("files", nargs="*", type=Path)
    parser.add_argument("--keep", type=Path, help="keep the outputs in this folder")
    parser.add_argument("-v", action="store_true", help="list the missing strings")
    args = parser.parse_args(argv)
    files = args.files or sorted((CORPUS / "papers").glob("*.pdf"))

    import zentavolurmix
    from llm_server import LlmServer

    total = 0
    with LlmServer() as server, tempfile.TemporaryDirectory(prefix="zvk-numbers-") as tmp:
        server.command({"answer_words": 1.6})
        os.environ["ZVK_LLM_API_KEY"] = "sk-check"
        os.environ["ZVK_LLM_BASE_URL"] = server.base_url
        folder = args.keep or Path(tmp)
        folder.mkdir(parents=True, exist_ok=True)
        for path in files:
            output = folder / (path.stem + ".pdf")
            try:
                zentavolurmix.save(str(path), str(output), json.dumps({"jobs": 8}))
            except Exception as e:  # a paper that fails is reported, the others go on
                print(f"{path.name:48} error: {e}")
                continue
            missing = missing_numbers(path, output)
            total += len(missing)
            print(f"{path.name:48} {len(missing):5}" + ("  " + " ".join(missing) if args.v else ""), flush=True)
    print(f"{'total':48} {total:5}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
