#!/usr/bin/env python3
"""Saves each paper in replace mode against the tests' stand-in service and
reads the output with pdfminer.six, an independent reader, to report per
paper:

  overlaps   characters of our CJK fonts (ZVKCJK) whose box overlaps a
             character of another font by more than a third of the smaller
             box (translated text drawn over text left in place)
  ink        characters of our CJK fonts whose ink lies on ink that stays, at
             the pixel level: the output rendered once without our CJK text
             and once with nothing else; a character counts when 4 or more
             pixels at 144 dpi are dark in both. Unlike the boxes above this
             sees rules and other paths, and it does not take pdfminer's box
             of a character (the font's declared descent up one em, which for
             TeX's math fonts lies a line below or beside the glyph) for ink
  outside    characters of our CJK fonts not wholly inside the page's box
  moved      source-font characters drawn where the input has no such
             character (same text and font within 0.5 pt), each with the
             shift to the nearest one of the input; with --show N the first
             N of them are listed; with --where N the first N overlaps,
             each with the line of the character drawn under ours
             and the first N characters on ink; --keep DIR keeps the
             outputs there

and, over placed lines (our CJK characters grouped by baseline, each taken
from 0.1 em below its baseline to 0.8 em above, where an ideograph's ink
lies), each as a count of lines:

  pp         placed lines that touch another placed line
  pk         placed lines that touch a character left in place (a third of
             the character's box inside the line; a character drawn where
             the input has none such, a formula moved into its slot, is not
             left in place)
  rule       placed lines crossed or touched by a drawn rule: a stroked
             straight line, a filled or stroked rectangle or an image at most
             2.5 pt thick, or an edge of a stroked box; white paths are none,
             and a rule under the baseline is the line's own underline
  side       placed lines lying on the other side of a rule or box edge than
             their source text
  heading    placed lines lying on the other side of a section heading of
             the input than their source text (above the heading of their
             own section, or below the next one)

and two more, of text moved across structure:

  cross      lines of characters of the input's fonts drawn away from where
             the input has them (a kept note, a redrawn listing line), with a
             rule of the input between the two places (a note drawn up over
             its separator)
  hmove      headings of the input (as for heading, the size measured
             against the document's body text), gone from the output, with
             no placed line over their width from half a size under their
             baseline to 2 sizes (12 pt at least) over it (a heading drawn
             far up, or down into its section)

one of gaps:

  gap        placed lines with a gap wider than 1.5 em between two of their
             items (ideographs, a formula in its slot) where the input has
             no blank channel from two lines over the line to two under it
             (tools/line_gaps.py): a justified line's stretched word space or
             a shortened label that left the text after it standing apart

and one of code: listing lines of the input (lines of a monospaced font)
that the output no longer draws (tools/listing_check.py says how each is
found).

A placed line's source text is the text of the input it stands on: the
input's lines that are gone from the output and share part of its box. A
line standing where nothing was gone is measured against the nearest gone
line above or below it in its column; a rule or heading between the two
counts. Headings are the input's lines of at most 80 characters that are
wholly bold or set 15% above the page's body size and start with a capital
or a digit. With --where N the first N placed lines of each count are
listed.

    python3 tools/save_overlaps.py [FILE.pdf ...]   (default: every paper)
    python3 tools/save_overlaps.py --show 10 --where 10 --keep /tmp/out
    python3 tools/save_overlaps.py --outputs DIR [FILE.pdf ...]

With --outputs nothing is saved: the outputs are read from DIR, one per
input under the input's file name (as tools/place_corpus writes them).
Otherwise the module used is the one `python3` imports (put a build first
on PYTHONPATH). A by-hand check, not a test.

A count that stays for a reason other than a fault of the rewrite has a row
in NOTES below, printed under its paper as "note"."""

import math
import subprocess
import sys
import tempfile
import warnings
from collections import defaultdict
from pathlib import Path

import numpy as np
from PIL import Image
from pypdf import PdfReader, PdfWriter
from pypdf.generic import ContentStream, NameObject

from saved_papers import CORPUS, Saver, chars_by_page, is_ours
from structure_checks import read_pages, structure_check
from listing_check import listing_check
from line_gaps import line_gaps

CELL = 20.0

