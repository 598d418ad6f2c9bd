"""A paragraph whose lines stand beside a figure and its caption, then a
paragraph over the page's whole width under both. The narrow paragraph's
translation is much shorter than its source, and the room it leaves is free
only in its own width: the wide paragraph closes up to it no further than
the caption's translation beside that room allows. Moved up by all of it,
its lines would be drawn over the caption, and the two translations would
go back to their English."""

import logging

import pytest

from pdf_fixtures import cjk_chars, cjk_fonts_present, save_warnings

logging.disable(logging.CRITICAL)

WORDS = ("the results of the second experiment show that the method keeps its accuracy when the "
         "corpus grows and the vocabulary changes between the training and the test sets").split()
LEADING = 12.0
PAGE_LEFT = 72.0
PAGE_RIGHT = 540.0
NARROW = 178.0  # the narrow paragraphs' width
GUTTER = 20.0
FIGURE_FOOT = 568.0


def lines_of_words(c, x, top, count, width, shift, size=10, leading=LEADING, first=None, indent=0.0):
    """`count` justified Times lines of `width` from baseline `top` down,
    the first indented by `indent`, the last ending halfway in a full stop;
    `first` opens the first line."""
    for i in range(count):
        words = [first] if (i == 0 and first) else []
        k = (3 * i + shift) % len(WORDS)
        room = width / 2 if i == count - 1 else width - (indent if i == 0 else 0)
        while c.stringWidth(" ".join(words + [WORDS[k]]), "Times-Roman", size) <= room:
            words.append(WORDS[k])
            k = (k + 1) % len(WORDS)
        text = " ".join(words) + ("." if i == count - 1 else "")
        space = 0 if i == count - 1 else (room - c.stringWidth(text, "Times-Roman", size)) / max(len(words) - 1, 1)
        t = c.beginText(x + (indent if i == 0 else 0), top - leading * i)
        t.setFont("Times-Roman", size)
        t.setWordSpace(space)
        t.textOut(text)
        c.drawText(t)


def columns(figure_side):
    """(narrow text's left, figure's left, figure's right) for a figure on
    `figure_side` of the page."""
    if figure_side == "right":
        return PAGE_LEFT, PAGE_LEFT + NARROW + GUTTER, PAGE_RIGHT
    return PAGE_RIGHT - NARROW, PAGE_LEFT, PAGE_RIGHT - NARROW - GUTTER


def side_figure_page(path, figure_side):
    """A grey figure (from 568 up to 700) on one side; on the other, two
    narrow paragraphs of 178 pt: 11 lines from 700, then 2 from 556 (24
    under the first's last line), whose top stands just under the top of
    the figure's caption, 3 lines from 558 beside them; then a paragraph
    over the whole width (72 to 540) of 3 lines from 520, 24 under the
    narrow paragraph's last line. Every paragraph's first line is indented."""
    from reportlab.pdfgen import canvas

    text_left, figure_left, figure_right = columns(figure_side)
    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    c.setFillGray(0.7)
    c.rect(figure_left, FIGURE_FOOT, figure_right - figure_left, 700 - FIGURE_FOOT, stroke=0, fill=1)
    c.setFillGray(0)
    lines_of_words(c, text_left, 700, 11, NARROW, 0, indent=12)
    lines_of_words(c, figure_left, 558, 3, figure_right - figure_left, 1, size=9, leading=11.0, first="Figure 1:")
    lines_of_words(c, text_left, 556, 2, NARROW, 3, indent=12)
    lines_of_words(c, PAGE_LEFT, 520, 3, PAGE_RIGHT - PAGE_LEFT, 2, indent=12)
    c.showPage()
    c.save()


def ideograph_lines(chars, smaller_than=None, at_least=None):
    """[(baseline, left, right)] of the ideograph lines, top first, of the
    characters set smaller than `smaller_than` or at `at_least` or more."""
    rows = {}
    for ch in chars:
        if not "\u4e00" <= ch.get_text() <= "\u9fff":
            continue
        if (smaller_than is not None and ch.size >= smaller_than) or (at_least is not None and ch.size < at_least):
            continue
        y = round(ch.matrix[5], 1)
        left, right = rows.get(y, (ch.x0, ch.x1))
        rows[y] = (min(left, ch.x0), max(right, ch.x1))
    return [(y, *rows[y]) for y in sorted(rows, reverse=True)]


@pytest.mark.parametrize("figure_side", ["right", "left"])
def test_wide_paragraph_stops_under_the_caption_beside_the_room(tmp_path, llm_env, figure_side):
    pytest.importorskip("reportlab")
    pytest.importorskip("pdfminer")
    source = tmp_path / "side-figure.pdf"
    side_figure_page(source, figure_side)
    # Answers as long as a real translation: the narrow paragraphs' take
    # about two thirds of their lines.
    llm_env.command({"answer_words": 1.6})
    output = tmp_path / "out.pdf"
    messages = save_warnings(source, output)
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    # Nothing is left in English for lying over another translation.
    assert not any("overlap" in m for m in messages), messages
    chars = cjk_chars(output)
    _, figure_left, figure_right = columns(figure_side)
    # The caption is set smaller than the paragraphs (9 pt against 10).
    caption = ideograph_lines(chars, smaller_than=8.6)
    assert caption, "the caption's translation is drawn"
    # The wide paragraph's lines: wider than the figure and its caption.
    wide = [line for line in ideograph_lines(chars, at_least=8.6)
            if line[2] - line[1] > figure_right - figure_left + GUTTER]
    assert wide, "the wide paragraph's translation is drawn over the page's width"
    # The wide paragraph's translation stands wholly under the caption's,
    # a line's height or more below its last baseline.
    lowest_caption = min(y for y, _, _ in caption)
    highest_wide = max(y for y, _, _ in wide)
    assert highest_wide <= lowest_caption - 9.0, (caption, wide)


@pytest.mark.parametrize("figure_side", ["right", "left"])
def test_paragraph_under_the_figure_foot_stays_under_it(tmp_path, llm_env, figure_side):
    """The narrow paragraph under the first one starts under the figure's
    foot, and the wide paragraph's lines run on under the figure from its
    width: the room the first paragraph's shorter translation left beside
    the figure is not its to take. Gone up into it, it would stand beside
    the figure, apart from the text of its column under it."""
    pytest.importorskip("reportlab")
    pytest.importorskip("pdfminer")
    source = tmp_path / "side-figure.pdf"
    side_figure_page(source, figure_side)
    llm_env.command({"answer_words": 1.6})
    output = tmp_path / "out.pdf"
    save_warnings(source, output)
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    chars = cjk_chars(output)
    narrow = [line for line in ideograph_lines(chars, at_least=8.6) if line[2] - line[1] <= NARROW + 1.0]
    assert narrow, "the narrow paragraphs' translations are drawn"
    # The first paragraph's translation stands beside the figure; the
    # second's under the figure's foot, its baseline more than half a 10 pt
    # size under it (it may close up to the foot, no further).
    beside = [y for y, _, _ in narrow if y > FIGURE_FOOT]
    under = [y for y, _, _ in narrow if y < FIGURE_FOOT - 5.0]
    assert beside, narrow
    assert under, narrow[-4:]
    assert not [y for y, _, _ in narrow if FIGURE_FOOT - 5.0 <= y <= FIGURE_FOOT], narrow
