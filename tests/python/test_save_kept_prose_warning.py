"""The coverage warning of save counts body prose that a stage kept in
English as something else (a figure here), names it by that keep reason, and
stays silent on what is rightly kept: a figure's short labels and a
references list under its heading."""
import json

import pytest
import zentavolurmix as z
from pdf_fixtures import save_warnings

BODY = [
    "Calcium waves spread across the tissue when the astrocytes answer a local stimulus,",
    "and the rise of calcium travels from one cell to the next through the gap junctions.",
    "We recorded the waves in slices of the cortex and measured how far each one reached,",
    "how fast it moved, and how long the cells took to return to their resting level.",
]
# A narrow note set over the figure's picture: lines too short to be taken
# for the running text, which a figure's text is kept as.
BOXED = [
    "The waves in the older animals",
    "moved more slowly than we had",
    "expected, and they faded before",
    "they reached the far side of the",
    "slice, which suggests that the",
    "junctions close with age.",
]
# Entries whose titles read as sentences: only their heading tells them
# from prose.
REFERENCES = [
    "Adams, J. How the waves of calcium spread through the cortex of the aging brain. 2001.",
    "Chen, L. The gap junctions between the cells and the spread of their signals. 2003.",
    "Davis, R. What we learn when the slices of the cortex are imaged over long times. 2006.",
]


def frame(c, x, y, w, h):
    """A figure's painting: a pale picture filling its frame."""
    from PIL import Image
    from reportlab.lib.utils import ImageReader
    picture = Image.new("RGB", (8, 4), (235, 240, 250))
    picture.putpixel((7, 0), (40, 60, 120))
    c.drawImage(ImageReader(picture), x, y, w, h)
    c.rect(x, y, w, h, stroke=1, fill=0)


def write_page(path, boxed_prose):
    from reportlab.pdfgen import canvas
    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    c.setFont("Times-Bold", 14)
    c.drawString(72, 740, "Calcium Waves in Aging Tissue")
    c.setFont("Times-Roman", 10)
    y = 715
    for _ in range(3):
        for line in BODY:
            c.drawString(72, y, line)
            y -= 12
        y -= 8
    # The figure: a frame with short labels, or with a paragraph of prose.
    frame(c, 72, 330, 468, 150)
    if boxed_prose:
        for k, line in enumerate(BOXED):
            c.drawString(330, 455 - 12 * k, line)
    else:
        for k, label in enumerate(["Input", "Output", "time (s)"]):
            c.drawString(90 + 150 * k, 400, label)
    c.showPage()
    c.setFont("Times-Roman", 10)
    y = 740
    for line in BODY:
        c.drawString(72, y, line)
        y -= 12
    c.setFont("Times-Bold", 12)
    c.drawString(72, y - 20, "References")
    c.setFont("Times-Roman", 10)
    for k, line in enumerate(REFERENCES):
        c.drawString(72, y - 40 - 14 * k, line)
    c.showPage()
    c.save()
    return path


def kept_reasons(pdf, texts):
    """The keep reason of each text's first glyph after translate."""
    result = json.loads(z.translate(str(pdf), "{}"))
    glyphs = result["glyphs"]
    joined = "".join(g["unicode"] for g in glyphs)
    out = {}
    for text in texts:
        at = joined.find(text.replace(" ", "")) if text.replace(" ", "") in joined else joined.find(text)
        assert at >= 0, text
        out[text] = glyphs[at]["disposition"].get("reason") or glyphs[at]["disposition"]["state"]
    return out


def coverage_warnings(pdf, output):
    return [m for m in save_warnings(pdf, output, "{}") if "coverage incomplete" in m]


def test_prose_kept_as_a_figure_is_warned_by_its_reason(llm_env, tmp_path):
    pdf = write_page(tmp_path / "boxed.pdf", boxed_prose=True)
    assert kept_reasons(pdf, [BOXED[0][:20]]) == {BOXED[0][:20]: "figure"}
    found = coverage_warnings(pdf, tmp_path / "out.pdf")
    assert len(found) == 1, found
    assert '(by keep reason: "figure" ' in found[0], found[0]
    counted = int(found[0].split('"figure" ')[1].split(")")[0].split(",")[0])
    letters = sum(ch.isalpha() for line in BOXED for ch in line)
    assert counted == letters, (counted, letters)


def test_short_labels_and_references_under_their_heading_are_not_warned(llm_env, tmp_path):
    pdf = write_page(tmp_path / "plain.pdf", boxed_prose=False)
    # The fixture holds what it means to: labels kept as figure text, the
    # list kept as references.
    assert kept_reasons(pdf, ["Output", REFERENCES[1][:20]]) == {"Output": "figure", REFERENCES[1][:20]: "references"}
    assert coverage_warnings(pdf, tmp_path / "out.pdf") == []