# (paper, kind, pages, why): counts looked at on the rendered pages and
# found to be no fault of the rewrite.
NOTES = [
    ("mono04.pdf", "overlaps", "3",
     "the arrow of a note's 'or \u2192 either ... or' (a Type 3 font), redrawn as a formula in its slot right "
     "after the last ideograph of the note's last line: pdfminer boxes it from 59.8 to 69.1 over a baseline at "
     "about 55, onto the last ideograph of the line above (boxed from 64.7); its ink runs from 56.5 to 60.0, "
     "x 522.3 to 531.1, 6 pt under that ideograph's (from 66.0) and clear of the ideograph before it on its own "
     "line (ink to 521.8); the source's arrows are boxed as high over their baselines (734.2 over 725.8 on "
     "page 4); ink 0"),
    ("mono04.pdf", "overlaps", "4",
     "as on page 3: the arrows of the items 'Phrasal replacements: ... \u2192 ...' and 'Intra-phrasal "
     "reorderings: ... \u2192 ...', redrawn in their slots right after the last ideograph of each item's "
     "second line (its text from 336.4, where the source's line starts): pdfminer boxes them from 709.6 to "
     "720.0 over a baseline at 703.4 and from 685.0 to 695.4 over 678.8, onto two ideographs each of the "
     "item's first line (boxed from 713.7 and 689.1); their ink runs from 704.3 to 709.3 and 680.0 to "
     "685.0, x 389.6 to 399.6, 5 pt under those ideographs' (from 714.6 and 690.0); ink 0"),
    ("2302.07302v1.pdf", "gap", "1",
     "the CCS line's arrow (txsys), redrawn as a formula right after the line's last ideograph (269.0), is "
     "boxed by pdfminer from 292.7 (its line's ideographs from 292.4, the next column's line from 293.1) and "
     "counts on that next column's line, with the margin's line number and the bullet; its own line's "
     "ideographs, 59.2 to 269.0, fill the gap"),
    ("c921a74c209e720534939dfa191d639e647dd242.pdf", "hmove", "4",
     "'Table 2).' is the last line of a paragraph, set bold as the paper sets its table references, and is "
     "taken for a heading; the paragraph, whole now that its ragged lines run on, is placed from its first "
     "line down and its shorter answer ends above where that line stood"),
    ("P14-1059.pdf", "side", "3",
     "the paragraph over the footnote rule runs on into the free room under its last line; a line set "
     "where nothing was gone is measured against the nearest gone line, here the footnote under the "
     "rule, not its own paragraph above it"),
    ("bohnet09.pdf", "side", "3",
     "as in P14-1059: a caption's paragraph over a table runs on into the free room under its last line, "
     "above the table's top rule (drawn as an image one pixel high, counted as a rule); the line set there "
     "is measured against the nearest gone line, the table's title under that rule"),
    ("ephaptic-coupling.pdf", "side", "4, 5",
     "as in P14-1059: a column's last paragraph runs on down towards the running foot's rule, and is "
     "measured against the foot's text under the rule; page 5's last line counts as four pieces (its "
     "ideographs, '0.5', the raised note '20' of 'estimates20', '100252\u20134Hz' with the range and its "
     "unit held whole), the note drawn as a marker of its own"),
    ("ephaptic-coupling.pdf", "overlaps", "2",
     "with this tool's answers, placeholders and digits only, a line of variables set in the text's italic "
     "(V with its lowered index, each a formula in its slot) stands under a line ending in V_m: the raised "
     "notes '19,19' after the lower line's V_m are boxed by pdfminer up to 204.0, the upper V_m's lowered "
     "'m' down to 201.7 (x 442.2 to 447.7), so the comma's and a digit's boxes reach into the index's; the "
     "source sets index and notes as far below and above their baselines, and their inks stay apart (ink 0)"),
    ("bohnet09.pdf", "overlaps, pk", "2",
     "signs of display formulas kept in place that pdfminer boxes from their font's declared descent, "
     "onto the translated line under them: the big sum sign (CMEX10, descent 2.96 em: boxed 685.5 to "
     "695.5, while its ink, where our extraction boxes it, runs from 705.1 to 715.0, 8.5 pt above the "
     "ideographs) and the signs of 'w0...w1<NxN>' (CMSY10, descent 0.96 em; the angle brackets' ink "
     "ends 0.25 em under their baseline, 3.5 pt above the ideographs); the paragraph that holds those "
     "signs goes on with the sentence of the line over it and starts flush, as in the source, which "
     "moves its last line's ideographs into two more of the CMSY10 boxes; the formula "
     "'E = <N x N> (0..n)', one placeholder now that it holds its bracket pairs whole, is boxed so "
     "too; ink 0"),
    ("bohnet09.pdf", "overlaps", "3",
     "as on page 2: the formula 'w f_Tx * w f_T'x * w' travels whole, its stars (CMSY10) with it, into its "
     "slot at the end of a translated line; pdfminer boxes a star from the font's declared descent onto the "
     "ideograph of the line under it (238.9, 100.0), while its ink stays above that line's (ink 0)"),
    ("0807.3577.pdf", "overlaps, pk", "6, 11, 12",
     "as in bohnet09: the big brackets (CMEX10) of display formulas under a translated line; pdfminer's "
     "box of each reaches up to the line, their ink stays 7 pt below the ideographs' (ink 0); on page 12 "
     "the item '(v) Models 6 and 7' keeps a line of its own, as page 11's '(i)' does, so the paragraph "
     "under it ends a line lower, over (A.7)'s brackets; on page 11 the closing '[9]' of a paragraph "
     "stands on the line over (A.2), inside the box of its integral"),
    ("0807.3577.pdf", "overlaps", "4",
     "the radicals of x\u221a\u2212h and the integrals before them (CMEX10, no text), moved with their "
     "formulas into their slots on the line under a translated line: TeX draws a radical (CMSY10) or "
     "an integral down from its origin, which stands 0.8 em over its baseline; pdfminer boxes it from "
     "that origin up one em (235.7 to 247.7) onto the ideographs (boxed from 238.0), while its ink runs "
     "from 222.5 to 236.2, under theirs, as the source sets it under its own line above (ink 0)"),
    ("agarwal11.pdf", "pk, overlaps", "4, 5, 6",
     "as in bohnet09: pdfminer boxes CMEX10's signs from the font's declared descent (2.35 em), more "
     "than a line below their ink: a wide hat over a letter (')'), the top of a big brace ('&') or "
     "radical ('/') left in place is boxed on the translated line under it, and so are the signs that "
     "move with their formulas into a slot on the line over a translated line: the inline sum ('.', "
     "page 4, its ink from 136.5 up, the ideographs under it boxed up to 131.5), the wide tildes ('66') "
     "and a wide hat (')') of page 6; each sign's ink stays above the ideographs' (by 1.5 pt at the "
     "least; ink 0)"),
    ("agarwal11.pdf", "pk, overlaps", "3, 4, 5, 6",
     "as with CMEX10, pdfminer boxes CMSY10's and CMSY7's signs from the fonts' declared descent, 0.95 em "
     "under the baseline up to 0.05 em over it, under their ink: a subscript's '\u2264' (page 3, "
     "R(V)\u2264 1 under sup), norm bars and the '\u221e' of their index, '\u2208', '\u00b7' and 'R' on the "
     "line over a translated line are boxed onto it; their inks stay 2 to 7 pt above the ideographs' (page "
     "3's '\u2264': its ink from y 400.0, the ideographs' up to 397.0; page 3's \u2016\u0398\u2016\u221e: the "
     "bars' ink from y 399.0, the digits' under it up to 396.7; ink 0)"),
    ("agarwal11.pdf", "overlaps", "4, 5, 6",
     "italic text (CMTI10) and math italic (CMMI10) are set slanted by a quarter em, and pdfminer boxes a "
     "slanted character by its sheared box, wider than its advance: an ideograph or digit ends its box on "
     "the formula drawn next in the same line's slot (',', '(', 'c'), whose inks stay 0.8 to 1.8 pt apart; "
     "a number of the text between two slots (the 0 of N(0, nu^2/(d1 d2)), page 5) stands inside the "
     "sheared boxes of the brackets around it, its ink clear of theirs (ink 0)"),
    ("agarwal11.pdf", "cross", "5",
     "the '\u2016\u0398\u22c6\u2016\u221e \u2264' of 'satisfies \u2016\u0398\u22c6\u2016\u221e \u2264 "
     "\u03b1/\u221a(d1 d2)' (source y 246.9) travels whole in its paragraph's slot, drawn at y 184.6 inside "
     "that paragraph; the like formula of Corollary 1 at y 91.5 is matched instead, and the fraction bar of "
     "a formula (y 174.0) counts as the rule between them: no rule of the page's structure lies there; "
     "and the radicand 'log(d1d2)/(d1d2)' of the right column's top line (source y 703.7), whose line is "
     "translated now, wraps with its bars and its big radical sign to the next line (the bars from 710.9 "
     "and 701.4 drawn with the sign over them), under the fraction bars of 8\u03bd/\u221ad1 and 8\u03bd/\u221ad2 moved to "
     "686.2 and 685.1 on the line above, which count as the rule it crossed: formula bars, no rule of the "
     "page's structure"),
    ("glia-calcium-waves.pdf", "cross", "2",
     "a charge (the 2 and the sign without text of Ca2+) moves whole into its slot; the stand-in's answer "
     "(filler, then the numbers and placeholders in source order) ends in a line of slots alone, with no "
     "ideograph on it, so the charges raised over that line (y 303.1, the slots' line at 300.1) stand in no "
     "placed line and are matched with the nearest charge of the source, under the figure's rule; saved "
     "with another answer (answer_words 1.6) every charge stands in a line of ideographs"),
    ("pdkids.pdf", "ink", "1, 17, 55",
     "underlines the source draws under a title, a heading and link texts stay under the words set "
     "there; ideographs (to 0.12 em) and Latin descenders reach under the baseline onto them, as the "
     "source's letters do"),
]

