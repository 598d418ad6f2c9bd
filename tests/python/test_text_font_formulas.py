"""Formulas set in the fonts of the text: TeX takes capital Greek, "=",
digits, brackets and operator names (exp, log) from the roman face, so
"Λ = 0" holds no math-font glyph and "1 − exp(−3 log d)" only a few. Sent as
text, the translator's answer dropped the letters as words (the word-for-word
stand-in turns every word into 译文) or brought them back in the CJK font, and
the brackets stayed behind where they stood. Each such run goes as one
placeholder and is drawn back with its own glyphs in its own fonts. The page
is hand-made: DejaVu Serif prose with formula letters of a math italic face
(DejaVu Serif Italic renamed)."""

import pytest
import zentavolurmix as z

from pdf_fixtures import cjk_chars, cjk_fonts_present, math_font, pdf_chars, sent_texts

SIZE = 10.0
LEFT = 72.0
ROMAN = "TestRoman"
MATH = "TestMathItalic"
# The formula line: (text, font) pieces.
PIECES = [
    ("reduce in the ", ROMAN), ("\u039b = 0", ROMAN), (" case, and setting ", ROMAN), ("t", MATH),
    (" = 2", ROMAN), ("\u03bd", MATH), (" gives at least 1 ", ROMAN), ("\u2212", MATH), (" exp(", ROMAN),
    ("\u2212", MATH), ("3 log ", ROMAN), ("d", MATH), (") here", ROMAN),
]
# The letters of the formulas, each with the font it is drawn in.
FORMULA_LETTERS = sorted([("\u039b", ROMAN), ("t", MATH), ("\u03bd", MATH), ("e", ROMAN), ("x", ROMAN),
                          ("p", ROMAN), ("l", ROMAN), ("o", ROMAN), ("g", ROMAN), ("d", MATH)])


def formula_page(path, tmp_path):
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.ttfonts import TTFont
    from reportlab.pdfgen import canvas

    pdfmetrics.registerFont(TTFont(ROMAN, "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"))
    pdfmetrics.registerFont(TTFont(MATH, str(math_font(tmp_path))))
    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    y = 700.0
    c.setFont(ROMAN, SIZE)
    c.drawString(LEFT, y, "The field equations of the model, which we write out in full below,")
    y -= 13
    x = LEFT
    for text, font in PIECES:
        c.setFont(font, SIZE)
        c.drawString(x, y, text)
        x += pdfmetrics.stringWidth(text, font, SIZE)
    y -= 13
    c.setFont(ROMAN, SIZE)
    c.drawString(LEFT, y, "and the rest of the derivation follows the same steps as the earlier one.")
    c.showPage()
    c.save()
    return path


def test_text_font_formulas_travel_as_placeholders_and_keep_their_glyphs(tmp_path, llm_env):
    pytest.importorskip("pdfminer")
    pytest.importorskip("fontTools")
    pytest.importorskip("reportlab")
    llm_env.command({"word_for_word": True})
    source = formula_page(tmp_path / "page.pdf", tmp_path)
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output), None) is None
    sent = [t for t in sent_texts(llm_env) if "setting" in t]
    assert len(set(sent)) == 1, sent_texts(llm_env)
    text = sent[0]
    # Each formula is one token; none of its letters or names is a word.
    assert "in the \u27e60\u27e7 case" in text, text
    assert "setting \u27e61\u27e7 gives" in text, text
    assert "at least \u27e62\u27e7 here" in text, text
    for gone in ("\u039b", "\u03bd", "exp", "log", "="):
        assert gone not in text, text
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this system")
    assert cjk_chars(output), "nothing was placed"
    # Every letter of the formulas is drawn once, in its own font; the
    # translated words around them are all ideographs.
    # (reportlab names the roman face by its PostScript name.)
    drawn = sorted((c.get_text(), MATH if MATH in c.fontname else ROMAN if "DejaVuSerif" in c.fontname else c.fontname)
                   for c in pdf_chars(output) if c.get_text().isalpha() and "ZVKCJK" not in c.fontname)
    assert drawn == FORMULA_LETTERS, drawn
    # The signs and brackets of the formulas come back too.
    signs = [c.get_text() for c in pdf_chars(output) if "ZVKCJK" not in c.fontname]
    for sign in ("=", "(", ")", "\u2212", "0", "2", "3"):
        assert sign in signs, signs
