#!/usr/bin/env python3
"""Translated units whose source is gone from the output but whose
translation is not drawn anywhere near: English erased, or redrawn as it
was, where the translation should stand. Each paper is saved in replace mode
against the tests' stand-in service (saved_papers.Saver) and the output read
back with pdfminer.six. The stand-in answers as long and as varied as a real
translation (1.6 ideographs per English word).

A unit counts when its answer holds an ideograph and its source glyphs with
a letter or digit are erased: fewer than half of them are still drawn by a
font of the input within 0.5 pt of their origin. Its translation counts as
placed when one of its three-ideograph pieces (a shorter run of ideographs
whole) stands in the ideographs our CJK fonts draw on its page or the next
(a paragraph runs on to the next column or page).

    python3 tools/placed_units.py [FILE.pdf ...]   (default: every paper)
    python3 tools/placed_units.py --keep DIR       (keep the outputs)

One row a paper: units counted, those without placed text ("unplaced"), and
of those the ones whose source our fonts draw again as it was on the page
("as-is": a name line, a date, an address: English by intent, or English
where the translation belongs), then the first few of the others, drawn
neither way, as "p{page} {source}". The module used is the one `python3`
imports (put a build first on PYTHONPATH). A by-hand check, not a test."""

import argparse
import sys
from collections import defaultdict
from pathlib import Path

from saved_papers import CORPUS, Saver, chars_by_page, is_ours

SHOWN = 5
NEAR = 0.5
ANSWER_WORDS = 1.6


def is_ideograph(c):
    return "\u3400" <= c <= "\u9fff" or "\uf900" <= c <= "\ufaff"


def pieces(text):
    """The three-ideograph pieces of the runs of ideographs of `text`; a
    shorter run (ideographs between numbers) is a piece of its own."""
    runs, run = [], ""
    for c in text:
        if is_ideograph(c):
            run += c
        elif run:
            runs.append(run)
            run = ""
    if run:
        runs.append(run)
    return {r[i:i + 3] for r in runs for i in range(max(1, len(r) - 2))}


def letters(text):
    return "".join(c for c in text if c.isascii() and c.isalnum())


def page_views(output):
    """Per page: the ideographs our fonts draw (in pdfminer's order, each
    line's run apart), the ASCII letters and digits they draw, and the input
    fonts' characters by text."""
    views = []
    for _, chars in chars_by_page(output):
        ours = "".join(c.get_text() if is_ours(c) and is_ideograph(c.get_text()) else "\n" for c in chars)
        latin = letters("".join(c.get_text() for c in chars if is_ours(c)))
        theirs = defaultdict(list)
        for c in chars:
            if not is_ours(c):
                theirs[c.get_text()].append((c.matrix[4], c.matrix[5]))
        views.append((ours, latin, theirs))
    return views


def erased(glyphs, theirs):
    counted = [g for g in glyphs if g["unicode"].isascii() and g["unicode"].isalnum()]
    if not counted:
        return False
    kept = 0
    for g in counted:
        x, y = g["matrix"][4], g["matrix"][5]
        kept += any(abs(x - a) <= NEAR and abs(y - b) <= NEAR for a, b in theirs.get(g["unicode"], ()))
    return 2 * kept < len(counted)


def check(saver, path):
    output = saver.output(path)
    document = saver.translate(path)
    glyphs = {g["id"]: g for g in document["glyphs"]}
    views = page_views(output)
    counted, as_is, missing = 0, 0, []
    for unit in document["translations"]:
        want = pieces(unit["translated"])
        own = [glyphs[i] for i in unit["glyph_ids"] if i in glyphs]
        if not want or not own or unit["translated"] == unit["source"]:
            continue
        page = own[0]["page_index"]
        if page >= len(views) or not erased(own, views[page][2]):
            continue
        counted += 1
        near = "\n".join(views[p][0] for p in (page, page + 1) if p < len(views))
        if any(piece in near for piece in want):
            continue
        if letters(unit["source"]) in views[page][1]:
            as_is += 1
        else:
            missing.append(f"p{page + 1} {unit['source'][:60]}")
    return counted, as_is, missing


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("files", nargs="*", type=Path)
    parser.add_argument("--keep", type=Path)
    args = parser.parse_args(argv)
    files = args.files or sorted((CORPUS / "papers").glob("*.pdf"))
    with Saver(args.keep, None) as saver:
        # Answers of a real translation's length and variety: filler would
        # put the same pieces everywhere.
        saver.server.command({"answer_words": ANSWER_WORDS})
        return report(saver, files)


def report(saver, files):
    totals = [0, 0, 0]
    print(f"{'paper':46} {'erased':>7} {'unplaced':>8} {'as-is':>6}")
    for path in files:
        counted, as_is, missing = check(saver, path)
        row = [counted, as_is + len(missing), as_is]
        totals = [a + b for a, b in zip(totals, row)]
        print(f"{path.name:46} {row[0]:7} {row[1]:8} {row[2]:6}", flush=True)
        for line in missing[:SHOWN]:
            print(f"    {line}")
    print(f"{'total':46} {totals[0]:7} {totals[1]:8} {totals[2]:6}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
