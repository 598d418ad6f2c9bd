"""A form's rows are translated one by one, each in its cell, while a
diagram's labels stay figure text. The form is a grid of ruled cells whose
label sentences run on to the right in dot leaders and a line number; its
rows stand as close as a paragraph's lines, so read as prose they ran
together and the translation crossed the rules between them. Hand-made
reportlab pages saved against the stand-in service."""

import logging

import pytest
import zentavolurmix as z

from pdf_fixtures import cjk_chars, cjk_fonts_present, pdf_chars, sent_texts

logging.disable(logging.CRITICAL)

ROW_TOP, ROW_HEIGHT = 600, 12
LABELS = [
    ("1a", "a Total amount of wages from the statements of your employers"),
    ("1b", "b household employee wages not reported on any statement"),
    ("1c", "c tip income not reported on the first line of this return"),
    ("1d", "d waiver payments not reported on the statements you received"),
    ("1e", "e taxable dependent care benefits from the other schedule"),
    ("1f", "f employer provided adoption benefits from the other form"),
    ("1g", "g wages from the other form that your employer did not report"),
    ("1h", "h other earned income that you have to add to your wages"),
]
LEADER, LEADER_XS, NUMBER_X = ". . . . . . . .", (340, 384, 428), 484
BODY = ["Fill in every line that applies to you and add the amounts as the",
        "instructions say, then carry the total to the next page of the form."]


def rule_ys():
    """The baselines of the rules between the rows, top first."""
    return [ROW_TOP + ROW_HEIGHT - 4 - ROW_HEIGHT * i for i in range(len(LABELS) + 1)]


# Rows as forms print them: (the line numbers, the leader's pieces as
# (x, text)). A field's number ("1a") after leaders drawn in groups; a
# total's bare number ("8"), which reads as no code of its own, after dots
# set one by one a wide step apart.
FORMS = {
    "field": ([n for n, _ in LABELS], [(x, LEADER) for x in LEADER_XS]),
    "total": ([str(8 + i) for i in range(len(LABELS))], [(x, ".") for x in range(LEADER_XS[0], 472, 12)]),
}


def form_page(path, numbers, leader):
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Helvetica", 10)
    y = 700
    for line in BODY:
        c.drawString(60, y, line)
        y -= 12
    c.setLineWidth(0.5)
    bottom = rule_ys()[-1]
    for y in rule_ys():
        c.line(90, y, 560, y)
    for x in (90, 480, 500, 560):
        c.line(x, bottom, x, rule_ys()[0])
    for i, ((_, label), number) in enumerate(zip(LABELS, numbers)):
        y = ROW_TOP - ROW_HEIGHT * i
        c.setFont("Helvetica", 8)
        c.drawString(96, y, label)
        for x, dots in leader:
            c.drawString(x, y, dots)
        c.setFont("Helvetica-Bold", 8)
        c.drawString(NUMBER_X, y, number)
    c.showPage()
    c.save()


@pytest.mark.parametrize("form", FORMS)
def test_form_rows_are_translated_each_in_its_row(tmp_path, llm_env, form):
    numbers, leader = FORMS[form]
    source = tmp_path / "form.pdf"
    form_page(source, numbers, leader)
    llm_env.command({"answer_words": 1.6})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))

    sent = sent_texts(llm_env)
    # Every label went out, alone: no text sent holds two rows' labels, nor
    # a line number.
    for (_, label), number in zip(LABELS, numbers):
        holding = [text for text in sent if label[2:20] in text]
        assert len(holding) == 1, (label, sent)
        others = [other for _, other in LABELS if other != label and other[2:20] in holding[0]]
        assert not others, (label, holding[0])
        assert number not in holding[0].split(), (number, holding[0])
    assert not any(text.strip() in set(numbers) for text in sent), sent

    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    chars = cjk_chars(output)
    assert chars, "nothing translated"
    # An ideograph's ink lies from 0.1 of its size under its baseline to 0.8
    # over it; a row's translation stands between the rules of its row.
    rules = rule_ys()
    bottom, top = rules[-1], rules[0]
    crossing = []
    for ch in chars:
        base = ch.matrix[5]
        low, high = base - 0.1 * ch.size, base + 0.8 * ch.size
        if base < bottom - ROW_HEIGHT or base > top:
            continue  # the text above the form
        if any(low < y < high for y in rules):
            crossing.append((ch.get_text(), round(base, 1)))
    assert not crossing, crossing
    rows = {round((ROW_TOP - ch.matrix[5]) / ROW_HEIGHT) for ch in chars if bottom <= ch.matrix[5] <= top}
    assert rows == set(range(len(LABELS))), rows
    # The leaders and line numbers stay in their columns, as the source drew
    # them.
    drawn = {(round(ch.x0), round(ch.y0), ch.get_text()) for ch in pdf_chars(output)}
    kept = [ch for ch in pdf_chars(source) if bottom <= ch.y0 <= top and
            ((ch.get_text() == "." and ch.x0 >= LEADER_XS[0]) or (ch.get_text().strip() and ch.x0 >= NUMBER_X))]
    assert len(kept) == len(LABELS) * sum(dots.count(".") for _, dots in leader) + sum(map(len, numbers))
    moved = [(ch.get_text(), round(ch.x0), round(ch.y0)) for ch in kept
             if (round(ch.x0), round(ch.y0), ch.get_text()) not in drawn]
    assert not moved, moved


