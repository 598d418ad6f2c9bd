"""A fill-in form: tick boxes stacked between the form's rules, each before
its option, and an entry box holding a typed value. The boxes are drawn by
the fields' widgets, or printed on the page itself as a form made for paper
draws them. Either way the options read as words and are translated; what
the entry box holds stays as it was typed, in its box. A hand-made
reportlab page saved against the stand-in service."""

import logging

import pytest
import zentavolurmix as z

from pdf_fixtures import cjk_chars, cjk_fonts_present, pdf_chars, save_warnings, sent_texts

logging.disable(logging.CRITICAL)

INTRO = ["Complete every part of this application in ink and sign it below. Use",
         "capital letters for names and give dates in the order day, month, year.",
         "An application that is not signed will be returned to the applicant."]
OPTIONS = ["Permission to accept employment.",
           "Replacement of a lost employment authorization document",
           "Renewal of my permission to accept employment (attach the previous card)."]
TYPED = "Ostrowska-Lind"


def form_page(path, printed_boxes):
    """A paragraph of instructions, then between two rules across the page
    three tick boxes (widgets, or squares the page draws), each with its
    option beside it, and below them an entry box holding a typed name with
    its label beside it."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Times-Roman", 10)
    y = 740
    for line in INTRO:
        c.drawString(36, y, line)
        y -= 12
    c.setLineWidth(0.7)
    c.line(36, 682, 576, 682)
    c.setFont("Times-Roman", 9)
    c.drawString(36, 668, "I am applying for:")
    # Boxes 10 high, 1.2 apart, the top one 2 under the rule above and the
    # bottom one 2 over the rule below: near enough to join a drawing.
    top = 670
    for i, option in enumerate(OPTIONS):
        box_y = top - i * 11.2
        if printed_boxes:
            c.rect(125, box_y, 10, 10, stroke=1, fill=0)
        else:
            c.acroForm.checkbox(name=f"choice{i}", x=125, y=box_y, size=10, borderWidth=1, buttonStyle="check")
        c.drawString(139, box_y + 1.5, option)
    c.line(36, top - 2 * 11.2 - 2, 576, top - 2 * 11.2 - 2)
    c.drawString(36, 620, "Family name:")
    c.acroForm.textfield(name="family", value=TYPED, x=100, y=614, width=200, height=16, borderWidth=1,
                         fontName="Helvetica", fontSize=9)
    c.showPage()
    c.save()


def entry_box_text(path):
    """The text each entry box's appearance shows, with the box (pymupdf
    reads the text of a page's widgets)."""
    import pymupdf

    page = pymupdf.open(str(path))[0]
    boxes = []
    for widget in page.widgets():
        if widget.field_type == pymupdf.PDF_WIDGET_TYPE_TEXT:
            r = widget.rect
            boxes.append(((round(r.x0), round(page.rect.height - r.y1), round(r.x1), round(page.rect.height - r.y0)),
                          widget.field_value))
    return boxes


@pytest.mark.parametrize("printed_boxes", [False, True], ids=["boxes drawn by widgets", "boxes printed on the page"])
def test_options_beside_tick_boxes_are_translated_and_typed_values_stay(tmp_path, llm_env, printed_boxes):
    pytest.importorskip("reportlab")
    pytest.importorskip("pdfminer")
    source = tmp_path / "form.pdf"
    form_page(source, printed_boxes)
    llm_env.command({"answer_words": 1.6})
    output = tmp_path / "out.pdf"
    warnings = save_warnings(source, output)

    sent = " ".join(sent_texts(llm_env))
    for option in OPTIONS:
        assert option.split("(")[0].strip() in sent, (option, sent)
    # No option is left English under any reason.
    assert not any("figure" in w for w in warnings), warnings

    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    assert cjk_chars(output), "nothing translated"
    # The typed value is still drawn, in its field, as typed: the field's
    # appearance shows it where the source's did.
    assert entry_box_text(output) == entry_box_text(source) == [((100, 614, 300, 630), TYPED)]
    # Each option's translation starts where the option started, right of
    # its box.
    for i in range(len(OPTIONS)):
        baseline = 670 - i * 11.2 + 1.5
        row = [ch.x0 for ch in cjk_chars(output) if abs(ch.matrix[5] - baseline) < 2]
        assert row and 135 <= min(row) <= 141, (i, row)
