"""A form's label is set in its cell, and the label's longest line may reach
onto the rule that closes the cell on the right (the source's last letters
run a point or two past it). The translation fills its lines to the
end: set to the source's width it stood on the rule, and slanted ideographs
lean further right at their tops. Its lines end a clearance before the
rule. Hand-made reportlab pages saved against the stand-in service."""

import logging

import pytest
import zentavolurmix as z

from pdf_fixtures import cjk_chars, cjk_fonts_present

logging.disable(logging.CRITICAL)

LEFT, BOTTOM, TOP = 18.0, 321.0, 361.0
TEXT_X = 20.9
# The label's lines, top first: (text, font).
LABEL = [
    ("9. Characterization of the discharge", "{face}"),
    ("received (for a Dishonorable or a Dismissal", "{face}"),
    ("submit the other form to the board for the", "{face}"),
    ("correction of the military records instead)", "{face}"),
]
OVERRUN = 2.0  # how far the longest line runs past the cell's right edge
OPTIONS = ["UNCHARACTERIZED OR ENTRY LEVEL", "UNDER HONORABLE CONDITIONS"]
# The form's other rows, each between rules across the page, top first.
ROWS = ["8. NAME OF THE SERVICE MEMBER (Last, First, Middle Initial)",
        "10. ACTION REQUESTED (Choose all that apply to the discharge under review)",
        "11. DATE OF DISCHARGE AND THE BRANCH THE MEMBER SERVED IN"]


def cell_right(face):
    from reportlab.pdfbase.pdfmetrics import stringWidth

    widest = max(stringWidth(text, font.format(face=face), 8) for text, font in LABEL)
    return TEXT_X + widest - OVERRUN


def form_page(path, face):
    from reportlab.pdfgen import canvas

    right = cell_right(face)
    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Helvetica", 10)
    c.drawString(20, 700, "Read the instructions on the back of this form before you fill it in.")
    c.setLineWidth(0.5)
    # The form's rows between rules across the page, the label's row parted
    # from the choices beside it by an upright rule.
    for y in (TOP + 62, TOP + 31, TOP, BOTTOM, BOTTOM - 31):
        c.line(LEFT, y, 594, y)
    for x in (LEFT, 594):
        c.line(x, BOTTOM - 31, x, TOP + 62)
    c.line(right, BOTTOM, right, TOP)
    for top, text in zip((TOP + 62, TOP + 31, BOTTOM), ROWS):
        c.setFont("Helvetica", 8)
        c.drawString(TEXT_X, top - 8, text)
    for i, (text, font) in enumerate(LABEL):
        c.setFont(font.format(face=face), 8)
        c.drawString(TEXT_X, 353 - 9 * i, text)
    c.setFont("Helvetica", 8)
    for i, text in enumerate(OPTIONS):
        c.drawString(right + 15, 353 - 18 * i, text)
    c.showPage()
    c.save()


@pytest.mark.parametrize("face", ["Helvetica", "Helvetica-Oblique"])
def test_a_label_in_a_cell_ends_before_the_rule_closing_it(tmp_path, llm_env, face):
    source = tmp_path / "form.pdf"
    form_page(source, face)
    llm_env.command({"answer_words": 1.6})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    right = cell_right(face)
    label = [ch for ch in cjk_chars(output) if BOTTOM < ch.matrix[5] < TOP and ch.x0 < right]
    assert len(label) >= 20, "the label was not translated"
    # The label's lines reach out to near the edge, as the source's did...
    assert max(ch.x1 for ch in label) > right - 12
    # ...and no ideograph's box (slanted, the box of its leaning outline)
    # reaches the rule's stroke.
    over = [(ch.get_text(), round(ch.x1, 2)) for ch in label if ch.x1 > right - 0.25]
    assert not over, (round(right, 2), over)
