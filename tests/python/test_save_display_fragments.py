"""A display formula between two paragraphs: the line grouping cuts it at
every baseline its glyphs stand on, and leaves the numerators over its
fraction bars, the limits beside its integral sign and the comma after its
last script as lines of their own. None of them holds a letter to translate,
but they are the display's glyphs: they go with its line into one unit, so
nothing is set over them and they never part from it, while the paragraphs
around it and its equation number keep units of their own."""

import json

import pytest
import zentavolurmix as z

from pdf_fixtures import math_font

ABOVE = [
    "The time instants of the model are calculated with the help of the",
    "following formula for the age of the universe at a given redshift:",
]
BELOW = "where the constant in front stands for the rate of expansion today."
BASELINE = 660.0


def display_page(path, tmp_path):
    """Times at 10 pt and letters in a math font: t(z) = 1/H ∫_0^∞ dz/(1+z)²,
    with its number (3), the bars drawn as lines. Returns the display's
    bounds (x0, x1) left of its number."""
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.ttfonts import TTFont
    from reportlab.pdfgen import canvas

    pdfmetrics.registerFont(TTFont("TestMathItalic", str(math_font(tmp_path))))
    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    y = 700.0
    for line in ABOVE:
        c.setFont("Times-Roman", 10)
        c.drawString(72, y, line)
        y -= 12

    def put(text, font, size, x, y):
        c.setFont(font, size)
        c.drawString(x, y, text)
        return x + pdfmetrics.stringWidth(text, font, size)

    x = put("t", "TestMathItalic", 10, 150, BASELINE)
    x = put("(", "Times-Roman", 10, x, BASELINE)
    x = put("z", "TestMathItalic", 10, x, BASELINE)
    x = put(") =", "Times-Roman", 10, x, BASELINE)
    c.setLineWidth(0.4)
    # 1/H, its bar on the formula's axis.
    put("1", "Times-Roman", 10, x + 5, BASELINE + 7)
    put("H", "TestMathItalic", 10, x + 4, BASELINE - 7)
    c.line(x + 3, BASELINE + 2.5, x + 12, BASELINE + 2.5)
    # The integral sign at twice the size, its limits beside it.
    sign = put("\u222b", "TestMathItalic", 20, x + 15, BASELINE - 5)
    put("\u221e", "TestMathItalic", 7, sign + 1, BASELINE + 9)
    put("0", "Times-Roman", 7, sign + 1, BASELINE - 7)
    # dz over (1 + z)².
    bar = sign + 10
    put("d", "Times-Roman", 10, bar + 18, BASELINE + 7)
    put("z", "TestMathItalic", 10, bar + 23.5, BASELINE + 7)
    d = put("(1 + ", "Times-Roman", 10, bar + 2, BASELINE - 7)
    d = put("z", "TestMathItalic", 10, d, BASELINE - 7)
    d = put(")", "Times-Roman", 10, d, BASELINE - 7)
    d = put("2", "Times-Roman", 7, d, BASELINE - 3)
    c.line(bar, BASELINE + 2.5, d + 1, BASELINE + 2.5)
    end = put(",", "Times-Roman", 10, d + 2, BASELINE)
    put("(3)", "Times-Roman", 10, 520, BASELINE)
    c.setFont("Times-Roman", 10)
    c.drawString(72, BASELINE - 24, BELOW)
    c.showPage()
    c.save()
    return 149.0, end + 1


def test_display_pieces_go_with_their_display(tmp_path, llm_env):
    pdf = tmp_path / "display.pdf"
    x0, x1 = display_page(pdf, tmp_path)
    result = json.loads(z.translate(str(pdf), '{"jobs": 1}'))
    glyphs = result["glyphs"]
    holder = {gid: i for i, r in enumerate(result["translations"]) for gid in r["glyph_ids"]}

    def inside(g):
        return (g["matrix"][4] is not None and x0 <= g["matrix"][4] <= x1
                and BASELINE - 12 <= g["matrix"][5] <= BASELINE + 12 and g["unicode"].strip())

    display = [g for g in glyphs if inside(g)]
    assert {g["unicode"] for g in display} >= {"t", "1", "H", "\u221e", "0", "d", "2", ","}
    # One fate for all of them: one unit, or kept where they stand (None).
    units = {holder.get(g["id"]) for g in display}
    assert len(units) == 1, [(g["unicode"], holder.get(g["id"])) for g in display]
    unit = units.pop()
    if unit is not None:
        texts = {g["id"]: g["unicode"] for g in glyphs}
        words = "".join(texts[i] for i in result["translations"][unit]["glyph_ids"])
        for word in ("formula", "where", "(3)"):
            assert word not in words, words
    # The paragraphs and the number keep units of their own.
    sources = [r["source"] for r in result["translations"]]
    assert sum(s.startswith("The time instants") for s in sources) == 1, sources
    assert BELOW in sources and "(3)" in sources, sources
