"""A bar over an inline symbol (x̄, drawn as the letter and a short filled
rule over it, as older typesetting draws it) must never stay over other
text. Where the letter is set apart from its sentence (a Times-Italic x amid
Times-Roman) it goes to the translator as a placeholder, is drawn again in
its slot and takes its bar along. Where the whole sentence is italic nothing
sets the letter apart: it goes as a word of the sentence and its bar goes
with it, instead of striking the ideographs set where the letter was. A
display formula left as it stands keeps its bar over its letter. Hand-made
reportlab page saved against the stand-in answering with Chinese of a
translation's length; paths and characters read back with pdfminer.six."""

import pytest

import zentavolurmix as z

from pdf_fixtures import cjk_fonts_present, draw_font_pieces, pdf_chars

ROMAN = "Times-Roman"
ITALIC = "Times-Italic"
SIZE = 10.0
BAR = "\u0304"  # marks where a bar is drawn over the letter before it

ROMAN_LINES = [
    [("Given any two vectors u and v of the space, we say that they are orthogonal when", ROMAN)],
    [("their product has zero mean. Thus any vector ", ROMAN), ("x" + BAR, ITALIC),
     (" of the space is given by a sum of", ROMAN)],
    [("the basis vectors with coefficients that are determined by the inner products.", ROMAN)],
]
ITALIC_LINES = [
    [("the optimal estimate of the state given all of the observations up to the", ITALIC)],
    [("present time is the orthogonal projection ", ITALIC), ("x" + BAR, ITALIC),
     (" of the state on the space of the", ITALIC)],
    [("observations made so far, as the theorem above has shown for every case.", ITALIC)],
]
DISPLAY = [("x" + BAR, ITALIC), (" = a + b", ROMAN)]


def draw_lines(c, lines, y):
    """The lines 13 pt apart from `y` (draw_font_pieces), each "x̄" drawn as
    the letter with a 0.4 pt rule 5.5 pt over its baseline. Gives the bars
    as (x0, y0, x1, y1) and the baseline after the lines."""
    from reportlab.pdfbase import pdfmetrics

    bars = []
    for i, pieces in enumerate(lines):
        x = 72.0
        for text, font in pieces:
            if text.endswith(BAR):
                width = pdfmetrics.stringWidth(text[:-1], font, SIZE)
                c.rect(x + 0.5, y - 13 * i + 5.5, width - 0.5, 0.4, stroke=0, fill=1)
                bars.append((x + 0.5, y - 13 * i + 5.5, x + width, y - 13 * i + 5.9))
            x += pdfmetrics.stringWidth(text.replace(BAR, ""), font, SIZE)
    plain = [[(text.replace(BAR, ""), font, 0) for text, font in pieces] for pieces in lines]
    return bars, draw_font_pieces(c, plain, y)


def barred_page(path):
    """A roman paragraph with an italic x̄, an italic paragraph with an
    x̄, and a display x̄ = a + b centred under them. Gives the bars."""
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    roman, y = draw_lines(c, ROMAN_LINES, 700.0)
    italic, y = draw_lines(c, ITALIC_LINES, y)
    c.translate(280 - 72, -13)
    display, _ = draw_lines(c, [DISPLAY], y)
    c.showPage()
    c.save()
    display = [(x0 + 208, y0 - 13, x1 + 208, y1 - 13) for x0, y0, x1, y1 in display]
    return roman + italic + display


def short_bars(path):
    """(x0, y0, x1, y1) of every level path at most 10 pt long and 1 pt
    thick that pdfminer.six reads."""
    from pdfminer.high_level import extract_pages
    from pdfminer.layout import LTContainer, LTCurve

    found = []

    def walk(item):
        if isinstance(item, LTCurve):
            if item.height <= 1.0 and item.width <= 10.0:
                found.append((item.x0, item.y0, item.x1, item.y1))
        elif isinstance(item, LTContainer):
            for child in item:
                walk(child)

    for layout in extract_pages(str(path)):
        walk(layout)
    return found


def under_bar(bar, chars):
    """The characters whose box shares the bar's width and whose baseline
    (the box's foot plus a little) lies 2 to 12 pt under it."""
    x0, y0, x1, _ = bar
    return [ch for ch in chars
            if ch.x1 > x0 + 0.5 and ch.x0 < x1 - 0.5 and 2.0 <= y0 - ch.matrix[5] <= 12.0]


def test_a_symbols_bar_never_stays_over_other_text(tmp_path, llm_env):
    pytest.importorskip("pdfminer")
    pytest.importorskip("reportlab")
    llm_env.command({"answer_words": 1.6})
    source = tmp_path / "page.pdf"
    drawn = barred_page(source)
    source_chars = pdf_chars(source)
    for bar in drawn:
        assert [ch.get_text() for ch in under_bar(bar, source_chars)] == ["x"], bar
    assert len(short_bars(source)) == 3
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output)) is None
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    chars = pdf_chars(output)
    bars = short_bars(output)
    # Every bar that is drawn stands over an x and over nothing else.
    over = {bar: sorted(ch.get_text() for ch in under_bar(bar, chars)) for bar in bars}
    assert all(under == ["x"] for under in over.values()), over
    # The roman paragraph's x̄ is drawn in its slot with its bar; the
    # display keeps its bar where it was; the italic paragraph's bar is gone.
    display = drawn[2]
    assert len(bars) == 2, bars
    assert any(abs(b[0] - display[0]) < 0.1 and abs(b[1] - display[1]) < 0.1 for b in bars), bars
