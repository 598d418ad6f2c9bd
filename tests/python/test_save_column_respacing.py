"""A two-column page whose translations are much shorter than their
sources: each column closes the room a short translation leaves above its
next paragraph, even where the walk down the page meets a paragraph of the
other column between the two, or one that starts on the same baseline."""

import logging

import pytest
import zentavolurmix as z

from pdf_fixtures import cjk_chars, cjk_fonts_present

logging.disable(logging.CRITICAL)

WORDS = ("the results of the second experiment show that the method keeps its accuracy when the "
         "corpus grows and the vocabulary changes between the training and the test sets").split()
LEADING = 12.0
LEFT = 72.0
RIGHT = 315.0
WIDTH = 225.0


def paragraph(c, x, top, lines, shift):
    """A paragraph of `lines` 10 pt Times lines from baseline `top` down,
    each filling the column's width of 225 pt with words as a justified
    line does, the first indented by 12 pt, the last ending halfway in a
    full stop."""
    c.setFont("Times-Roman", 10)
    for i in range(lines):
        indent = 12 if i == 0 else 0
        words = []
        k = (3 * i + shift) % len(WORDS)
        room = WIDTH / 2 if i == lines - 1 else WIDTH - indent
        while c.stringWidth(" ".join(words + [WORDS[k]]), "Times-Roman", 10) <= room:
            words.append(WORDS[k])
            k = (k + 1) % len(WORDS)
        text = " ".join(words) + ("." if i == lines - 1 else "")
        space = 0 if i == lines - 1 else (room - c.stringWidth(text, "Times-Roman", 10)) / max(len(words) - 1, 1)
        t = c.beginText(x + indent, top - LEADING * i)
        t.setFont("Times-Roman", 10)
        t.setWordSpace(space)
        t.textOut(text)
        c.drawText(t)


def two_column_page(path):
    """Right column: a paragraph of 5 lines from 700, then one from 628
    (24 under its last line). Left column: a paragraph of 3 lines from 700,
    then one from 652 (24 under its last line), whose top stands between
    the right column's two."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    paragraph(c, RIGHT, 700, 5, 0)
    paragraph(c, RIGHT, 628, 8, 1)
    paragraph(c, LEFT, 700, 3, 2)
    paragraph(c, LEFT, 652, 10, 3)
    c.showPage()
    c.save()


def column_lines(chars, x0, x1):
    """The baselines of the ideograph lines between x0 and x1, top first."""
    ys = {round(ch.matrix[5], 1) for ch in chars if x0 <= ch.x0 < x1 and "\u4e00" <= ch.get_text() <= "\u9fff"}
    return sorted(ys, reverse=True)


def side_by_side_page(path):
    """Each column: a paragraph of 3 lines from 700, then one of 6 lines
    from 652 (24 under its last line), so that the two columns' second
    paragraphs start on one baseline."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    paragraph(c, LEFT, 700, 3, 0)
    paragraph(c, RIGHT, 700, 3, 1)
    paragraph(c, LEFT, 652, 6, 2)
    paragraph(c, RIGHT, 652, 6, 3)
    c.showPage()
    c.save()


@pytest.mark.parametrize("draw_page", [
    # The walk down the page meets the left column's second paragraph
    # between the right column's two.
    two_column_page,
    # The two columns' second paragraphs start on one baseline: whichever
    # column the walk meets first, each follows its own column.
    side_by_side_page,
])
def test_each_column_closes_the_room_above_its_own_paragraph(tmp_path, llm_env, draw_page):
    pytest.importorskip("reportlab")
    pytest.importorskip("pdfminer")
    source = tmp_path / "columns.pdf"
    draw_page(source)
    # The stand-in's default answer: a few ideographs, one line per paragraph.
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    chars = cjk_chars(output)
    for name, (x0, x1) in [("right", (RIGHT, 612)), ("left", (LEFT, RIGHT - 9))]:
        lines = column_lines(chars, x0, x1)
        # Each paragraph's translation is one line.
        assert len(lines) == 2, (name, lines)
        first, second = lines
        # The second paragraph stands under the first's translation by the
        # source's gap between the two, not at its own source line.
        assert abs((first - second) - 24.0) < 1.0, (name, lines)
