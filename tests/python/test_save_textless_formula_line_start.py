"""Ink drawn without text stays where the source drew it, and translated
text keeps clear of it. A sign in a font that maps none of its glyphs (a
nameless Type3 font: a formula's ceiling and logarithm, a proof's closing
box) has no text a translation could carry, so it keeps its drawing; yet
placement and the respacing after it measured only glyphs with text.

- A paragraph opens on a line right of such a formula (a sentence ran on
  past it) and goes on flush left below. Set from the column's left edge,
  its first line lands on the formula: the signs were taken away under it
  (the formula lost) or, where they moved with their block, the paragraph
  kept its English ("overlap").
- A paragraph ends with a closing box at the column's right edge. Its
  translation is shorter, and the paragraph below moved up to close the
  gap, onto the box that stays: that paragraph kept its English.

The pages are hand-written: Times for the prose in two columns, the signs
filled boxes of a Type3 font whose glyph names read as no text."""


import pytest

from pdf_fixtures import build_pdf, cjk_fonts_present, overlap_share, pdf_chars, save_warnings, stream

SIZE = 10.0
LEAD = 12.0
TOP = 700.0
# Times-Roman advances (thousandths of an em) of the characters used.
TIMES = {c: 500 for c in "abcdeghknopquvxyz0123456789"}
TIMES.update({c: 278 for c in "fijlt.,;:() "})
TIMES.update({"m": 778, "w": 722, "r": 333, "s": 389, "T": 611, "W": 944, "A": 722, "I": 333, "E": 611,
              "R": 667, "F": 556, "-": 333, "D": 722, "L": 611})
# The Type3 signs: a formula of six, and the closing box (one sign).
SIGN_UNITS = {"formula": [420, 300, 500, 500, 360, 420], "box": [700]}
RIGHT_COLUMN = (318.0, [
    ["The second column holds a paragraph of its own, set to the same"],
    ["measure as the first one, so that the page reads as a paper does"],
    ["with two columns of running text side by side and a gutter between."],
])
COLUMN_RIGHT = 292.0

# name: (left column lines, each a list of pieces: text, "formula" set where
# the line is, "box" set flush with the column's right edge; a None line is
# the gap between two paragraphs), ideographs a word of the stand-in's
# answers, words of the paragraph that must come back translated.
PAGES = {
    "paragraph opening right of a formula": ([
        ["It can be shown that the expected number of routing steps is at most"],
        ["formula", "steps, assuming accurate routing tables and no recent node"],
        ["failures. Briefly, consider the three cases of the procedure. If a"],
        ["message is forwarded using the routing table, then the set of nodes"],
        ["whose ids have a longer prefix match with the key is reduced by a"],
        ["factor in each step, which means the destination is reached soon."],
    ], 1.6, ["assuming", "accurate", "failures", "forwarded", "destination"]),
    "paragraph under one that ends with a closing box": ([
        ["Every diagram with a crossing can be turned into one without it by"],
        ["a sequence of moves, each of which removes a loop or a pair of the"],
        ["crossings. None of these steps change the presence of the badgons"],
        ["that were counted in the first part of the argument given above."],
        ["This ends the proof.", "box"],
        None,
        ["We now finish the proof of the theorem. By the lemma, any connected"],
        ["diagram can be turned into a minimal diagram by a sequence of moves,"],
        ["necessarily involving a move that lowers the number of crossings by"],
        ["one. Let D be the diagram just before the first such move; it has a"],
        ["monogon at the site of the move, and so a badgon as well as D does."],
    ], 1.0, ["finish", "connected", "minimal", "necessarily", "monogon"]),
}


def width(text):
    return sum(TIMES.get(c, 500) for c in text) * SIZE / 1000


def escape(text):
    return text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")


def make_page(path, left_lines):
    """The page, and the number of Type3 signs drawn on it."""
    ops = []
    codes = {}  # sign -> its first code
    next_code = 0o101
    for name, units in SIGN_UNITS.items():
        codes[name] = next_code
        next_code += len(units)
    signs = 0
    for left, lines in ((72.0, left_lines), RIGHT_COLUMN):
        y = TOP + LEAD
        for pieces in lines:
            y -= LEAD
            if pieces is None:
                continue
            x = left
            for piece in pieces:
                if piece in SIGN_UNITS:
                    units = SIGN_UNITS[piece]
                    w = sum(units) * SIZE / 1000
                    if piece == "box":
                        x = COLUMN_RIGHT - w
                    shown = "".join(f"\\{codes[piece] + k:03o}" for k in range(len(units)))
                    ops.append(f"BT /F2 {SIZE:g} Tf 1 0 0 1 {x:.2f} {y:.2f} Tm ({shown}) Tj ET")
                    signs += len(units)
                    x += w + 2.5
                    continue
                ops.append(f"BT /F1 {SIZE:g} Tf 1 0 0 1 {x:.2f} {y:.2f} Tm ({escape(piece)}) Tj ET")
                x += width(piece)
    all_units = [u for units in SIGN_UNITS.values() for u in units]
    first = 0o101
    last = first + len(all_units) - 1
    names = " ".join(f"/g{k}" for k in range(len(all_units)))
    procs = " ".join(f"/g{k} {7 + k} 0 R" for k in range(len(all_units)))
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> >>",
        stream("", "\n".join(ops).encode()),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 -200 800 800] "
        f"/Resources << >> /FirstChar {first} /LastChar {last} /Widths [{' '.join(map(str, all_units))}] "
        f"/Encoding << /Type /Encoding /Differences [{first} {names}] >> /CharProcs << {procs} >> >>",
    ]
    for u in all_units:
        objects.append(stream("", f"{u} 0 20 -150 {u - 20} 650 d1 20 -150 {u - 40} 800 re f".encode()))
    path.write_bytes(build_pdf(objects))
    return signs


@pytest.mark.parametrize("name", PAGES)
def test_translation_keeps_clear_of_ink_without_text(tmp_path, llm_env, name):

    pytest.importorskip("pdfminer")
    left_lines, ideographs, carried = PAGES[name]
    source = tmp_path / "page.pdf"
    signs = make_page(source, left_lines)
    llm_env.command({"answer_words": ideographs})
    output = tmp_path / "out.pdf"
    messages = save_warnings(source, output)
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    messages = " ".join(messages)
    chars = pdf_chars(output)
    text = "".join(c.get_text() for c in chars)
    # The paragraph is translated, not kept.
    assert "overlap" not in messages, messages
    for word in carried:
        assert word not in text, (word, messages)
    cjk = [c for c in chars if "\u4e00" <= c.get_text() <= "\u9fff"]
    assert cjk
    # The signs stay drawn (pdfminer reads them by their codes, in a font it
    # cannot name), and no translated character stands on one.
    kept = [c for c in chars if c not in cjk and "Times" not in c.fontname]
    assert len(kept) == signs, [(c.fontname, c.get_text()) for c in kept]
    for k in kept:
        for c in cjk:
            assert overlap_share(k.bbox, c.bbox) < 1 / 3, (k.bbox, c.get_text(), c.bbox)
