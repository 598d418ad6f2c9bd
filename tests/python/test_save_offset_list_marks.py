"""A list whose marks a form filler draws a point below their text's
baseline, each item opening with a bold run-in label ("My Business Account:
Use this service ..."). Read on a line of its own, the mark took the item's
next lines as its paragraph, and the first line's text, apart from them,
was placed over that paragraph and kept in English. The page is hand-made
with reportlab in Helvetica, saved against the stand-in service."""

import pytest
import zentavolurmix as z

from pdf_fixtures import save_warnings, sent_texts

# (label, the rest of the first line, the second line)
ITEMS = [
    ("My Business Account:", "Use this service for online access to your accounts for payroll",
     "and corporation income tax, excise tax and other levies."),
    ("Receiving your mail online:", "Sign up for email notifications to get most of your mail,",
     "like your notice of assessment, online."),
    ("Represent a Client:", "This service lets an authorized representative access tax",
     "information for an individual or a business, including your employer."),
]


def offset_marks_page(path, drop):
    from reportlab.pdfbase.pdfmetrics import stringWidth
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    c.setFont("Helvetica", 10)
    c.drawString(72, 740, "These services make it faster and easier to handle your tax matters.")
    y = 710
    for label, rest, second in ITEMS:
        c.setFont("Helvetica", 10)
        c.drawString(72, y - drop, "\u2022")
        c.setFont("Helvetica-Bold", 10)
        c.drawString(78, y, label)
        c.setFont("Helvetica", 10)
        c.drawString(78 + stringWidth(label + " ", "Helvetica-Bold", 10), y, rest)
        c.drawString(78, y - 11, second)
        y -= 30
    c.showPage()
    c.save()
    return path


@pytest.mark.parametrize("drop", [0.0, 0.9])
def test_an_item_whose_mark_stands_off_its_baseline_is_translated_whole(tmp_path, llm_env, drop):
    pytest.importorskip("reportlab")
    llm_env.command({"answer_words": 1.6})
    source = offset_marks_page(tmp_path / "page.pdf", drop)
    warnings = save_warnings(source, tmp_path / "out.pdf")
    assert not [w for w in warnings if "coverage incomplete" in w], warnings
    sent = sent_texts(llm_env)
    for label, rest, second in ITEMS:
        # The item's text runs on from its first line into its second in
        # one unit, which the mark does not split.
        whole = [t for t in sent if rest.split()[0] in t and second.split()[-1] in t]
        assert whole, (label, sent)