# Operators that show text, and those that paint anything else.
SHOWS = {b"Tj", b"TJ", b"'", b'"'}
PAINT = {b"Do", b"sh", b"f", b"F", b"f*", b"B", b"B*", b"b", b"b*", b"S", b"s", b"INLINE IMAGE"}


def our_fonts(page):
    """The resource names of the page's fonts that are ours."""
    res = page.get("/Resources") or {}
    fonts = res.get_object().get("/Font") if res else None
    names = set()
    if fonts:
        for name, ref in fonts.get_object().items():
            if "ZVKCJK" in str(ref.get_object().get("/BaseFont", "")):
                names.add(name)
    return names


def ink_layer(path, out, keep_ours):
    """Writes `path` to `out` with only our CJK text shown (keep_ours) or
    with everything but it. Our text is drawn in the page's own content, so
    only the pages' streams are filtered; annotations go with the rest."""
    w = PdfWriter(clone_from=str(path))
    for page in w.pages:
        ours = our_fonts(page)
        content = page.get_contents()
        if content is None:
            continue
        cs = ContentStream(content, w)
        font, stack, ops = None, [], []
        for operands, op in cs.operations:
            if op == b"q":
                stack.append(font)
            elif op == b"Q" and stack:
                font = stack.pop()
            elif op == b"Tf":
                font = operands[0]
            if op in SHOWS:
                mine = font in ours
                if mine != keep_ours:
                    continue
            elif keep_ours and op in PAINT:
                continue
            ops.append((operands, op))
        cs.operations = ops
        page.replace_contents(cs)
        if keep_ours and "/Annots" in page:
            del page[NameObject("/Annots")]
    w.write(str(out))


