"""A formula two levels tall inside a sentence: a fraction under a large
radical, as TeX sets \\sqrt{\\frac{a}{b}} in running text. TeX's extension
font draws the radical from its own codes, with no text behind it, from an
origin far over the line down across the fraction. The radical goes with its
fraction into the formula's slot and is drawn there in its own font; it is
never blanked with its line, and the line that takes the formula stands far
enough from the lines next to it for its height. The page is written by hand:
Times prose, math letters in a face the reader substitutes, the radical from
a bare CFF program, the fraction bar and the radical's overline as stroked
paths."""

import io
import json

import pytest
import zentavolurmix as z

from pdf_fixtures import build_pdf, stream

ANSWERS = [pytest.param({"answer_words": 1.6}, id="translation-length"),
           pytest.param({"word_for_word": True}, id="word-for-word")]

SIZE = 10.0
SMALL = 7.0
ADVANCE = 0.5  # every math letter, in sizes
RADICAL_CODE = 0x12  # no printable character: read as no text
RADICAL_RISE = 11.0   # the radical's origin over its line's baseline
RADICAL_TOP = 40      # its ink, in font units over the origin ...
RADICAL_BOTTOM = -1760  # ... and under it: 1.8 sizes from top to foot
RADICAL_WIDTH = 10.0
NUMERATOR_RISE = 4.8
DENOMINATOR_DROP = 3.4
NUMERATOR = "log(mn)"
DENOMINATOR = "mn"

# (baseline, text); None is the line that holds the formula. The formula's
# line stands lower than the line pitch, as TeX sets it for the fraction.
PARAGRAPH = [
    (700.0, "The estimator is consistent as long as the noise of the observations stays"),
    (684.0, None),
    (669.0, "and then with high probability the error of every solution of the program"),
    (657.0, "is bounded by the rate of the theorem, which matches the lower bound up to"),
    (645.0, "constant factors in the dimensions of the matrix and in its rank as well."),
]
NEXT = [
    (621.0, "The second part of the argument bounds the dual norm of the noise matrix"),
    (609.0, "with the same union bound, and the proof follows the same steps as before."),
]
BEFORE = "below the bound, and we choose "
FORMULA = "w = 16v"
AFTER = ", so the penalty dominates it,"


def radical_program():
    """A bare CFF program of one glyph whose name reads as no character: a
    radical drawn down from 0.04 em over its origin to 1.76 em under it."""
    from fontTools.fontBuilder import FontBuilder
    from fontTools.pens.t2CharStringPen import T2CharStringPen

    builder = FontBuilder(1000, isTTF=False)
    builder.setupGlyphOrder([".notdef", "cmexeighteen"])
    builder.setupCharacterMap({})
    sign = T2CharStringPen(1000, None)
    sign.moveTo((40, -700))
    sign.lineTo((120, -760))
    sign.lineTo((420, RADICAL_BOTTOM + 120))
    sign.lineTo((960, RADICAL_TOP))
    sign.lineTo((1000, RADICAL_TOP))
    sign.lineTo((440, RADICAL_BOTTOM))
    sign.lineTo((400, RADICAL_BOTTOM))
    sign.lineTo((100, -700))
    sign.closePath()
    charstrings = {".notdef": T2CharStringPen(500, None).getCharString(), "cmexeighteen": sign.getCharString()}
    builder.setupCFF("CMEX10", {"FullName": "CMEX10"}, charstrings, {})
    out = io.BytesIO()
    builder.font["CFF "].cff.compile(out, builder.font)
    return out.getvalue()


def times_width(text, size):
    from reportlab.pdfbase.pdfmetrics import stringWidth

    return stringWidth(text, "Times-Roman", size)


def escape(text):
    return text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")


def tall_formula_page(path):
    """The paragraph of PARAGRAPH whose second line reads "... choose
    w = 16v √(log(mn)/mn), so ...", and the paragraph of NEXT under it.
    Returns where the formula's pieces stand: the radical's origin and the
    numerator's and the denominator's first letters."""
    ops = []
    place = {}
    for y, text in PARAGRAPH + NEXT:
        if text is not None:
            ops.append(f"BT /F1 {SIZE:g} Tf 72 {y:g} Td ({escape(text)}) Tj ET")
            continue
        x = 72.0
        ops.append(f"BT /F1 {SIZE:g} Tf {x:g} {y:g} Td ({escape(BEFORE)}) Tj ET")
        x += times_width(BEFORE, SIZE)
        ops.append(f"BT /M1 {SIZE:g} Tf {x:.2f} {y:g} Td ({FORMULA}) Tj ET")
        x += len(FORMULA) * ADVANCE * SIZE + 1.0
        place["radical"] = (x, y + RADICAL_RISE)
        ops.append(f"BT /X1 {SIZE:g} Tf {x:.2f} {y + RADICAL_RISE:.2f} Td <{RADICAL_CODE:02x}> Tj ET")
        inside = x + RADICAL_WIDTH
        over = len(NUMERATOR) * ADVANCE * SMALL
        place["numerator"] = (inside + 1.0, y + NUMERATOR_RISE)
        ops.append(f"BT /M1 {SMALL:g} Tf {inside + 1.0:.2f} {y + NUMERATOR_RISE:.2f} Td ({escape(NUMERATOR)}) Tj ET")
        under = len(DENOMINATOR) * ADVANCE * SMALL
        left = inside + 1.0 + (over - under) / 2
        place["denominator"] = (left, y - DENOMINATOR_DROP)
        ops.append(f"BT /M1 {SMALL:g} Tf {left:.2f} {y - DENOMINATOR_DROP:.2f} Td ({DENOMINATOR}) Tj ET")
        # The fraction bar on the math axis and the radical's overline
        # along the top of its ink.
        ops.append(f"0.4 w {inside + 1.0:.2f} {y + 2.5:.2f} m {inside + 1.0 + over:.2f} {y + 2.5:.2f} l S")
        top = y + RADICAL_RISE + RADICAL_TOP / 1000 * SIZE - 0.2
        ops.append(f"0.4 w {inside:.2f} {top:.2f} m {inside + over + 2.0:.2f} {top:.2f} l S")
        x = inside + over + 2.5
        ops.append(f"BT /F1 {SIZE:g} Tf {x:.2f} {y:g} Td ({escape(AFTER)}) Tj ET")
    widths = " ".join(["500"] * 95)
    path.write_bytes(build_pdf([
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
        " /Resources << /Font << /F1 5 0 R /M1 6 0 R /X1 7 0 R >> >> >>",
        stream("", "\n".join(ops).encode()),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /CMMI10 /Encoding /WinAnsiEncoding"
        f" /FirstChar 32 /LastChar 126 /Widths [{widths}] >>",
        f"<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+CMEX10 /FirstChar {RADICAL_CODE} /LastChar {RADICAL_CODE}"
        " /Widths [1000] /Encoding << /Type /Encoding /Differences"
        f" [{RADICAL_CODE} /cmexeighteen] >> /FontDescriptor 8 0 R >>",
        f"<< /Type /FontDescriptor /FontName /ABCDEF+CMEX10 /Flags 4 /FontBBox [0 {RADICAL_BOTTOM} 1000 {RADICAL_TOP}]"
        f" /ItalicAngle 0 /Ascent {RADICAL_TOP} /Descent {RADICAL_BOTTOM} /CapHeight 700 /StemV 50"
        " /FontFile3 9 0 R >>",
        stream("/Subtype /Type1C", radical_program())]))
    return place


