"""The body's running text resuming in two columns under a full-width table:
the table (a sans face, under its long caption, with its notes) holds the
page's only long line outside the table's reach, so the page alone would
take the table's face for its body. The body's own face and size, set in
columns of sentences with a gutter between them, tell it: it goes to the
translator, while the table's rows stay as they are. A hand-made reportlab
page, saved against the stand-in service."""

import logging

import zentavolurmix as z

from pdf_fixtures import sent_texts

logging.disable(logging.CRITICAL)

CAPTION = "Table 3. Number of deaths and death rates for heart disease among adults, by region and sex, 2006"
ROWS = [
    ("Northeast", ["345", "15.5", "5,663", "28.7", "1,205", "52.7"]),
    ("Midwest", ["806", "60.9", "12,273", "81.6", "1,906", "156.5"]),
    ("South", ["1,512", "199.2", "22,270", "234.7", "2,430", "394.1"]),
    ("West", ["3,012", "666.2", "54,839", "751.6", "3,235", "1,022.8"]),
    ("Total", ["9,369", "190.0", "189,314", "344.1", "10,952", "242.0"]),
]
NOTES = ["Abbreviation: CI = confidence interval.", "* Per 100,000 standard population."]
LEFT = [
    "as diabetes, which varies substantially across the",
    "groups we studied. Finally, the state of residence",
    "at death might not reflect the place where a person",
    "lived for most of the years that led to the disease,",
    "which often has a long latency period before death.",
]
RIGHT = [
    "The proposed objectives for heart disease and stroke",
    "were developed to prevent premature death from the",
    "disease by keeping the risk for it low, by detecting",
    "and treating heart attacks and strokes early, and by",
    "reducing disability and recurrence after an attack.",
]


def page(path):
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Helvetica-Bold", 9)
    c.drawString(40, 720, CAPTION)
    y = 700
    c.setFont("Helvetica", 8)
    for label, values in ROWS:
        c.drawString(40, y, label)
        for k, value in enumerate(values):
            c.drawRightString(170 + 70 * k, y, value)
        y -= 11.5
    y -= 4
    for note in NOTES:
        c.drawString(40, y, note)
        y -= 9
    y -= 16
    c.setFont("Times-Roman", 10)
    for k, (left, right) in enumerate(zip(LEFT, RIGHT)):
        c.drawString(40, y - 12 * k, left)
        c.drawString(320, y - 12 * k, right)
    c.showPage()
    c.save()


def test_body_under_a_table_is_translated_and_the_table_kept(tmp_path, llm_env):
    source = tmp_path / "body.pdf"
    page(source)
    z.save(str(source), str(tmp_path / "out.pdf"))
    sent = sent_texts(llm_env)
    joined = "\n".join(sent)
    for words in ["varies substantially across", "reflect the place where", "detecting", "disability and recurrence"]:
        assert words in joined, sent
    for label, values in ROWS:
        assert label not in joined, sent
        assert values[1] not in joined, sent
    assert "heart disease among adults" in joined, sent
