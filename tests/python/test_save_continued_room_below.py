"""A paragraph that ends the left column and goes on at the head of the
right one, where the text under its right part leaves that part no room: its
translation, longer than the English, runs on under its left part into the
room over the note that closes the column, at 0.8 of its size or more, rather
than shrinking below that across both parts. With nothing but the page's
folio under the left part, that part ended where its column was full: the
room under it is the margin, and the paragraph still fits, smaller, in its
own lines. Hand-made reportlab pages saved against the stand-in service."""

import logging
import warnings

import pytest
import zentavolurmix as z

from pdf_fixtures import cjk_chars, cjk_fonts_present

logging.disable(logging.CRITICAL)

SIZE = 10
LEFT, RIGHT = 72, 320
TOP = 700.0
RULE_Y = 570.0
WORDS = ("the method sets each paragraph of the page back into the lines its source held while the "
         "translation is longer than the english it stands for and so it needs more room than that "
         "source gave it on the page where it stands").split()


def lines_of(count, start):
    """`count` lines of about 44 characters from the word list, from word
    `start` on."""
    out, k = [], start
    for _ in range(count):
        line = []
        while len(" ".join(line)) < 44:
            line.append(WORDS[k % len(WORDS)])
            k += 1
        out.append(" ".join(line))
    return out


LEFT_LINES = ["Paragraph opens here and the method sets"] + lines_of(8, 11)
RIGHT_LINES = lines_of(2, 29) + ["which ends here."]
NEXT_LINES = ["Another paragraph stands right under it and fills"] + lines_of(4, 40) + ["its column down to the foot."]


def draw_page(path, note):
    """Nine lines of the paragraph fill the left column as the next
    paragraph fills the right one, under the paragraph's last three lines;
    with `note`, a rule and a note close the left column three lines lower."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    c.setFont("Times-Roman", SIZE)
    for k, line in enumerate(LEFT_LINES):
        c.drawString(LEFT, TOP - 12 * k, line)
    for k, line in enumerate(RIGHT_LINES + NEXT_LINES):
        c.drawString(RIGHT, TOP - 12 * k, line)
    if note:
        c.line(LEFT, RULE_Y, LEFT + 80, RULE_Y)
        c.setFont("Times-Roman", 8)
        c.drawString(LEFT, RULE_Y - 10, "1 A note at the foot of the left column of this page.")
    c.setFont("Times-Roman", SIZE)
    c.drawString(300, 530, "12")
    c.showPage()
    c.save()


@pytest.mark.parametrize("note, smallest, largest, lowest_baseline", [
    # The left part runs on over the note: 0.8 of the source's 10 or more,
    # its lowest line's ink (a fifth of a size under its baseline) over the
    # rule.
    (True, 0.8 * SIZE, SIZE, RULE_Y + 0.2 * SIZE),
    # Only the folio under it: set smaller, on its own lines.
    (False, 0.62 * SIZE, 0.8 * SIZE - 0.01, TOP - 12 * (len(LEFT_LINES) - 1) - 0.5),
])
def test_a_continued_paragraph_runs_on_under_its_left_part(tmp_path, llm_env, note, smallest, largest,
                                                             lowest_baseline):
    pytest.importorskip("reportlab")
    pytest.importorskip("pdfminer")
    source = tmp_path / "columns.pdf"
    draw_page(source, note)
    # About 25 ideographs for a line of about 44 characters: the paragraph's
    # twelve lines take them only below 0.8 of the size.
    llm_env.command({"answer_words": 3.0})
    output = tmp_path / "out.pdf"
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    assert not [str(w.message) for w in caught if "coverage" in str(w.message)]
    chars = cjk_chars(output)
    # The paragraph: the left column's translated lines over the note (the
    # note's translation is smaller and under the rule), and the right
    # column's over the next paragraph's.
    left = [c for c in chars if c.x0 < RIGHT - 10 and c.matrix[5] > RULE_Y]
    right = [c for c in chars if c.x0 >= RIGHT - 10 and c.matrix[5] > TOP - 12 * len(RIGHT_LINES) + 6]
    assert left and right
    sizes = {round(c.size, 2) for c in left + right}
    assert len(sizes) == 1, sizes
    assert smallest <= sizes.pop() <= largest
    # No line of it reaches the rule or the note, or goes below its own
    # lines where nothing closes the column.
    assert min(c.matrix[5] for c in left) > lowest_baseline, min(c.matrix[5] for c in left)
