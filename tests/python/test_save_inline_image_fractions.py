"""A small stacked fraction inside a sentence, as TeX's drivers write one:
the numerator and the denominator at script size, the bar between them an
inline image (BI … ID … EI) of one pixel scaled to a thin line, and the
fraction between big brackets of the math-extension font, which hang from
an origin most of a size over the line. Read by its origin, the opening
bracket stood on no line and went with no formula: it was blanked and never
drawn again; and no region recorded the inline image, so the bar stayed where
it was while the fraction moved with the sentence. The fraction, its bar and
its brackets are one formula: they move together or stay together. The page
is written by hand with a bare CFF program built with fontTools; the output
is read back with pdfminer.six."""

import io
import json
import re

import pytest

import zentavolurmix as z

from pdf_fixtures import build_pdf, cjk_fonts_present, stream

SIZE = 12.0
SCRIPT = 8.4
BASELINE = 680.0
# TeX's \big( hangs from 0.04 em over its origin to 1.16 em under it; its
# origin stands 0.8 em over the baseline, so its ink spans the line.
BIG_ORIGIN = BASELINE + 9.6
ABOVE = ("This says, for example, that the probability that the first three significant digits of",
         "a number are three, one and four, in this order, is the one written out in the formula,")
PITCH = 24.0
BELOW = "This logarithmic distribution is the only distribution of the leading digits of numbers."
BAR_WIDTH = 14.4
BAR_THICKNESS = 0.48


def bracket_program():
    """A bare CFF program with TeX's big round brackets, each hanging below
    its origin."""
    from fontTools.fontBuilder import FontBuilder
    from fontTools.pens.t2CharStringPen import T2CharStringPen
    from fontTools.ttLib import TTFont

    def bracket(points):
        pen = T2CharStringPen(458, None)
        pen.moveTo(points[0])
        for p in points[1:]:
            pen.lineTo(p)
        pen.closePath()
        return pen.getCharString()

    notdef = T2CharStringPen(500, None)
    notdef.moveTo((0, 0))
    notdef.closePath()
    glyphs = {
        ".notdef": notdef.getCharString(),
        "parenleftbig": bracket([(380, 40), (420, 40), (160, -560), (420, -1160), (380, -1160), (100, -560)]),
        "parenrightbig": bracket([(40, 40), (80, 40), (360, -560), (80, -1160), (40, -1160), (300, -560)]),
    }
    fb = FontBuilder(1000, isTTF=False)
    fb.setupGlyphOrder(list(glyphs))
    fb.setupCharacterMap({0x28: "parenleftbig", 0x29: "parenrightbig"})
    fb.setupCFF("ABCDEF+CMEX10", {"FullName": "CMEX10"}, glyphs, {})
    fb.setupHorizontalMetrics({".notdef": (500, 0), "parenleftbig": (458, 100), "parenrightbig": (458, 40)})
    fb.setupHorizontalHeader(ascent=40, descent=-1160)
    fb.setupOS2()
    fb.setupPost()
    out = io.BytesIO()
    fb.save(out)
    out.seek(0)
    return TTFont(out).reader["CFF "]


def times_width(text, size):
    from reportlab.pdfbase.pdfmetrics import stringWidth

    return stringWidth(text, "Times-Roman", size)


