"""Text shown twice at one place -- first in white, or in a shadow's colour,
then in its own colour a hair's breadth off, for an embossed or shadowed look
-- reads in the colour of its last drawing, which covers the first. Its
translation is drawn in that colour (never in the white a reader does not
see), and neither copy of the English is left under or over the Chinese.
Hand-made reportlab pages saved against the stand-in service."""

import pytest

from pdf_fixtures import saved_page_chars

pytest.importorskip("reportlab")
pytest.importorskip("pdfminer")

PAGE = (612, 792)
LINES = [
    "The siege of the city lasted for more than six weeks in the summer,",
    "and supplies ran short while the soldiers of the garrison went hungry.",
    "The river was the only road by which any help could reach the town,",
    "so the boats that came down it at night were watched from the walls.",
]
GREY = (0.44, 0.44, 0.43)
TOP, LEADING, LEFT, SIZE = 700.0, 14.0, 72.0, 11.0
# The first drawing of each line stands this far above the second, as the
# embossing of a layout program sets it (some hundredths of a point).
SHIFT = 0.06


def draw_lines(c, rgb, dy=0.0):
    c.setFillColorRGB(*rgb)
    c.setFont("Helvetica", SIZE)
    for i, line in enumerate(LINES):
        c.drawString(LEFT, TOP - LEADING * i + dy, line)


def white_then_grey(c):
    draw_lines(c, (1, 1, 1), SHIFT)
    draw_lines(c, GREY)


def black_shadow_then_grey(c):
    # A copy a reader sees on its own (not white on white), covered all the
    # same by the grey drawn over it.
    draw_lines(c, (0, 0, 0), SHIFT)
    draw_lines(c, GREY)


def white_then_grey_each_line_in_turn(c):
    # Line by line: the white copy of a line, then its grey one.
    c.setFont("Helvetica", SIZE)
    for i, line in enumerate(LINES):
        for rgb, dy in (((1, 1, 1), SHIFT), (GREY, 0.0)):
            c.setFillColorRGB(*rgb)
            c.drawString(LEFT, TOP - LEADING * i + dy, line)


CASES = [white_then_grey, black_shadow_then_grey, white_then_grey_each_line_in_turn]


def make_page(draw):
    def make(path):
        from reportlab.pdfgen import canvas

        c = canvas.Canvas(str(path), pagesize=PAGE)
        draw(c)
        c.showPage()
        c.save()

    return make


def in_block(ch):
    y = (ch.y0 + ch.y1) / 2
    return TOP - LEADING * len(LINES) < y < TOP + LEADING


@pytest.mark.parametrize("draw", CASES, ids=lambda f: f.__name__)
def test_a_line_drawn_twice_is_translated_in_the_colour_of_its_last_drawing(tmp_path, llm_env, draw):
    chars = [ch for ch in saved_page_chars(tmp_path, llm_env, make_page(draw)) if in_block(ch)]
    cjk = [ch for ch in chars if "ZVKCJK" in ch.fontname]
    english = [ch for ch in chars if "ZVKCJK" not in ch.fontname and ch.get_text().isalpha()]
    assert len(cjk) > 40, "the lines are translated"
    colours = {tuple(round(v, 2) for v in ch.graphicstate.ncolor) for ch in cjk}
    assert colours == {GREY}, f"drawn in the grey a reader sees, not {colours}"
    assert english == [], "neither drawing of the English stays: " + "".join(ch.get_text() for ch in english)

