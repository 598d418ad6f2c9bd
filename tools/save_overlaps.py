#!/usr/bin/env python3
"""Saves each paper in replace mode against the tests' stand-in service and
reads the output with pdfminer.six, an independent reader, to report per
paper:

  overlaps   characters of our CJK fonts (ZVKCJK) whose box overlaps a
             character of another font by more than a third of the smaller
             box (translated text drawn over text left in place)
  outside    characters of our CJK fonts not wholly inside the page's box
  moved      source-font characters drawn where the input has no such
             character (same text and font within 0.5 pt), each with the
             shift to the nearest one of the input; with --show N the first
             N of them are listed; with --where N the first N overlaps,
             each with the line of the character drawn under ours
             --keep DIR keeps the outputs there

    python3 tools/save_overlaps.py [FILE.pdf ...]   (default: every paper)
    python3 tools/save_overlaps.py --show 10 --where 10 --keep /tmp/out

The module used is the one `python3` imports (put a build first on
PYTHONPATH). A by-hand check, not a test."""

import logging
import math
import os
import sys
import tempfile
import warnings
from collections import defaultdict
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
CORPUS = ROOT.parent / "shared" / "corpus"
sys.path.insert(0, str(ROOT / "tests" / "support"))

logging.disable(logging.CRITICAL)
from pdfminer.high_level import extract_pages  # noqa: E402
from pdfminer.layout import LTChar, LTContainer  # noqa: E402

import zentavolurmix as z  # noqa: E402
from llm_server import LlmServer  # noqa: E402

CELL = 20.0


def chars_by_page(path):
    """[(page box, [LTChar ...]) ...] as pdfminer reads the file."""
    pages = []
    for layout in extract_pages(str(path)):
        found = []

        def walk(item):
            if isinstance(item, LTChar):
                found.append(item)
            elif isinstance(item, LTContainer):
                for child in item:
                    walk(child)
        walk(layout)
        pages.append((layout.bbox, found))
    return pages


def is_ours(char):
    return "ZVKCJK" in char.fontname


def area(box):
    return max(0.0, box[2] - box[0]) * max(0.0, box[3] - box[1])


def overlap(a, b):
    return area((max(a[0], b[0]), max(a[1], b[1]), min(a[2], b[2]), min(a[3], b[3])))


def grid(chars):
    cells = defaultdict(list)
    for c in chars:
        for gx in range(int(c.x0 // CELL), int(c.x1 // CELL) + 1):
            for gy in range(int(c.y0 // CELL), int(c.y1 // CELL) + 1):
                cells[(gx, gy)].append(c)
    return cells


def box(c):
    return (c.x0, c.y0, c.x1, c.y1)


def line_of(char, chars):
    """The text of the characters on `char`'s baseline near it, in x order."""
    same = [c for c in chars if abs(c.matrix[5] - char.matrix[5]) < 1.0 and abs(c.x0 - char.x0) < 120]
    return "".join(c.get_text() for c in sorted(same, key=lambda c: c.x0))


def check(source, output):
    overlaps, outside, moved, kept = 0, 0, [], 0
    where = []
    source_pages = chars_by_page(source)
    for page_number, ((page_box, chars), (_, source_chars)) in enumerate(
            zip(chars_by_page(output), source_pages), start=1):
        ours = [c for c in chars if is_ours(c) and c.get_text().strip()]
        others = [c for c in chars if not is_ours(c) and c.get_text().strip()]
        cells = grid(others)
        for c in ours:
            b = box(c)
            if b[0] < page_box[0] - 0.5 or b[1] < page_box[1] - 0.5 or b[2] > page_box[2] + 0.5 \
                    or b[3] > page_box[3] + 0.5:
                outside += 1
            seen = set()
            for gx in range(int(c.x0 // CELL), int(c.x1 // CELL) + 1):
                for gy in range(int(c.y0 // CELL), int(c.y1 // CELL) + 1):
                    for o in cells.get((gx, gy), ()):
                        if id(o) in seen:
                            continue
                        seen.add(id(o))
                        smaller = min(area(b), area(box(o)))
                        if smaller > 0 and overlap(b, box(o)) > smaller / 3:
                            overlaps += 1
                            where.append((page_number, c.get_text(), round(c.x0, 1), round(c.y0, 1),
                                          o.fontname, line_of(o, others)))
                            break
                    else:
                        continue
                    break
        by_key = defaultdict(list)
        for s in source_chars:
            by_key[(s.get_text(), s.fontname)].append(s)
        for o in others:
            candidates = by_key.get((o.get_text(), o.fontname), [])
            if any(abs(s.matrix[4] - o.matrix[4]) <= 0.5 and abs(s.matrix[5] - o.matrix[5]) <= 0.5
                   for s in candidates):
                kept += 1
                continue
            if candidates:
                nearest = min(candidates, key=lambda s: math.hypot(s.matrix[4] - o.matrix[4],
                                                                   s.matrix[5] - o.matrix[5]))
                shift = (o.matrix[4] - nearest.matrix[4], o.matrix[5] - nearest.matrix[5])
            else:
                shift = None
            moved.append((page_number, o.get_text(), o.fontname, shift))
    return overlaps, outside, moved, kept, where


def main(argv):
    show = int(argv[argv.index("--show") + 1]) if "--show" in argv else 0
    show_where = int(argv[argv.index("--where") + 1]) if "--where" in argv else 0
    keep = Path(argv[argv.index("--keep") + 1]) if "--keep" in argv else None
    files = [Path(a) for a in argv if a.endswith(".pdf")] or sorted((CORPUS / "papers").glob("*.pdf"))
    warnings.simplefilter("ignore")
    with LlmServer() as server, tempfile.TemporaryDirectory(prefix="zvk-overlaps-") as directory:
        server.command({"answer_scale": 2})
        os.environ["ZVK_LLM_API_KEY"] = "sk-check"
        os.environ["ZVK_LLM_BASE_URL"] = server.base_url
        print(f"{'paper':48} {'overlaps':>8} {'outside':>7} {'moved':>6} {'kept':>6}")
        for path in files:
            output = (keep or Path(directory)) / (path.stem + ".pdf")
            output.parent.mkdir(parents=True, exist_ok=True)
            z.save(str(path), str(output), '{"jobs": 8}')
            overlaps, outside, moved, kept, overlapping = check(path, output)
            print(f"{path.name[:48]:48} {overlaps:8d} {outside:7d} {len(moved):6d} {kept:6d}", flush=True)
            for page, text, font, shift in moved[:show]:
                where = f"({shift[0]:+.1f}, {shift[1]:+.1f})" if shift else "no such character in the input"
                print(f"    page {page} {text!r} {font}: {where}")
            seen_lines = set()
            for page, text, x, y, font, line in overlapping:
                if len(seen_lines) >= show_where:
                    break
                if (page, line) in seen_lines:
                    continue
                seen_lines.add((page, line))
                print(f"    overlap page {page} at ({x}, {y}) {text!r} over {font}: {line!r}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