def render(pdf, dpi, tmp, tag):
    """Every page of `pdf` as a grey image (an array), in page order."""
    base = Path(tmp) / tag
    subprocess.run(["pdftoppm", "-r", str(dpi), "-gray", str(pdf), str(base)], check=True, capture_output=True)
    return [np.asarray(Image.open(p)) for p in sorted(Path(tmp).glob(tag + "-*.pgm"), key=lambda p: int(p.stem.rsplit("-", 1)[1]))]


def ink_overlaps(output, ours_by_page, dpi=144, min_pixels=4):
    """ours_by_page: [[(x0, y0, x1, y1), ...] per page] in PDF units. Returns [(page, box, pixels)] of our
    characters with at least min_pixels pixels of their ink on ink that stays."""
    found = []
    with tempfile.TemporaryDirectory() as tmp:
        ink_layer(output, Path(tmp) / "k.pdf", False)
        ink_layer(output, Path(tmp) / "c.pdf", True)
        kept, mine = render(Path(tmp) / "k.pdf", dpi, tmp, "k"), render(Path(tmp) / "c.pdf", dpi, tmp, "c")
        reader = PdfReader(str(output))
        scale = dpi / 72.0
        for n, (k, c, boxes) in enumerate(zip(kept, mine, ours_by_page), start=1):
            crop = reader.pages[n - 1].cropbox
            both = (k < 160) & (c < 160)
            for b in boxes:
                x0 = int((b[0] - float(crop.left)) * scale); x1 = int((b[2] - float(crop.left)) * scale) + 1
                y0 = int((float(crop.top) - b[3]) * scale); y1 = int((float(crop.top) - b[1]) * scale) + 1
                x0, y0 = max(x0, 0), max(y0, 0)
                pixels = int(both[y0:y1, x0:x1].sum())
                if pixels >= min_pixels:
                    found.append((n, b, pixels))
    return found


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
    overlaps, outside, moved, kept, where = char_overlaps(source, output)
    ours_by_page = [[box(c) for c in chars if is_ours(c) and c.get_text().strip()]
                    for _, chars in chars_by_page(output)]
    on_ink = ink_overlaps(output, ours_by_page)
    return overlaps, outside, moved, kept, where, on_ink


