"""A Type3 font's glyph space is its FontMatrix, not thousandths of an em:
the size of its text is the em that matrix gives, times the font size and
the text and page matrices. Bitmap fonts written by dvips select the font at
0.24 (or 1 under a text matrix of 0.12) with a mirrored matrix
[1 0 0 -1 0 0] and glyphs measured in printer pixels; a hand-made font may
draw a 1000-unit em under [0.01 0 0 0.01 0 0] at size 1. Both set a 10-point
paragraph: it reads as 10 points, its glyph boxes stand over the baseline,
and its translation is set at a size near the source's, not at a point.

The pages are hand-written; the glyphs are filled boxes of the letters'
widths (Times-Roman's, scaled to the font's em)."""

import json

import pytest
import zentavolurmix as z

from pdf_fixtures import build_pdf, cjk_chars, cjk_fonts_present, sent_texts, stream

reportlab_metrics = pytest.importorskip("reportlab.pdfbase.pdfmetrics")

BODY_SIZE = 10.0
LEADING = 12.0
TOP = 700.0
LEFT = 72.0
LINES = [
    "Many programming languages support some mechanism for dividing the body",
    "of a procedure into a set of cases, with a declarative mechanism for",
    "selecting the right case for each dynamic invocation of the procedure.",
    "Case selection can be broken down into tests for applicability and for",
    "overriding, which selects one of the applicable cases for invocation.",
]
CHARS = sorted({c for line in LINES for c in line if c != " "})
# A word space of a third of an em, shown as a TJ move as dvips writes it.
SPACE_EM = 1.0 / 3.0


def times_width_em(ch):
    return reportlab_metrics.stringWidth(ch, "Times-Roman", 1000) / 1000.0


def type3_page(path, font_matrix, units_per_em, font_size, text_matrix):
    """One page of the paragraph in a Type3 font whose em is `units_per_em`
    glyph units under `font_matrix`, selected at `font_size`; each line
    starts at its own text matrix `text_matrix(y)`. The glyph procedures draw
    upright in glyph space (ink over the baseline) as their d1 boxes say,
    and so does the page: a mirrored matrix meets a mirrored text matrix."""
    em_text = units_per_em * abs(font_matrix[3])  # text-space units per em
    space = -SPACE_EM * em_text * 1000.0  # TJ moves in thousandths of the font size
    ops = []
    for i, line in enumerate(LINES):
        words = [f"({w})" for w in line.split(" ")]
        shown = f" {space:.1f} ".join(words)
        ops.append(f"BT /T1 {font_size} Tf {text_matrix(TOP - LEADING * i)} Tm [{shown}] TJ ET")
    content = "\n".join(ops).encode()

    first, last = ord(CHARS[0]), ord(CHARS[-1])
    widths = []
    for code in range(first, last + 1):
        ch = chr(code)
        widths.append(round(times_width_em(ch) * units_per_em) if ch in CHARS else 0)
    names = {ch: ("period" if ch == "." else "comma" if ch == "," else ch) for ch in CHARS}
    differences = " ".join(f"{ord(ch)} /{names[ch]}" for ch in CHARS)
    procedure_base = 6
    char_procs = " ".join(f"/{names[ch]} {procedure_base + i} 0 R" for i, ch in enumerate(CHARS))
    procedures = []
    for ch in CHARS:
        w = round(times_width_em(ch) * units_per_em)
        height = round((0.68 if ch.isupper() else 0.1 if ch in ".," else 0.45) * units_per_em)
        ink = max(1, w - max(1, units_per_em // 40))
        procedures.append(stream("", f"{w} 0 0 0 {ink} {height} d1 0 0 {ink} {height} re f".encode()))

    matrix = " ".join(str(v) for v in font_matrix)
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /T1 5 0 R >> >> >>",
        stream("", content),
        f"<< /Type /Font /Subtype /Type3 /FontMatrix [{matrix}] /FontBBox [0 0 1000 1000] "
        f"/Resources << >> /FirstChar {first} /LastChar {last} /Widths [{' '.join(map(str, widths))}] "
        f"/Encoding << /Type /Encoding /Differences [{differences}] >> /CharProcs << {char_procs} >> >>",
    ] + procedures
    path.write_bytes(build_pdf(objects))
    return path


CASES = [
    # dvips at 300 dpi: 0.24 pt a pixel, an em of 41.5 pixels at 10 points.
    pytest.param([1, 0, 0, -1, 0, 0], 41.5, 0.24, lambda y: f"1 0 0 -1 {LEFT} {y}",
                 id="dvips_mirrored_matrix_pixels_at_tf_0.24"),
    # dvips at 600 dpi through a text matrix of 0.12 at size 1.
    pytest.param([1, 0, 0, -1, 0, 0], 83.0, 1, lambda y: f"0.12 0 0 -0.12 {LEFT} {y}",
                 id="dvips_mirrored_matrix_pixels_under_text_matrix_0.12"),
    # A 1000-unit em under a matrix of a hundredth, at size 1.
    pytest.param([0.01, 0, 0, 0.01, 0, 0], 1000, 1, lambda y: f"1 0 0 1 {LEFT} {y}",
                 id="thousand_unit_em_under_matrix_0.01_at_tf_1"),
]


@pytest.mark.parametrize("font_matrix,units_per_em,font_size,text_matrix", CASES)
def test_type3_text_reads_at_its_em(tmp_path, font_matrix, units_per_em, font_size, text_matrix):
    source = type3_page(tmp_path / "page.pdf", font_matrix, units_per_em, font_size, text_matrix)
    glyphs = [g for g in json.loads(z.extract(str(source)))["glyphs"] if g["unicode"].strip()]
    assert len(glyphs) == sum(len(line.replace(" ", "")) for line in LINES)
    for g in glyphs:
        assert BODY_SIZE * 0.85 <= g["font_size"] <= BODY_SIZE * 1.15, g
        # The box stands on the baseline: most of it above the origin.
        baseline = g["matrix"][5]
        x0, y0, x1, y1 = g["bbox"]
        assert y0 < baseline < y1 and y1 - baseline > 0.5 * BODY_SIZE, g
        assert 0.8 * BODY_SIZE <= y1 - y0 <= 1.2 * BODY_SIZE, g


@pytest.mark.parametrize("font_matrix,units_per_em,font_size,text_matrix", CASES)
def test_type3_paragraph_is_set_near_its_size(tmp_path, llm_env, font_matrix, units_per_em, font_size,
                                                text_matrix):
    pytest.importorskip("pdfminer")
    source = type3_page(tmp_path / "page.pdf", font_matrix, units_per_em, font_size, text_matrix)
    llm_env.command({"answer_words": 1.6})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    assert "procedure" in " ".join(sent_texts(llm_env))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    chinese = cjk_chars(output)
    assert chinese, "the paragraph was not placed"
    sizes = sorted(c.size for c in chinese)
    # Readable and near the source's size: never under 0.7 of it (a reader
    # sees that as shrunk), never over it.
    assert sizes[0] >= 0.7 * BODY_SIZE and sizes[-1] <= 1.05 * BODY_SIZE, sizes
    # Set where the paragraph was.
    bottom = TOP - LEADING * len(LINES) - LEADING
    for c in chinese:
        assert LEFT - 1 <= c.x0 and bottom <= c.y0 <= TOP + LEADING, (c.get_text(), c.x0, c.y0)
