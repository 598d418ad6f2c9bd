"""Listing lines of the input that the output no longer draws.

A listing line is a text line (as pdfminer's layout analysis reads it: an
independent reader) whose characters are at least 90% of a monospaced font
and hold four or more letters or digits. A font is monospaced when its
letters are all one width: at least six different letters, one narrow (i, l,
I, j, t, f) and one wide (m, w, M, W), measured as advance over size, within
3% of each other over the whole document. This sees fonts by their glyphs,
not their names, so a typewriter face named anything counts.

A listing line is replaced when fewer than 80% of its characters are drawn
on its page of the output in the same font (anywhere on the page: a listing
moved whole is kept, not replaced).

    python3 tools/listing_check.py --outputs DIR [FILE.pdf ...]

reads the outputs from DIR (save_overlaps.py --keep DIR writes them);
save_overlaps.py reports the count of each paper as its "code" column."""

import sys
from collections import Counter, defaultdict
from pathlib import Path

from saved_papers import CORPUS, Saver, is_ours, layout_pages
from pdfminer.layout import LTChar, LTContainer, LTTextLine

NARROW, WIDE = set("ilIjtf"), set("mwMW")


def _walk(item, kind):
    """The layout items of `kind` in `item`, depth first (none inside one)."""
    if isinstance(item, kind):
        yield item
    elif isinstance(item, LTContainer):
        for child in item:
            yield from _walk(child, kind)


def _chars(item):
    return _walk(item, LTChar)


def _lines(item):
    return _walk(item, LTTextLine)


def em_width(char):
    return (char.x1 - char.x0) / char.size if char.upright and char.size > 0 else None


def monospaced_fonts(pages):
    """The names of the fonts whose letters are all one width."""
    widths = defaultdict(lambda: defaultdict(list))
    for layout in pages:
        for c in _chars(layout):
            text = c.get_text()
            w = em_width(c)
            if w and len(text) == 1 and text.isascii() and text.isalpha():
                widths[c.fontname][text].append(w)
    found = set()
    for font, by_letter in widths.items():
        if len(by_letter) < 6 or not (NARROW & by_letter.keys()) or not (WIDE & by_letter.keys()):
            continue
        typical = [sorted(ws)[len(ws) // 2] for ws in by_letter.values()]
        if max(typical) > 0 and (max(typical) - min(typical)) / max(typical) < 0.03:
            found.add(font)
    return found


def listing_lines(pages, mono):
    """[(page number, text, Counter of (character, font))] of the listing lines."""
    found = []
    for number, layout in enumerate(pages, start=1):
        for line in _lines(layout):
            chars = [c for c in _chars(line) if c.get_text().strip()]
            if not chars:
                continue
            in_mono = [c for c in chars if c.fontname in mono]
            if len(in_mono) < 0.9 * len(chars) or sum(c.get_text().isalnum() for c in in_mono) < 4:
                continue
            found.append((number, line.get_text().strip(),
                          Counter((c.get_text(), c.fontname) for c in chars)))
    return found


def listing_check(source, output):
    """[(page number, text)] of the source's listing lines the output replaced."""
    mono = monospaced_fonts(layout_pages(source))
    if not mono:
        return []
    source_pages = layout_pages(source, analysed=True)
    drawn = []
    for layout in layout_pages(output):
        drawn.append(Counter((c.get_text(), c.fontname) for c in _chars(layout)
                             if not is_ours(c) and c.get_text().strip()))
    replaced = []
    for number, text, wanted in listing_lines(source_pages, mono):
        have = drawn[number - 1] if number <= len(drawn) else Counter()
        present = sum(min(n, have[key]) for key, n in wanted.items())
        if present < 0.8 * sum(wanted.values()):
            replaced.append((number, text))
    return replaced


def main(argv):
    outputs = Path(argv[argv.index("--outputs") + 1]) if "--outputs" in argv else None
    files = [Path(a) for a in argv if a.endswith(".pdf")] or sorted((CORPUS / "papers").glob("*.pdf"))
    with Saver(None, outputs) as saver:
        for path in files:
            replaced = listing_check(path, saver.output(path))
            print(f"{path.name[:48]:48} {len(replaced):5d}", flush=True)
            for page, text in replaced:
                print(f"    page {page}: {text[:100]!r}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
