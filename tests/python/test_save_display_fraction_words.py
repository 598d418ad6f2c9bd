"""A display formula with words inside ("Prob(first digit = d) = log(1 +
1/d)"): its fraction is set at the display's own size, the numerator over a
bar over the denominator, between big brackets. The line grouping cuts the
numerator off as a line of its own; the words around it make the display
read as running text, so the numerator was left behind as a unit of its own
while the rest of the formula moved with the translated words, and the
fraction came apart (the numerator off its bar and its denominator). The
fraction's parts share one fate: here the display stays as it is."""

import json

import zentavolurmix as z

from pdf_fixtures import math_font

ABOVE = "in the set of the nine digits, as might be expected, but instead obeys the law"
BELOW = "Thus, this law predicts that a number chosen at random has a leading digit one."
BASELINE = 660.0


def display_page(path, tmp_path):
    """Roman at 12 pt, letters in a math font, the brackets at twice the
    size: Prob(first significant digit = d) = log_10(1 + 1/d), d = 1, ..., 9."""
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.ttfonts import TTFont
    from reportlab.pdfgen import canvas

    pdfmetrics.registerFont(TTFont("TestMathItalic", str(math_font(tmp_path))))
    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    c.setFont("Times-Roman", 12)
    c.drawString(72, 700, ABOVE)

    def put(text, font, size, x, y):
        c.setFont(font, size)
        c.drawString(x, y, text)
        return x + pdfmetrics.stringWidth(text, font, size)

    x = put("Prob(first significant digit = ", "Times-Roman", 12, 124, BASELINE)
    x = put("d", "TestMathItalic", 12, x, BASELINE)
    x = put(") = log", "Times-Roman", 12, x, BASELINE)
    x = put("10", "Times-Roman", 8.4, x, BASELINE - 2.2)
    x = put("(", "TestMathItalic", 26, x + 3, BASELINE - 6)
    x = put("1 + ", "Times-Roman", 12, x, BASELINE)
    # 1/d at the display's size, the bar on the formula's axis.
    put("1", "Times-Roman", 12, x + 1, BASELINE + 8)
    put("d", "TestMathItalic", 12, x + 1, BASELINE - 8)
    c.setLineWidth(0.4)
    c.line(x, BASELINE + 3.5, x + 8, BASELINE + 3.5)
    x = put(")", "TestMathItalic", 26, x + 9, BASELINE - 6)
    x = put(",", "Times-Roman", 12, x, BASELINE)
    x = put("d", "TestMathItalic", 12, x + 24, BASELINE)
    put(" = 1, 2, ..., 9.", "Times-Roman", 12, x, BASELINE)
    c.setFont("Times-Roman", 12)
    c.drawString(72, 620, BELOW)
    c.showPage()
    c.save()


def display_glyphs(path):
    """The inked glyphs of the display's band, each (text, x centre, y)."""
    glyphs = json.loads(z.extract(str(path)))["glyphs"]
    out = []
    for g in glyphs:
        y = g["matrix"][5]
        if g["unicode"].strip() and BASELINE - 14 <= y <= BASELINE + 14:
            out.append((g["unicode"], 0.5 * (g["bbox"][0] + g["bbox"][2]), y))
    return out


def test_a_display_fraction_among_words_is_one_piece(tmp_path, llm_env):
    pdf = tmp_path / "display.pdf"
    display_page(pdf, tmp_path)
    result = json.loads(z.translate(str(pdf), '{"jobs": 1}'))
    holder = {gid: r["id"] for r in result["translations"] for gid in r["glyph_ids"]}
    stacked = [g for g in result["glyphs"] if g["unicode"] in ("1", "d")
               and abs(g["matrix"][5] - BASELINE) >= 4 and abs(g["matrix"][5] - BASELINE) <= 14]
    assert len(stacked) == 2, stacked
    # Numerator and denominator: one unit, or both kept where they stand.
    assert holder.get(stacked[0]["id"]) == holder.get(stacked[1]["id"]), [(g["unicode"], holder.get(g["id"])) for g in stacked]
    # The paragraphs around the display are translated all the same.
    sources = [r["source"] for r in result["translations"]]
    assert ABOVE in sources and BELOW in sources, sources

    out = tmp_path / "out.pdf"
    z.save(str(pdf), str(out), '{"jobs": 1}')
    source = display_glyphs(pdf)
    saved = display_glyphs(out)
    # The numerator stands over the denominator, as in the source: in the
    # same column, one a full size over the other.
    numerators = [g for g in saved if g[0] == "1" and g[2] > BASELINE + 4]
    denominators = [g for g in saved if g[0] == "d" and g[2] < BASELINE - 4]
    assert len(numerators) == 1 and len(denominators) == 1, saved
    (_, nx, ny), (_, dx, dy) = numerators[0], denominators[0]
    assert abs(nx - dx) <= 1.5, (numerators, denominators)
    assert abs((ny - dy) - 16.0) <= 0.5
    # Nothing of the formula is lost: every sign and digit of the source
    # after the words is still drawn.
    def formula(glyphs):
        return sorted(t for t, _, _ in glyphs if not t.isalpha() or t == "d")
    kept = formula(saved)
    for sign in formula(source):
        assert sign in kept, (sign, kept)
        kept.remove(sign)
