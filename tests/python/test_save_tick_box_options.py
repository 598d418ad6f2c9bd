"""A form's options, each after the small square a reader ticks, keep their
boxes clear: the translation of an option starts after its box and none runs
on across a box into the next option. Hand-made reportlab pages, saved
against the stand-in service."""

import logging

import pytest

from pdf_fixtures import saved_page_chars

logging.disable(logging.CRITICAL)

BOX = 8


def draw_box(c, x, y, ticked):
    """A tick box drawn as a path beside the letters of a line set on `y`;
    a ticked one holds its tick, set in a symbol font, as a filled form's
    appearance draws it."""
    c.rect(x, y - 0.8, BOX, BOX, stroke=1, fill=0)
    if ticked:
        c.setFont("ZapfDingbats", 5.6)
        c.drawString(x + 1.6, y + 1.3, "4")


def option_row_page(path):
    """A question with three options on its row, each a number, its box and
    its words."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Helvetica", 10)
    c.drawString(60, 700, "Answer every question below that applies to you before you sign the form.")
    y = 640
    c.setFont("Helvetica-Bold", 8)
    c.drawString(100.8, y, "c")
    c.setFont("Helvetica", 8)
    c.drawRightString(266.8, y, "Check if your dividends are included in")
    for number, x, label in (("1", 273.6, "Line 3a"), ("2", 352.8, "Line 3b"), ("3", 432, "Line 3c")):
        c.setFont("Helvetica-Bold", 8)
        c.drawString(x, y, number)
        draw_box(c, x + 10.2, y, ticked=True)
        c.setFont("Helvetica", 8)
        c.drawString(x + 22.6, y, label)
    c.showPage()
    c.save()


# Two stacked rows of options after a bold label, as a form asks the same
# questions of the filer and of the spouse.
STACK = [("You:", "Were born before the second of January", "Are blind"),
         ("Spouse:", "Was born before the second of January", "Is blind")]


def stacked_options_page(path):
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Helvetica", 10)
    c.drawString(60, 700, "Answer the questions below for yourself and for your spouse if you file together.")
    for i, (who, first, second) in enumerate(STACK):
        y = 640 - 12 * i
        c.setFont("Helvetica-Bold", 8)
        if i == 0:
            c.drawString(100.8, y, "d")
        c.drawString(115.2, y, who)
        for x, text in ((153, first), (312, second)):
            draw_box(c, x, y, ticked=False)
            c.setFont("Helvetica", 8)
            c.drawString(x + 12.6, y, text)
    c.showPage()
    c.save()


PAGES = {
    "row of options": (option_row_page, [(y, x) for y in (640,) for x in (283.8, 363, 442.2)]),
    "stacked options": (stacked_options_page, [(y, x) for y in (640, 628) for x in (153, 312)]),
}


@pytest.mark.parametrize("page", PAGES)
def test_translations_leave_the_tick_boxes_clear(tmp_path, llm_env, page):
    make_page, boxes = PAGES[page]
    chars = saved_page_chars(tmp_path, llm_env, make_page)
    ours = [ch for ch in chars if "ZVKCJK" in ch.fontname]
    # Each option's words are translated.
    for y, _ in boxes:
        assert any(abs(ch.matrix[5] - y) < 3 for ch in ours), (y, [(ch.get_text(), ch.matrix[5]) for ch in ours])
    # No translated character stands over a box on the box's line.
    over = [(ch.get_text(), round(ch.x0, 1), y, x) for ch in ours for y, x in boxes
            if abs(ch.matrix[5] - y) < 3 and ch.x1 > x + 0.5 and ch.x0 < x + BOX - 0.5]
    assert not over, over
