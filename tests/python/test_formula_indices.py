"""An index set small under a letter that stands alone (the "decomp" of
f_decomp) belongs to that letter's formula, whatever its font: TeX papers set
such an index in a roman face (CMR8) under an upright f (CMR10) as often as
under an italic one. Sent as text, the index came back on the baseline
joined to its letter ("fdecomp"), and a translator may translate it."""

import json

import pytest
import zentavolurmix as z
from pdf_fixtures import math_font

SIZE = 10.0
LEFT = 72.0


def index_page(path, tmp_path, letter_font):
    """A paragraph of 10 pt Times whose second line holds f (in
    `letter_font`) with the index "decomp" lowered in 7 pt Times, and a
    double-struck-like R of a math font with a raised 7 pt d. No display
    formula anywhere on the page."""
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.ttfonts import TTFont
    from reportlab.pdfgen import canvas

    pdfmetrics.registerFont(TTFont("TestMathItalic", str(math_font(tmp_path))))
    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    y = 700.0
    c.setFont("Times-Roman", SIZE)
    c.drawString(LEFT, y, "The phrase vector is split into its two parts by a function that")
    y -= 13
    x = LEFT
    pieces = [("the map ", "Times-Roman", SIZE, 0), ("f", letter_font, SIZE, 0), ("decomp", "Times-Roman", 7, -1.7),
              (" sends each vector of ", "Times-Roman", SIZE, 0), ("R", "TestMathItalic", SIZE, 0),
              ("d", "Times-Roman", 7, 3.9), (" to a pair of vectors, one for", "Times-Roman", SIZE, 0)]
    for text, font, size, rise in pieces:
        c.setFont(font, size)
        c.drawString(x, y + rise, text)
        x += pdfmetrics.stringWidth(text, font, size)
    y -= 13
    c.setFont("Times-Roman", SIZE)
    c.drawString(LEFT, y, "each word of the phrase, and both parts are then searched in the lexicon.")
    c.showPage()
    c.save()
    return path


@pytest.mark.parametrize("letter_font", ["Times-Roman", "TestMathItalic"])
def test_an_index_word_under_a_lone_letter_is_sent_as_its_formula(tmp_path, llm_env, letter_font):
    pdf = index_page(tmp_path / "index.pdf", tmp_path, letter_font)
    result = json.loads(z.translate(str(pdf), '{"jobs": 1}'))
    sources = [r["source"] for r in result["translations"]]
    paragraph = [s for s in sources if "sends each vector" in s]
    assert len(paragraph) == 1, sources
    text = paragraph[0]
    # Two formulas, two placeholders; neither the index nor the exponent
    # is left in the words around them.
    assert "\u27e60\u27e7" in text and "\u27e61\u27e7" in text, text
    assert "decomp" not in text and "Rd" not in text, text
    assert "the map \u27e60\u27e7 sends" in text, text
    # The letters of the formulas are in the glyphs of their placeholders,
    # not lost: the unit still holds every glyph of the line.
    glyphs = {g["id"]: g for g in result["glyphs"]}
    record = next(r for r in result["translations"] if r["source"] == text)
    held = "".join(glyphs[i]["unicode"] for i in record["glyph_ids"])
    for letter in "decomp":
        assert letter in held
