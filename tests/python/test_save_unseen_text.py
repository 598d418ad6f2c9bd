"""Text that is painted but that no reader of the source sees -- painted over
later by an opaque fill, or drawn in the colour of what lies under it -- is
never sent nor drawn again in Chinese; text that a reader does see (on a box
drawn before it, under a see-through or clipped fill, white on a dark box) is
translated as before. A line whose letters stand on grounds of which one has
the colour of another of its letters keeps its English: its translation is
drawn in one colour and would vanish on part of it.
Hand-made reportlab pages saved against the stand-in service."""

import pytest
import zentavolurmix as z

from pdf_fixtures import cjk_chars, cjk_fonts_present, sent_texts

pytest.importorskip("reportlab")
pytest.importorskip("pdfminer")

PAGE = (612, 792)
BODY = [
    "The siege of the city lasted for more than six weeks in the summer.",
    "Supplies ran short and the soldiers of the garrison were hungry.",
    "The river was the only road by which help could reach the town.",
]
ITEM = "The harbour stayed closed to every ship during the long winter."
# Where the item is drawn, and the box (x0, y0, x1, y1) it stands in.
ITEM_AT = (72, 700)
ITEM_BOX = (60, 690, 520, 720)


def grey_page(c):
    c.setFillColorRGB(0.8, 0.8, 0.8)
    c.rect(0, 0, PAGE[0], PAGE[1], stroke=0, fill=1)


def box(c, rgb, rounded=False):
    c.setFillColorRGB(*rgb)
    x0, y0, x1, y1 = ITEM_BOX
    if rounded:
        c.roundRect(x0, y0, x1 - x0, y1 - y0, 8, stroke=0, fill=1)
    else:
        c.rect(x0, y0, x1 - x0, y1 - y0, stroke=0, fill=1)


def item(c, rgb, size=12):
    c.setFillColorRGB(*rgb)
    c.setFont("Helvetica", size)
    c.drawString(*ITEM_AT, ITEM)


def covered_by_later_white_fill(c):
    item(c, (0, 0, 0), 14)
    box(c, (1, 1, 1))


def small_label_behind_later_banner(c):
    item(c, (1, 0.9, 0), 7)
    box(c, (0.1, 0.2, 0.6))


def white_on_white_box(c):
    grey_page(c)
    box(c, (1, 1, 1))
    item(c, (1, 1, 1))


def white_on_white_rounded_box(c):
    grey_page(c)
    box(c, (1, 1, 1), rounded=True)
    item(c, (1, 1, 1))


def near_white_on_white_page(c):
    item(c, (0.96, 0.96, 0.96), 14)


def black_on_white_box_drawn_before(c):
    grey_page(c)
    box(c, (1, 1, 1))
    item(c, (0, 0, 0))


def white_on_dark_box(c):
    box(c, (0.1, 0.1, 0.3))
    item(c, (1, 1, 1))


def white_on_dark_rounded_box(c):
    box(c, (0.1, 0.1, 0.3), rounded=True)
    item(c, (1, 1, 1))


def under_see_through_later_fill(c):
    item(c, (0, 0, 0))
    c.setFillAlpha(0.5)
    box(c, (1, 1, 1))


def under_later_fill_clipped_away(c):
    item(c, (0, 0, 0))
    c.saveState()
    path = c.beginPath()
    path.rect(60, 400, 460, 40)
    c.clipPath(path, stroke=0, fill=0)
    box(c, (1, 1, 1))
    c.restoreState()


def first_letter_dark_on_white_box_rest_white_on_grey(c):
    # A slide's label: its first letter boxed, the rest white on the slide.
    grey_page(c)
    c.setFillColorRGB(1, 1, 1)
    c.rect(ITEM_AT[0] - 2, ITEM_AT[1] - 4, 12, 18, stroke=0, fill=1)
    c.setFont("Helvetica", 12)
    c.setFillColorRGB(0.26, 0.26, 0.26)
    c.drawString(*ITEM_AT, ITEM[0])
    c.setFillColorRGB(1, 1, 1)
    c.drawString(ITEM_AT[0] + c.stringWidth(ITEM[0], "Helvetica", 12), ITEM_AT[1], ITEM[1:])


def make_page(path, draw_item):
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=PAGE)
    draw_item(c)
    c.setFillAlpha(1)
    c.setFillColorRGB(0, 0, 0)
    c.setFont("Times-Roman", 11)
    for i, sentence in enumerate(BODY):
        c.drawString(72, 600 - 14 * i, sentence)
    c.showPage()
    c.save()


UNSEEN = [
    covered_by_later_white_fill,
    small_label_behind_later_banner,
    white_on_white_box,
    white_on_white_rounded_box,
    near_white_on_white_page,
]
SEEN = [
    black_on_white_box_drawn_before,
    white_on_dark_box,
    white_on_dark_rounded_box,
    under_see_through_later_fill,
    under_later_fill_clipped_away,
]


def save_page(tmp_path, llm_env, draw_item):
    source = tmp_path / "page.pdf"
    make_page(source, draw_item)
    llm_env.command({"answer_words": 1.6})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    sent = [t for t in sent_texts(llm_env) if ITEM[4:30] in t]
    x0, y0, x1, y1 = ITEM_BOX
    drawn = [ch for ch in cjk_chars(output) if x0 <= (ch.x0 + ch.x1) / 2 <= x1 and y0 <= (ch.y0 + ch.y1) / 2 <= y1]
    body_sent = [t for t in sent_texts(llm_env) if BODY[0][:20] in t]
    return sent, drawn, body_sent


@pytest.mark.parametrize("draw_item", UNSEEN, ids=lambda f: f.__name__)
def test_text_no_reader_sees_is_neither_sent_nor_drawn(tmp_path, llm_env, draw_item):
    sent, drawn, body_sent = save_page(tmp_path, llm_env, draw_item)
    assert body_sent, "the visible body is translated"
    assert sent == [], "hidden text is kept as it was"
    assert drawn == [], "nothing is drawn where the hidden text stands"


@pytest.mark.parametrize("draw_item", SEEN, ids=lambda f: f.__name__)
def test_text_a_reader_sees_is_translated(tmp_path, llm_env, draw_item):
    sent, drawn, body_sent = save_page(tmp_path, llm_env, draw_item)
    assert body_sent
    assert sent, "visible text is translated"
    assert drawn, "its translation is drawn in its place"


def test_a_line_on_two_grounds_of_its_own_colours_keeps_its_english(tmp_path, llm_env):
    sent, drawn, body_sent = save_page(tmp_path, llm_env, first_letter_dark_on_white_box_rest_white_on_grey)
    assert body_sent
    assert sent == [] and drawn == []
