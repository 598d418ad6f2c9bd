"""Signs set in a symbol font that gives the file no character map: the text
a reader gets for such a glyph is a guess from its code or glyph name (a
publisher's sign font names its plus "C" and its Delta "D", so "+61" reads
"C61" and "DP" stands for Delta P). Re-set in another font by that text, the
page would show the wrong letter where the source showed a sign. Such a
glyph is drawn from its own font, as the source drew it, and the numbers
around it read as they did."""

import io
import json
import re

import pytest
import zentavolurmix as z

from pdf_fixtures import build_pdf, cjk_fonts_present, pdf_chars, stream


def sign_font_program():
    """A bare CFF program whose glyphs are named after the keys that type
    them: C draws a plus, D a triangle (Delta), P a plus over a bar (plus or
    minus)."""
    from fontTools.fontBuilder import FontBuilder
    from fontTools.pens.t2CharStringPen import T2CharStringPen

    def plus(pen, bottom):
        pen.moveTo((270, bottom))
        pen.lineTo((330, bottom))
        pen.lineTo((330, bottom + 220))
        pen.lineTo((520, bottom + 220))
        pen.lineTo((520, bottom + 280))
        pen.lineTo((330, bottom + 280))
        pen.lineTo((330, bottom + 500))
        pen.lineTo((270, bottom + 500))
        pen.lineTo((270, bottom + 280))
        pen.lineTo((80, bottom + 280))
        pen.lineTo((80, bottom + 220))
        pen.lineTo((270, bottom + 220))
        pen.closePath()

    builder = FontBuilder(1000, isTTF=False)
    builder.setupGlyphOrder([".notdef", "C", "D", "P"])
    builder.setupCharacterMap({})
    c = T2CharStringPen(600, None)
    plus(c, 100)
    d = T2CharStringPen(600, None)
    d.moveTo((50, 0))
    d.lineTo((550, 0))
    d.lineTo((300, 680))
    d.closePath()
    p = T2CharStringPen(600, None)
    plus(p, 180)
    p.moveTo((80, 0))
    p.lineTo((520, 0))
    p.lineTo((520, 60))
    p.lineTo((80, 60))
    p.closePath()
    charstrings = {".notdef": T2CharStringPen(500, None).getCharString(), "C": c.getCharString(),
                   "D": d.getCharString(), "P": p.getCharString()}
    builder.setupCFF("SignFont", {"FullName": "SignFont"}, charstrings, {})
    out = io.BytesIO()
    builder.font["CFF "].cff.compile(out, builder.font)
    return out.getvalue()


LINES = [
    "The pressure drop across the filter was measured at every flow rate we",
    None,
    "and the change of the mean value of each series stayed well within the",
    "error of the gauge over the whole range of the tests we made that week.",
]

# The sign line: (font, shown string) pieces in order; S is the sign font.
SIGN_LINE = [("F1", "rose by "), ("S", "C"), ("F1", "61 kPa \\("), ("S", "C"), ("F1", "80 at peak\\), and "),
             ("S", "D"), ("F1", "P = 0.7 "), ("S", "P"), ("F1", " 0.2 for the set,")]

# Two symbol fonts without a character map: Adobe's standard Symbol, whose
# own encoding gives its codes their text (plus, Delta, plus-minus), and an
# embedded sign font whose Differences name the same signs C, D and P. With
# each, the signs (as pdfminer reads them) that must be drawn from it: the
# plus Symbol sets at the code of "+" reads and looks the same in any font.
FONTS = {
    "standard-symbol": ({"C": "+", "D": "D", "P": "\\261"},
                        "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>", None),
    "embedded-sign-font": ({"C": "C", "D": "D", "P": "P"},
                           "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+MTSymbol /FirstChar 67"
                           " /LastChar 80 /Widths [600 600 0 0 0 0 0 0 0 0 0 0 0 600]"
                           " /Encoding << /Type /Encoding /Differences [67 /C /D 80 /P] >>"
                           " /FontDescriptor 7 0 R >>",
                           "<< /Type /FontDescriptor /FontName /ABCDEF+MTSymbol /Flags 4"
                           " /FontBBox [0 0 600 700] /ItalicAngle 0 /Ascent 700 /Descent 0"
                           " /CapHeight 700 /StemV 50 /FontFile3 8 0 R >>"),
}