def char_overlaps(source, output, with_moved=True):
    """The counts of check() that pdfminer's characters give, without the
    rendering of the ink test; without `with_moved`, moved and kept are
    left empty (their search is slow on pages of many like characters)."""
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
        if not with_moved:
            continue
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


def gap_check(source, output):
    """[(page, description)] per placed line with a gap the input lacks."""
    found = []
    for page, ((out_chars, _), (src_chars, _)) in enumerate(zip(read_pages(output), read_pages(source)), start=1):
        for baseline, x0, x1, ems, before, after in line_gaps(out_chars, src_chars):
            found.append((page, f"{before!r} | {after!r} at {baseline:.1f}: {x0:.1f} to {x1:.1f}, {ems:.1f} em"))
    return found


def main(argv):
    show = int(argv[argv.index("--show") + 1]) if "--show" in argv else 0
    show_where = int(argv[argv.index("--where") + 1]) if "--where" in argv else 0
    keep = Path(argv[argv.index("--keep") + 1]) if "--keep" in argv else None
    outputs = Path(argv[argv.index("--outputs") + 1]) if "--outputs" in argv else None
    files = [Path(a) for a in argv if a.endswith(".pdf")] or sorted((CORPUS / "papers").glob("*.pdf"))
    warnings.simplefilter("ignore")
    with Saver(keep, outputs) as saver:
        print(f"{'paper':48} {'overlaps':>8} {'ink':>5} {'outside':>7} {'moved':>6} {'kept':>6}"
              f" {'pp':>4} {'pk':>4} {'rule':>4} {'side':>4} {'heading':>7} {'cross':>5} {'hmove':>5} {'code':>4}"
              f" {'gap':>4}")
        for path in files:
            output = saver.output(path)
            overlaps, outside, moved, kept, overlapping, on_ink = check(path, output)
            found = structure_check(path, output)
            found["code"] = listing_check(path, output)
            found["gap"] = gap_check(path, output)
            counts = " ".join(f"{len(found[k]):{w}d}" for k, w in
                              (("pp", 4), ("pk", 4), ("rule", 4), ("side", 4), ("heading", 7), ("cross", 5),
                               ("hmove", 5), ("code", 4), ("gap", 4)))
            print(f"{path.name[:48]:48} {overlaps:8d} {len(on_ink):5d} {outside:7d} {len(moved):6d} {kept:6d}"
                  f" {counts}", flush=True)
            for paper, kinds, pages, why in NOTES:
                if paper == path.name:
                    print(f"    note {kinds} (page {pages}): {why}")
            for name in ("pp", "pk", "rule", "side", "heading", "cross", "hmove", "code", "gap"):
                for page, what in found[name][:show_where]:
                    print(f"    {name} page {page}: {what}")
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
            for page, (x0, y0, x1, y1), pixels in on_ink[:show_where]:
                print(f"    ink page {page} at ({x0:.1f}, {y0:.1f}, {x1:.1f}, {y1:.1f}): {pixels} pixels")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