# A diagram: stroked boxes joined by arrows, each box holding a short label.
BOXES = [("Encoder", 80, 600), ("Attention", 230, 600), ("Decoder", 380, 600),
         ("Input", 80, 520), ("Norm", 230, 520), ("Output", 380, 520)]


def diagram_page(path):
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setLineWidth(0.8)
    for label, x, y in BOXES:
        c.rect(x, y, 110, 40, stroke=1, fill=0)
        c.setFont("Helvetica", 9)
        c.drawString(x + 20, y + 16, label)
    for x0, x1, y in ((190, 230, 620), (340, 380, 620), (190, 230, 540), (340, 380, 540)):
        c.line(x0, y, x1, y)
        c.line(x1 - 5, y + 3, x1, y)
        c.line(x1 - 5, y - 3, x1, y)
    for x in (135, 285, 435):
        c.line(x, 560, x, 600)
    c.setFont("Times-Roman", 10)
    y = 470
    for line in BODY * 3:
        c.drawString(80, y, line)
        y -= 12
    c.showPage()
    c.save()


def test_diagram_labels_stay_figure_text(tmp_path, llm_env):
    source = tmp_path / "diagram.pdf"
    diagram_page(source)
    llm_env.command({"answer_words": 1.6})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))

    sent = " ".join(sent_texts(llm_env))
    assert "carry the total" in sent, sent
    words = set(sent.split())
    for label, *_ in BOXES:
        assert label not in words, (label, sent)


# A form whose cells are drawn as boxes, stacked: each holds a label over
# two or three lines. A translation that takes fewer lines than its label
# leaves room at the foot of its cell, which the cell under it must not
# take: the box's edge stands between them.
CELLS = [
    ["Discharge characterization received in the review of your",
     "service record (for a dishonorable discharge or a dismissal",
     "submit the other form to the board of corrections)"],
    ["Action requested by the applicant for this review",
     "(enter the changes that apply to the record)"],
    ["Separation code and the narrative reason given",
     "(as written in the box of the other form)"],
]
CELL_TOP, CELL_LINE, CELL_PAD = 700, 9, 4


def cell_boxes():
    """Each cell's box as (bottom, top), top first."""
    boxes, top = [], CELL_TOP
    for lines in CELLS:
        bottom = top - CELL_PAD * 2 - CELL_LINE * len(lines)
        boxes.append((bottom, top))
        top = bottom
    return boxes


def boxed_cells_page(path):
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setLineWidth(0.5)
    for (bottom, top), lines in zip(cell_boxes(), CELLS):
        c.rect(18, bottom, 300, top - bottom, stroke=1, fill=0)
        c.setFont("Helvetica", 8)
        y = top - CELL_PAD - 7
        for line in lines:
            c.drawString(22, y, line)
            y -= CELL_LINE
    c.showPage()
    c.save()


def test_a_shorter_translation_leaves_its_room_in_its_cell(tmp_path, llm_env):
    source = tmp_path / "cells.pdf"
    boxed_cells_page(source)
    llm_env.command({"answer_words": 1.6})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    chars = cjk_chars(output)
    assert chars, "nothing translated"
    boxes = cell_boxes()
    outside = []
    for ch in chars:
        base = ch.matrix[5]
        low, high = base - 0.1 * ch.size, base + 0.8 * ch.size
        if not any(bottom <= low and high <= top for bottom, top in boxes):
            outside.append((ch.get_text(), round(base, 1)))
    assert not outside, outside
    # Every cell holds its own translation.
    filled = {i for ch in chars for i, (bottom, top) in enumerate(boxes) if bottom < ch.matrix[5] < top}
    assert filled == set(range(len(CELLS))), filled