def fraction_page(path):
    """... is equal to log_10(1 + 1/314) = 0.0014 and so small, the 1/314
    stacked over an inline image bar."""
    ops = [f"BT /F1 {SIZE:g} Tf 72 {BASELINE + (len(ABOVE) - k) * PITCH:g} Td ({line}) Tj ET"
           for k, line in enumerate(ABOVE)]
    lead = "namely that the chance is equal to log"
    ops.append(f"BT /F1 {SIZE:g} Tf 72 {BASELINE:g} Td ({lead}) Tj ET")
    x = 72 + times_width(lead, SIZE)
    ops.append(f"BT /F1 {SCRIPT:g} Tf {x:.3f} {BASELINE - 3:g} Td (10) Tj ET")
    x += times_width("10", SCRIPT) + 2.5
    ops.append(f"BT /M {SIZE:g} Tf {x:.3f} {BIG_ORIGIN:g} Td (\\() Tj ET")
    x += 0.458 * SIZE
    ops.append(f"BT /F1 {SIZE:g} Tf {x:.3f} {BASELINE:g} Td (1 + ) Tj ET")
    x += times_width("1 + ", SIZE) + 1
    numerator_x = x + (BAR_WIDTH - times_width("1", SCRIPT)) / 2
    ops.append(f"BT /F1 {SCRIPT:g} Tf {numerator_x:.3f} {BASELINE + 4.6:g} Td (1) Tj ET")
    # The bar: one pixel of an image mask scaled to a thin line on the axis.
    ops.append(f"q {BAR_WIDTH:g} 0 0 -{BAR_THICKNESS:g} {x:.3f} {BASELINE + 3.2:g} cm\n"
               "BI /W 1 /H 1 /BPC 1 /IM true ID \x00\nEI Q")
    ops.append(f"BT /F1 {SCRIPT:g} Tf {x:.3f} {BASELINE - 4.2:g} Td (314) Tj ET")
    x += BAR_WIDTH + 1
    ops.append(f"BT /M {SIZE:g} Tf {x:.3f} {BIG_ORIGIN:g} Td (\\)) Tj ET")
    x += 0.458 * SIZE + 3
    ops.append(f"BT /F1 {SIZE:g} Tf {x:.3f} {BASELINE:g} Td (= 0.0014, which is small.) Tj ET")
    ops.append(f"BT /F1 {SIZE:g} Tf 90 {BASELINE - 2 * PITCH:g} Td ({BELOW}) Tj ET")
    content = "\n".join(ops).encode("latin-1")
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources "
        "<< /Font << /F1 5 0 R /M 6 0 R >> >> /Contents 4 0 R >>",
        stream("", content),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+CMEX10 /FirstChar 40 /LastChar 41 /Widths [458 458] "
        "/Encoding << /Type /Encoding /Differences [40 /parenleftbig /parenrightbig] >> /FontDescriptor 7 0 R >>",
        "<< /Type /FontDescriptor /FontName /ABCDEF+CMEX10 /Flags 4 /FontBBox [0 -1160 500 40] "
        "/ItalicAngle 0 /Ascent 40 /Descent -1160 /CapHeight 700 /StemV 50 /FontFile3 8 0 R >>",
        stream("/Subtype /Type1C", bracket_program()),
    ]
    path.write_bytes(build_pdf(objects))


def page_layout(path):
    """The characters and the images pdfminer.six reads on the first page."""
    from pdfminer.high_level import extract_pages
    from pdfminer.layout import LTChar, LTContainer, LTImage

    chars, images = [], []

    def walk(item):
        if isinstance(item, LTChar):
            chars.append(item)
        elif isinstance(item, LTImage):
            images.append(item)
        elif isinstance(item, LTContainer):
            for child in item:
                walk(child)

    walk(next(iter(extract_pages(str(path)))))
    return chars, images


def digit_runs(chars, size):
    """The digits of the given size, as runs of touching characters (the
    numbers the reader sees), each (text, x0, x1, y0, y1)."""
    digits = sorted((c for c in chars if c.get_text().isdigit() and abs(c.size - size) <= 0.6),
                    key=lambda c: (-round(c.y0), c.x0))
    runs = []
    for c in digits:
        last = runs[-1] if runs else None
        if last and abs(last[3] - c.y0) <= 0.5 and c.x0 - last[2] <= 0.5:
            runs[-1] = (last[0] + c.get_text(), last[1], c.x1, last[3], max(last[4], c.y1))
        else:
            runs.append((c.get_text(), c.x0, c.x1, c.y0, c.y1))
    return runs


