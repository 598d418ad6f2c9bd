"""Signs of a formula that the document gives no character for: TeX's
extension font draws the integral of an inline formula from its own codes,
with no text behind it and its origin at the top of its ink. Such a sign
travels with its formula into the formula's slot and is drawn there in its
own font; it is never blanked with its line and left out."""

import io
import json

import pytest
import zentavolurmix as z

from pdf_fixtures import build_pdf, stream

ANSWERS = [pytest.param({"answer_words": 1.6}, id="translation-length"),
           pytest.param({"word_for_word": True}, id="word-for-word")]

# The integral's origin stands this far over the baseline of its line, its
# ink hanging down across it.
SIGN_RISE = 8.0
BASELINE = 676.0


def hanging_sign_program():
    """A bare CFF program of one glyph whose name reads as no character: a bar
    hanging from 40 units over its origin to 1100 under it, as the inline
    integral of TeX's extension font does."""
    from fontTools.fontBuilder import FontBuilder
    from fontTools.pens.t2CharStringPen import T2CharStringPen

    builder = FontBuilder(1000, isTTF=False)
    builder.setupGlyphOrder([".notdef", "cmexfour"])
    builder.setupCharacterMap({})
    bar = T2CharStringPen(560, None)
    bar.moveTo((250, -1100))
    bar.lineTo((320, -1100))
    bar.lineTo((320, 40))
    bar.lineTo((250, 40))
    bar.closePath()
    charstrings = {".notdef": T2CharStringPen(500, None).getCharString(), "cmexfour": bar.getCharString()}
    builder.setupCFF("CMEX10", {"FullName": "CMEX10"}, charstrings, {})
    out = io.BytesIO()
    builder.font["CFF "].cff.compile(out, builder.font)
    return out.getvalue()


LINES = [
    "The scale factor of the model follows from the average volume of the domain,",
    "and the average of a quantity A over the hypersurface of constant time is",
    None,
    "where the volume element comes from the determinant of the spatial metric",
    "and the integral runs over the whole domain of the simulation at that time.",
]


def integral_paragraph_page(path, letters="CMMI10"):
    """A paragraph whose third line holds the inline formula A = (∫ dx A)/V:
    its letters in the font `letters` 5 pt a glyph, the integral (code 4 of
    an extension font without any text for it) hanging from 8 pt over the
    line's baseline. In a math font the letters make a formula the integral
    joins; in a text font they read as words and the integral stands alone
    among them."""
    ops = []
    y = BASELINE + 24
    for text in LINES:
        if text is None:
            ops.append(f"BT /F1 10 Tf 72 {y} Td (given by the ratio ) Tj ET")
            ops.append(f"BT /M1 10 Tf 152 {y} Td (A = \\() Tj ET")
            ops.append(f"BT /X1 10 Tf 177 {y + SIGN_RISE} Td <04> Tj ET")
            ops.append(f"BT /M1 10 Tf 184 {y} Td (dx A\\)/V) Tj ET")
            ops.append(f"BT /F1 10 Tf 220 {y} Td (, which the code computes on every step.) Tj ET")
        else:
            ops.append(f"BT /F1 10 Tf 72 {y} Td ({text}) Tj ET")
        y -= 12
    program = hanging_sign_program()
    widths = " ".join(["500"] * 95)
    path.write_bytes(build_pdf([
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
        " /Resources << /Font << /F1 5 0 R /M1 6 0 R /X1 7 0 R >> >> >>",
        stream("", "\n".join(ops).encode()),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>",
        f"<< /Type /Font /Subtype /Type1 /BaseFont /{letters} /Encoding /WinAnsiEncoding"
        f" /FirstChar 32 /LastChar 126 /Widths [{widths}] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+CMEX10 /FirstChar 4 /LastChar 4 /Widths [560]"
        " /Encoding << /Type /Encoding /Differences [4 /cmexfour] >> /FontDescriptor 8 0 R >>",
        "<< /Type /FontDescriptor /FontName /ABCDEF+CMEX10 /Flags 4 /FontBBox [0 -1100 600 50] /ItalicAngle 0"
        " /Ascent 800 /Descent -1100 /CapHeight 700 /StemV 50 /FontFile3 9 0 R >>",
        stream("/Subtype /Type1C", program)]))


def drawn_glyphs(path):
    return [g for g in json.loads(z.extract(str(path)))["glyphs"] if not g["invisible"] and not g["clipped"]]


def test_the_fixture_integral_has_no_text_and_hangs(tmp_path):
    source = tmp_path / "integral.pdf"
    integral_paragraph_page(source)
    signs = [g for g in drawn_glyphs(source) if g["font_name"].endswith("CMEX10")]
    assert len(signs) == 1 and signs[0]["unicode"] == "" and signs[0]["char_code"] == [4], signs
    # Its ink spans the baseline of its line from an origin above it.
    bottom, top = signs[0]["bbox"][1], signs[0]["bbox"][3]
    assert bottom < BASELINE < top and signs[0]["matrix"][5] == BASELINE + SIGN_RISE, signs


LETTERS = [pytest.param("CMMI10", id="in-a-formula"), pytest.param("Times-Roman", id="among-words")]


@pytest.mark.parametrize("letters", LETTERS)
@pytest.mark.parametrize("answer", ANSWERS)
def test_an_integral_without_text_is_drawn_in_its_slot(tmp_path, llm_env, answer, letters):
    source = tmp_path / "integral.pdf"
    integral_paragraph_page(source, letters)
    llm_env.command(answer)
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    glyphs = drawn_glyphs(output)
    # Before, the integral was neither sent as part of a formula nor kept:
    # it was blanked with its line and drawn nowhere.
    signs = [g for g in glyphs if g["font_name"].endswith("CMEX10") and g["char_code"] == [4]]
    assert len(signs) == 1, signs
    sign = signs[0]
    # It hangs over a line of the output as it hung over its own: its
    # origin 8 pt over the baseline of the text beside it, its ink across
    # that baseline. Alone in its slot, it was once set with its origin on
    # the baseline, a line too low.
    beside = [g for g in glyphs if g is not sign and g["unicode"].strip() and g["page_index"] == sign["page_index"]
              and abs(g["matrix"][4] - sign["matrix"][4]) < 40]
    seats = [g["matrix"][5] for g in beside if abs(sign["matrix"][5] - g["matrix"][5] - SIGN_RISE) < 0.5]
    assert seats and sign["bbox"][1] < seats[0] < sign["bbox"][3], (sign, beside)
    if letters == "CMMI10":
        # Within its formula: between the bracket and the d, as in the source.
        formula = [g for g in glyphs if g["font_name"] == letters and g["unicode"].strip()]
        assert [g["unicode"] for g in formula] == list("A=(dxA)/V"), formula
        bracket, d = formula[2], formula[3]
        assert bracket["bbox"][2] - 0.5 <= sign["bbox"][0] and sign["bbox"][2] <= d["bbox"][0] + 0.5, (sign, formula)
        assert sign["matrix"][5] - d["matrix"][5] == pytest.approx(SIGN_RISE, abs=0.5), (sign, d)
