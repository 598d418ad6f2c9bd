"""A display formula at the foot of a column, set in the text's own face with
its number at the column's right edge, and a sentence going on in lower case
at the top of the next column or page. That text follows the display: it is
translated as a paragraph of its own, in its own place, and the display and
its number stay drawn where they stand."""

import pytest

from pdf_fixtures import saved_page_chars

BODY = [
    "The cells of the culture were loaded with dye and",
    "imaged at a rate of one frame per second while the",
    "medium was kept at room temperature, so that the",
    "waves could be followed for several hours in each",
    "dish. The rate of the waves is parametrized thus:",
]
HEAD = [
    "where v is the rate of the first process and w the",
    "rate of the second one, both given in units of the",
    "frame rate of the camera used for the recordings.",
]
LEADING = 12.0
TOP = 720.0
FOOT = 96.0
COLUMNS = (72.0, 324.0)
WIDTH = 216.0


def column(c, x, top, lowest):
    """Lines of BODY, paragraph after paragraph, from `top` down to `lowest`
    (the last paragraph may be cut there)."""
    y = top
    i = 0
    while y >= lowest:
        c.drawString(x, y, BODY[i % len(BODY)])
        i += 1
        y -= LEADING if i % len(BODY) else 1.5 * LEADING


def page(path, head_on_next_page):
    """The display at the foot of the left column, the head at the right
    column's top and the right column's text reaching lower than the display;
    or the display at the right column's foot, under the left column's last
    line, and the head at the next page's top."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    c.setFont("Times-Roman", 10)
    display_x = COLUMNS[1] if head_on_next_page else COLUMNS[0]
    column(c, COLUMNS[0], TOP, FOOT + 2 * LEADING if not head_on_next_page else FOOT - LEADING)
    if head_on_next_page:
        column(c, COLUMNS[1], TOP, FOOT + 2 * LEADING)
    c.drawString(display_x + 80, FOOT, "u = v + w")
    c.drawString(display_x + WIDTH - 16, FOOT, "(3)")
    if head_on_next_page:
        c.showPage()
        c.setFont("Times-Roman", 10)
    head_x = COLUMNS[0] if head_on_next_page else COLUMNS[1]
    for i, line in enumerate(HEAD):
        c.drawString(head_x, TOP - LEADING * i, line)
    column(c, head_x, TOP - LEADING * len(HEAD) - LEADING / 2, FOOT - LEADING)
    c.showPage()
    c.save()
    return display_x, head_x


@pytest.mark.parametrize("head_on_next_page", [False, True], ids=["next column", "next page"])
def test_text_after_a_display_at_a_column_foot_is_translated_in_place(tmp_path, llm_env, head_on_next_page):
    where = {}
    chars = saved_page_chars(tmp_path, llm_env,
                             lambda path: where.setdefault("x", page(path, head_on_next_page)))
    display_x, head_x = where["x"]
    # pdfminer reads the pages in order: a baseline far above the one before
    # starts the next page (or the next column, on one page).
    pages = [[]]
    for ch in chars:
        if head_on_next_page and pages[-1] and ch.matrix[5] > pages[-1][-1].matrix[5] + 400 \
                and ch.matrix[4] < pages[-1][-1].matrix[4] - 150:
            pages.append([])
        pages[-1].append(ch)
    head_page = pages[-1]
    head = [ch for ch in head_page
            if head_x - 1 <= ch.matrix[4] < head_x + WIDTH and ch.matrix[5] > TOP - LEADING * len(HEAD) + 3]
    english = "".join(ch.get_text() for ch in head if "Times" in ch.fontname)
    ideographs = [ch for ch in head if "\u4e00" <= ch.get_text() <= "\u9fff"]
    # The head's English is gone and its translation stands in its place.
    assert "camera" not in english and "process" not in english, english
    assert ideographs
    # The display and its number stay as they were, at the column's foot.
    foot = [ch for ch in chars if abs(ch.matrix[5] - FOOT) < 0.5 and "Times" in ch.fontname
            and display_x <= ch.matrix[4] < display_x + WIDTH]
    assert "".join(ch.get_text() for ch in foot).replace(" ", "") == "u=v+w(3)"