# pdfminer reads Symbol's Delta as D and its plus-minus as an en dash.
KEPT_SIGNS = {"standard-symbol": ["D", "\u2013"], "embedded-sign-font": ["C", "C", "D", "P"]}


def sign_paragraph_page(path, font):
    codes, sign_font, descriptor = FONTS[font]
    ops = []
    y = 700
    for text in LINES:
        if text is None:
            ops.append(f"BT /F1 10 Tf 72 {y} Td")
            for name, piece in SIGN_LINE:
                shown = codes[piece] if name == "S" else piece
                ops.append(f"/{'S1' if name == 'S' else 'F1'} 10 Tf ({shown}) Tj")
            ops.append("ET")
        else:
            ops.append(f"BT /F1 10 Tf 72 {y} Td ({text}) Tj ET")
        y -= 12
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
        " /Resources << /Font << /F1 5 0 R /S1 6 0 R >> >> >>",
        stream("", "\n".join(ops).encode()),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>",
        sign_font,
    ]
    if descriptor:
        objects += [descriptor, stream("/Subtype /Type1C", sign_font_program())]
    path.write_bytes(build_pdf(objects))


def sign_font_of(fontname):
    return "Symbol" in fontname


def numbers(chars):
    """The digit strings of the characters in reading order."""
    return re.findall(r"[0-9]+(?:\.[0-9]+)?", "".join(c.get_text() for c in chars))


@pytest.mark.parametrize("font", FONTS)
def test_signs_of_a_symbol_font_are_drawn_from_their_own_font(tmp_path, llm_env, font):
    source = tmp_path / "signs.pdf"
    sign_paragraph_page(source, font)
    llm_env.command({"answer_words": 1.6})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    chars = pdf_chars(output)
    # The paragraph was translated, so the signs' words were re-set.
    assert any("ZVKCJK" in c.fontname for c in chars), [c.get_text() for c in chars]
    source_signs = [c.get_text() for c in pdf_chars(source) if sign_font_of(c.fontname)]
    assert len(source_signs) == 4
    # Every sign whose text is a guess is drawn from its own font, from its
    # own code, at its source size: its shape is the source's.
    signs = [c for c in chars if sign_font_of(c.fontname)]
    drawn = [c.get_text() for c in signs]
    for sign in KEPT_SIGNS[font]:
        assert drawn.count(sign) >= KEPT_SIGNS[font].count(sign), (drawn, source_signs)
    assert all(abs(c.size - 10) < 0.5 for c in signs), [(c.get_text(), c.size) for c in signs]
    # No other font draws the text the file gives the signs: the letters C,
    # D and P (or the signs themselves) in a Latin or CJK face beside a
    # number would read "C61" or "DP".
    others = "".join(c.get_text() for c in chars if not sign_font_of(c.fontname))
    assert not re.search(r"[CDP\u0394\u2206\u00b1]\s*[0-9]|[D\u0394\u2206]\s*P\b", others), others
    # The numbers read as in the source.
    kept = numbers(chars)
    for number in ("61", "80", "0.7", "0.2"):
        assert number in kept, kept


@pytest.mark.parametrize("font", FONTS)
def test_the_fixture_signs_read_as_a_guess(tmp_path, font):
    """The extraction still gives the signs the text their code, name or
    outline suggests, though no character map backs it (the embedded font's
    plus reads as its name, C)."""
    source = tmp_path / "signs.pdf"
    sign_paragraph_page(source, font)
    glyphs = json.loads(z.extract(str(source)))["glyphs"]
    signs = [g for g in glyphs if "Symbol" in g["font_name"]]
    expected = {"standard-symbol": ["+", "+", "\u2206", "\u00b1"], "embedded-sign-font": ["C", "C", "\u25b2", "\u00b1"]}
    assert [g["unicode"] for g in signs] == expected[font], signs
