#!/usr/bin/env python3
"""Places the translation of every corpus paper and shows what came of it.

    python3 tools/place_corpus.py [--build build/tests] [--out DIR]
                                  [--pages 1,2] [--overlay] [FILE.pdf ...]

Starts the tests' stand-in chat-completions service on 127.0.0.1, answering
each segment with Chinese filler about as long as a real translation (every
formula placeholder kept), points the translator at it and runs the
`place_corpus` tool of a build (extract, translate, place every segment in a
real CJK subset font, blank the placed glyphs, write the runs) on each paper
(default: ../shared/corpus/papers/*.pdf). For each file it prints the keep
reasons counted, the coverage warning `save` gives, `qpdf --check`'s
verdict, and renders the chosen pages of the source and of the output side
by side as PNG files in the output folder, for a person to look at. Run by
hand."""

import argparse
import json
import os
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
CORPUS = ROOT.parent / "shared" / "corpus"
sys.path.insert(0, str(ROOT / "tests" / "support"))

from llm_server import LlmServer  # noqa: E402


def render(pdf, page, prefix):
    subprocess.run(["pdftoppm", "-r", "50", "-png", "-f", str(page), "-l", str(page), "-singlefile",
                    str(pdf), str(prefix)], check=True, capture_output=True)
    return Path(str(prefix) + ".png")


def side_by_side(left, right, target):
    """Both PNGs in one (source left) with Pillow when present; else both stay."""
    try:
        from PIL import Image
    except ImportError:
        return f"{left} {right}"
    with Image.open(left) as a, Image.open(right) as b:
        sheet = Image.new("RGB", (a.width + b.width + 10, max(a.height, b.height)), "gray")
        sheet.paste(a.convert("RGB"), (0, 0))
        sheet.paste(b.convert("RGB"), (a.width + 10, 0))
        sheet.save(target)
    left.unlink()
    right.unlink()
    return target


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=str(ROOT / "build" / "tests"))
    parser.add_argument("--out", default="/tmp/zvk-place-corpus")
    parser.add_argument("--pages", default="1,2")
    parser.add_argument("--overlay", action="store_true")
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()
    tool = Path(args.build) / "place_corpus"
    if not tool.exists():
        sys.exit(f"{tool} is missing: build the tests with their tools first "
                 f"(cmake -S . -B {args.build} -DZVK_BUILD_TESTS=ON -DZVK_BUILD_TOOLS=ON && cmake --build {args.build})")
    files = args.files or sorted(str(p) for p in (CORPUS / "papers").glob("*.pdf"))
    out = Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    options = {"jobs": 8}
    if args.overlay:
        options.update(output_mode="bilingual", bilingual_layout="overlay")
    pages = [int(p) for p in args.pages.split(",") if p]

    with LlmServer() as server:
        server.command({"answer_scale": 2})
        env = {k: v for k, v in os.environ.items() if not k.startswith("ZVK_")}
        env.update(ZVK_LLM_API_KEY="sk-test-key", ZVK_LLM_BASE_URL=server.base_url)
        result = subprocess.run([str(tool), str(out), "--options", json.dumps(options), *files], env=env,
                                capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(result.stderr)
    for line in result.stdout.splitlines():
        report = json.loads(line)
        name = Path(report["file"]).name
        if "error" in report:
            print(f"{name}: error: {report['error']}")
            continue
        check = subprocess.run(["qpdf", "--check", report["output"]], capture_output=True, text=True)
        verdict = "clean" if check.returncode == 0 else f"qpdf exit {check.returncode}"
        states = report["states"]
        reasons = ", ".join(f"{k} {v}" for k, v in sorted(report["reasons"].items(), key=lambda kv: -kv[1]))
        print(f"{name}: {report['pages']} pages, {report['glyphs']} glyphs; qpdf {verdict}")
        print(f"  states: {json.dumps(states)}")
        print(f"  kept: {reasons}")
        print(f"  warning: {report['warning'] or 'none'}")
        for page in pages:
            if page > report["pages"]:
                continue
            stem = out / f"{Path(name).stem}-p{page}"
            left = render(report["file"], page, str(stem) + "-source")
            right = render(report["output"], page, str(stem) + "-output")
            print(f"  page {page}: {side_by_side(left, right, Path(str(stem) + '.png'))}")


if __name__ == "__main__":
    main()
