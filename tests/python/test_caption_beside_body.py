"""A caption in a narrow column set close beside the body column: its lines
stand a few points off the body's baselines, in a smaller size, and the gap
between the two columns is barely wider than a word space. The caption's
lines and the body's lines never share a paragraph, so nothing of the body is
translated with the caption or set in its place. A hand-made reportlab page,
saved against the stand-in service."""

import logging

import pytest
import zentavolurmix as z

from pdf_fixtures import sent_texts

logging.disable(logging.CRITICAL)

BODY = [
    "the study may lead to the development of an additional",
    "tool for designing feedback mechanisms in the lab. An",
    "improved set-up which is more similar to actual usage",
    "might be better for interface designers, as it might",
    "provide ecologically more valid results. In this study, we",
    "always used the silent condition as a baseline stimulus",
    "condition to compare with. In common smartphone",
    "applications, however, there is usually at least some",
    "visual feedback on the phone display, so we might",
    "consider using visual feedback as a baseline as well.",
]
LABEL = "Table 2"
CAPTION = [
    "Overview of whether or not significant val-",
    "ues were achieved with rank test for the",
    "three most important items and with main",
    "describing the main effect for the corre-",
    "sponding item.",
]
BODY_LEFT = 198
BODY_SIZE = 8.52
CAPTION_SIZE = 7.5


def page(path, gap, lift):
    """The body column from BODY_LEFT; the caption's first line ends `gap`
    points before it, `lift` points above the body line beside it."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    label_width = c.stringWidth(LABEL + " ", "Helvetica-Bold", CAPTION_SIZE)
    left = BODY_LEFT - gap - label_width - c.stringWidth(CAPTION[0], "Helvetica", CAPTION_SIZE)
    c.rect(left, 655, BODY_LEFT - gap - left, 100)
    c.setFont("Helvetica", BODY_SIZE)
    for i, text in enumerate(BODY):
        c.drawString(BODY_LEFT, 704 - 12 * i, text)
    for i, text in enumerate(CAPTION):
        y = 644 + lift - 10 * i
        x = left
        if i == 0:
            c.setFont("Helvetica-Bold", CAPTION_SIZE)
            c.drawString(x, y, LABEL)
            x += label_width
        c.setFont("Helvetica", CAPTION_SIZE)
        c.drawString(x, y, text)
    # A chart under the caption, with its own caption below it.
    c.rect(left + 20, 520, 120, 70)
    c.setFont("Helvetica-Bold", CAPTION_SIZE)
    c.drawString(left, 505, "Figure 4")
    c.setFont("Helvetica", CAPTION_SIZE)
    c.drawString(left + c.stringWidth("Figure 4 ", "Helvetica-Bold", CAPTION_SIZE), 505,
                 "Mean ranks of reaction time for")
    c.showPage()
    c.save()


@pytest.mark.parametrize("gap,lift", [pytest.param(5.5, 3.7, id="close-and-raised"),
                                      pytest.param(5.5, -3.7, id="close-and-lowered"),
                                      pytest.param(30, 3.7, id="wide-gutter")])
def test_a_caption_beside_the_body_takes_none_of_its_lines(tmp_path, llm_env, gap, lift):
    source = tmp_path / "caption.pdf"
    page(source, gap, lift)
    z.save(str(source), str(tmp_path / "out.pdf"))
    sent = sent_texts(llm_env)
    labels = [i for i, t in enumerate(sent) if t.startswith("Table")]
    assert len(labels) == 1, sent
    # The bold label running into the title is sent as a unit of its own,
    # the title right after it.
    captions = [sent[labels[0]]]
    if captions[0].rstrip() == "Table \u27e60\u27e7":
        captions = [sent[labels[0] + 1]]
    # The caption is its own words alone, every line of it.
    assert "always used" not in captions[0] and "condition" not in captions[0], captions[0]
    assert captions[0].rstrip().endswith("sponding item."), captions[0]
    # The body is one paragraph again, read on across the caption's line.
    assert any("valid results. In this study, we always used the silent condition" in t for t in sent), sent


def formula_tail_page(path):
    """A two-column page: a figure's caption in the left column, and the
    right column's paragraph ending in a line of a formula alone, "f(e).",
    set a little below the caption's line beside it."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.rect(72, 660, 218, 90)
    c.setFont("Times-Roman", 10.9)
    caption = ["Figure 2: The graphical model of the tagger:",
               "Corpus pre-processing results in the proper noun",
               "Clara being concatenated into a single token."]
    for i, text in enumerate(caption):
        c.drawString(72, 640 - 13 * i, text)
    body = ["where the divergence is summed over the arguments",
            "of the extraction, and we rank the elements of the",
            "list in ascending order of"]
    # The caption's second line ends 8 points before the right column.
    right = 72 + c.stringWidth(caption[1], "Times-Roman", 10.9) + 8
    for i, text in enumerate(body):
        c.drawString(right, 661.7 - 13 * i, text)
    c.setFont("Times-Italic", 10.9)
    c.drawString(right, 627 - 4.3, "f(e).")
    c.showPage()
    c.save()


def test_a_formula_ending_the_next_column_stays_out_of_a_caption(tmp_path, llm_env):
    source = tmp_path / "formula_tail.pdf"
    formula_tail_page(source)
    z.save(str(source), str(tmp_path / "out.pdf"))
    sent = sent_texts(llm_env)
    captions = [t for t in sent if t.startswith("Figure")]
    assert len(captions) == 1, sent
    assert "f(e)" not in captions[0], captions[0]
    assert captions[0].rstrip().endswith("single token."), captions[0]
    assert any(t.rstrip().endswith("ascending order of f(e).") for t in sent), sent
