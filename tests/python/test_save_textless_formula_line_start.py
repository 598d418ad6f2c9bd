"""A paragraph that opens after a formula drawn without text. In a
two-column paper a sentence runs on past a formula set in a font that maps
none of its signs (a ceiling of a logarithm in a nameless Type3 font), and
the paragraph that carries on after it starts on that line, right of the
formula, and goes on flush left below. The formula stays drawn where it
is; the translation's first line must keep clear of it as it does of a
formula with text. Set from the column's left edge instead, it lands on
the formula: the signs are taken away under it (the formula is lost), or,
where they move with their block, the whole paragraph keeps its English
("overlap").

The page is hand-written: Times for the prose, the formula's signs filled
boxes of a Type3 font whose glyph names read as no text."""

import pytest

from pdf_fixtures import build_pdf, cjk_fonts_present, pdf_chars, stream

SIZE = 10.0
LEAD = 12.0
TOP = 700.0
# Times-Roman advances (thousandths of an em) of the characters used.
TIMES = {c: 500 for c in "abcdeghknopquvxyz0123456789"}
TIMES.update({c: 278 for c in "fijlt.,;:() "})
TIMES.update({"m": 778, "w": 722, "r": 333, "s": 389, "T": 611, "W": 944, "A": 722, "I": 333, "E": 611,
              "R": 667, "F": 556, "-": 333})
FORMULA_UNITS = [420, 300, 500, 500, 360, 420]  # the formula's six signs
FORMULA_WIDTH = sum(FORMULA_UNITS) * SIZE / 1000

COLUMNS = {
    # (left, lines): each line a list of pieces, "F" the formula.
    "left": (72.0, [
        ["It can be shown that the expected number of routing steps is at most"],
        ["F", "steps, assuming accurate routing tables and no recent node"],
        ["failures. Briefly, consider the three cases of the procedure. If a"],
        ["message is forwarded using the routing table, then the set of nodes"],
        ["whose ids have a longer prefix match with the key is reduced by a"],
        ["factor in each step, which means the destination is reached soon."],
    ]),
    "right": (318.0, [
        ["The second column holds a paragraph of its own, set to the same"],
        ["measure as the first one, so that the page reads as a paper does"],
        ["with two columns of running text side by side and a gutter between."],
    ]),
}
CARRIED = ["assuming", "accurate", "failures", "forwarded", "destination"]


def width(text):
    return sum(TIMES.get(c, 500) for c in text) * SIZE / 1000


def escape(text):
    return text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")


def make_page(path):
    ops = []
    formula_box = None
    for left, lines in COLUMNS.values():
        for i, pieces in enumerate(lines):
            y = TOP - LEAD * i
            x = left
            for piece in pieces:
                if piece == "F":
                    codes = "".join(f"\\{0o101 + k:03o}" for k in range(len(FORMULA_UNITS)))
                    ops.append(f"BT /F2 {SIZE:g} Tf 1 0 0 1 {x:.2f} {y:.2f} Tm ({codes}) Tj ET")
                    formula_box = (x, y - 2, x + FORMULA_WIDTH, y + 7)
                    x += FORMULA_WIDTH + 2.5
                    continue
                ops.append(f"BT /F1 {SIZE:g} Tf 1 0 0 1 {x:.2f} {y:.2f} Tm ({escape(piece)}) Tj ET")
                x += width(piece)
    first = 0o101
    last = first + len(FORMULA_UNITS) - 1
    names = " ".join(f"/g{k}" for k in range(len(FORMULA_UNITS)))
    procs = " ".join(f"/g{k} {7 + k} 0 R" for k in range(len(FORMULA_UNITS)))
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> >>",
        stream("", "\n".join(ops).encode()),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 -200 600 700] "
        f"/Resources << >> /FirstChar {first} /LastChar {last} "
        f"/Widths [{' '.join(str(u) for u in FORMULA_UNITS)}] "
        f"/Encoding << /Type /Encoding /Differences [{first} {names}] >> /CharProcs << {procs} >> >>",
    ]
    for u in FORMULA_UNITS:
        objects.append(stream("", f"{u} 0 20 -150 {u - 20} 650 d1 20 -150 {u - 40} 800 re f".encode()))
    path.write_bytes(build_pdf(objects))
    return formula_box


def overlap_share(a, b):
    w = min(a[2], b[2]) - max(a[0], b[0])
    h = min(a[3], b[3]) - max(a[1], b[1])
    if w <= 0 or h <= 0:
        return 0.0
    smaller = min((a[2] - a[0]) * (a[3] - a[1]), (b[2] - b[0]) * (b[3] - b[1]))
    return w * h / smaller if smaller > 0 else 0.0


def test_paragraph_after_textless_formula_is_translated_clear_of_it(tmp_path, llm_env):
    import warnings

    import zentavolurmix as z

    pytest.importorskip("pdfminer")
    source = tmp_path / "page.pdf"
    make_page(source)
    llm_env.command({"answer_words": 1.6})
    output = tmp_path / "out.pdf"
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    messages = " ".join(str(w.message) for w in caught)
    chars = pdf_chars(output)
    text = "".join(c.get_text() for c in chars)
    # The paragraph after the formula is translated, not kept.
    assert "overlap" not in messages, messages
    for word in CARRIED:
        assert word not in text, (word, messages)
    # The formula stays drawn, and no translated character stands on it.
    cjk = [c for c in chars if "\u4e00" <= c.get_text() <= "\u9fff"]
    # pdfminer reads the Type3 signs by their codes, in a font it cannot name.
    formula = [c for c in chars if c not in cjk and "Times" not in c.fontname]
    assert len(formula) == len(FORMULA_UNITS), [(c.fontname, c.get_text()) for c in formula]
    assert cjk
    for f in formula:
        for c in cjk:
            assert overlap_share(f.bbox, c.bbox) < 1 / 3, (f.bbox, c.get_text(), c.bbox)