def test_an_inline_image_bar_is_recorded_as_a_rule(tmp_path):
    pytest.importorskip("fontTools")
    pytest.importorskip("reportlab")
    source = tmp_path / "page.pdf"
    fraction_page(source)
    regions = json.loads(z.extract(str(source)))["regions"]
    bars = [r for r in regions if r["kind"] == "image"]
    assert len(bars) == 1, regions
    x0, y0, x1, y1 = bars[0]["bbox"]
    assert abs((x1 - x0) - BAR_WIDTH) <= 0.01 and abs((y1 - y0) - BAR_THICKNESS) <= 0.01, bars


def test_the_brackets_and_the_fraction_go_to_the_translator_as_one_formula(tmp_path, llm_env):
    pytest.importorskip("fontTools")
    pytest.importorskip("reportlab")
    source = tmp_path / "page.pdf"
    fraction_page(source)
    result = json.loads(z.translate(str(source), '{"jobs": 1}'))
    holding = [r for r in result["translations"] if "namely" in r["source"]]
    assert len(holding) == 1, [r["source"] for r in result["translations"]]
    text = holding[0]["source"]
    # Nothing of log10(1 + 1/314) is left in the sentence's words: the
    # brackets, the sum, the numerator and the denominator are behind one
    # token, which the translation carries whole.
    assert "\u27e6" in text and "314" not in text and "+" not in text, text
    tokens = re.findall("\u27e6\\d+\u27e7", text)
    assert "equal to " + tokens[0] in text, text


@pytest.mark.parametrize("answer", [{"answer_words": 1.6}, {"word_for_word": True}],
                         ids=["translated", "word for word"])
def test_a_stacked_fraction_over_an_inline_image_bar_stays_whole(tmp_path, llm_env, answer):
    pytest.importorskip("pdfminer")
    pytest.importorskip("fontTools")
    pytest.importorskip("reportlab")
    source = tmp_path / "page.pdf"
    fraction_page(source)
    llm_env.command(answer)
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output), '{"jobs": 1}') is None
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    chars, images = page_layout(output)
    # The sentence around the fraction was translated, the formula carried
    # whole rather than the sentence left in English.
    assert any("ZVKCJK" in c.fontname for c in chars)
    assert "namely" not in "".join(c.get_text() for c in chars)
    # Both big brackets are still drawn, in their own font.
    brackets = sorted(c.x0 for c in chars if "CMEX10" in c.fontname)
    assert len(brackets) == 2, brackets
    # Every number of the source is still read, none new: the brackets
    # keep "10" apart from the "1" after it.
    source_chars, _ = page_layout(source)
    for size in (SIZE, SCRIPT):
        assert sorted(r[0] for r in digit_runs(chars, size)) == sorted(r[0] for r in digit_runs(source_chars, size))
    # The bar moved with its fraction: the numerator over it and the
    # denominator under it, both across it, and the brackets either side.
    assert len(images) == 1, images
    bar = images[0]
    small = digit_runs(chars, SCRIPT)
    numerator = [r for r in small if r[0] == "1"]
    denominator = [r for r in small if r[0] == "314"]
    assert len(numerator) == 1 and len(denominator) == 1, small
    (_, nx0, nx1, ny0, _), (_, dx0, dx1, _, dy1) = numerator[0], denominator[0]
    assert bar.x0 - 0.5 <= nx0 and nx1 <= bar.x1 + 0.5, (numerator, bar.bbox)
    assert bar.x0 - 0.5 <= dx0 and dx1 <= bar.x1 + 0.5, (denominator, bar.bbox)
    assert ny0 >= bar.y1 - 1.0 and dy1 <= bar.y0 + 1.0 and ny0 - dy1 < 2 * SIZE, (numerator, denominator, bar.bbox)
    assert brackets[0] < bar.x0 < bar.x1 < brackets[1], (brackets, bar.bbox)