def drawn_glyphs(path):
    return [g for g in json.loads(z.extract(str(path)))["glyphs"] if not g["invisible"] and not g["clipped"]]


def radicals(glyphs):
    return [g for g in glyphs if g["font_name"].endswith("CMEX10") and g["char_code"] == [RADICAL_CODE]]


def first_of(glyphs, text, size):
    """The first glyph of the lowest run of `text` set in the math face at
    `size` (the glyph that starts it, its next letters right after it): the
    denominator's "mn" stands under the numerator's."""
    math = sorted((g for g in glyphs if g["font_name"] == "CMMI10" and abs(g["font_size"] - size) < 0.1),
                  key=lambda g: (round(g["matrix"][5], 1), g["matrix"][4]))
    for i, g in enumerate(math):
        run = math[i:i + len(text)]
        if "".join(h["unicode"] for h in run) == text and all(abs(h["matrix"][5] - g["matrix"][5]) < 0.1 for h in run):
            return g
    return None


def overlaps(a, b, tolerance=0.3):
    return (min(a[2], b[2]) - max(a[0], b[0]) > tolerance and min(a[3], b[3]) - max(a[1], b[1]) > tolerance)


@pytest.mark.parametrize("answer", ANSWERS)
def test_a_radical_over_a_fraction_moves_with_it_and_keeps_its_room(tmp_path, llm_env, answer):
    source = tmp_path / "tall.pdf"
    place = tall_formula_page(source)
    # The page holds what the case is about: a radical without text whose ink
    # runs from over the numerator to under the denominator, more than one
    # and a half sizes (no one-line sign).
    glyphs = drawn_glyphs(source)
    signs = radicals(glyphs)
    assert len(signs) == 1 and signs[0]["unicode"] == "", signs
    numerator, denominator = first_of(glyphs, NUMERATOR, SMALL), first_of(glyphs, DENOMINATOR, SMALL)
    assert numerator and denominator, glyphs
    bottom, top = signs[0]["bbox"][1], signs[0]["bbox"][3]
    assert bottom < denominator["matrix"][5] and top > numerator["bbox"][3] - 1.0, (signs, numerator, denominator)
    assert top - bottom > 1.5 * SIZE, signs
    llm_env.command(answer)
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    glyphs = drawn_glyphs(output)
    ours = [g for g in glyphs if "ZVKCJK" in g["font_name"] and g["unicode"].strip()]
    assert ours, "nothing was placed"
    # Before, the radical was neither part of a placeholder nor kept: it was
    # blanked with its line and drawn nowhere, its fraction moved alone.
    signs = radicals(glyphs)
    assert len(signs) == 1, signs
    sign = signs[0]
    numerator, denominator = first_of(glyphs, NUMERATOR, SMALL), first_of(glyphs, DENOMINATOR, SMALL)
    assert numerator and denominator, [g["unicode"] for g in glyphs if g["font_name"] == "CMMI10"]
    # Over its fraction as in the source: the numerator as far right of and
    # under the radical's origin, the denominator too.
    for piece, name in ((numerator, "numerator"), (denominator, "denominator")):
        dx = piece["matrix"][4] - sign["matrix"][4]
        dy = piece["matrix"][5] - sign["matrix"][5]
        assert dx == pytest.approx(place[name][0] - place["radical"][0], abs=0.3), (name, sign, piece)
        assert dy == pytest.approx(place[name][1] - place["radical"][1], abs=0.3), (name, sign, piece)
    # No translated line stands on the radical or its fraction: the line
    # that took them stands far enough from its neighbours.
    formula = [sign] + [g for g in glyphs if g["font_name"] == "CMMI10" and abs(g["font_size"] - SMALL) < 0.1]
    touching = [(g["unicode"], g["bbox"], f["bbox"]) for g in ours for f in formula
                if g["page_index"] == f["page_index"] and overlaps(g["bbox"], f["bbox"])]
    assert not touching, touching
