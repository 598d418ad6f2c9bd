"""A small square inside a line parts a form's row of options ("1 □
Rollover  2 □ QCD") as a cell's edge; a caption that explains a chart's
keys, drawn as small squares inside its brackets, is no row of options and
is translated whole. A hand-made reportlab page saved against the stand-in
service."""

import logging

import zentavolurmix as z

from pdf_fixtures import sent_texts

logging.disable(logging.CRITICAL)

# A chart's caption explains its keys in brackets, a key drawn as a small
# square inside the sentence; the legend beside the plot sets each entry
# after its swatch.
CAPTION = [("Figure 3: Accuracy of the model over the training run (", None),
           ("observed values, ", 1), ("predicted values) for every", 0)]
LEGEND = ["Series A", "Series B"]


def chart_page(path):
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setLineWidth(0.8)
    c.rect(100, 450, 300, 200, stroke=1, fill=0)
    for i, (x, y) in enumerate([(120, 470), (180, 520), (240, 560), (300, 600), (360, 630)]):
        c.circle(x, y, 3, stroke=1, fill=i % 2)
    for i, name in enumerate(LEGEND):
        y = 630 - 14 * i
        c.setFillColorRGB(0.2 + 0.5 * i, 0.3, 0.8 - 0.5 * i)
        c.rect(410, y - 1, 8, 8, stroke=0, fill=1)
        c.setFillGray(0)
        c.setFont("Helvetica", 9)
        c.drawString(422, y, name)
    c.setFont("Times-Roman", 10)
    x, y = 100, 430
    for text, box in CAPTION:
        if box is not None:
            c.setFillGray(1 - box)
            c.rect(x, y - 1, 7, 7, stroke=1, fill=1)
            c.setFillGray(0)
            x += 10
        c.drawString(x, y, text)
        x += c.stringWidth(text, "Times-Roman", 10)
    c.drawString(100, 418, "run of the second experiment, with the noise of each step shown as a band.")
    c.showPage()
    c.save()


def test_a_caption_with_keys_in_brackets_is_translated_whole(tmp_path, llm_env):
    source = tmp_path / "chart.pdf"
    chart_page(source)
    llm_env.command({"answer_words": 1.6})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))

    sent = sent_texts(llm_env)
    caption = [text for text in sent if "Accuracy of the model" in text]
    assert len(caption) == 1, sent
    for piece in ("observed values", "predicted values", "second experiment"):
        assert piece in caption[0], (piece, caption[0])
