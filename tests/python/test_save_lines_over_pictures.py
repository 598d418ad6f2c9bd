"""A line of the running text that happens to stand just above a picture is
text, not a label of the picture: the short last line of a paragraph set
flush right goes with its paragraph, and a heading in capitals set on the
text's edge is translated. A label set above a picture
in a font of its own stays with the picture. Hand-made reportlab page saved
against the stand-in; what it was sent is read from the stand-in, what the
page draws with pdfminer.six."""

import pytest

from pdf_fixtures import saved_page_chars, sent_texts

SIZE = 10.5
STEP = 12.9
RIGHT = 555.0
PICTURE_HEIGHT = 50.0
# The picture's top lies this far under the baseline of the line over it:
# within the reach of a label over a figure.
PICTURE_DROP = 16.0

FLUSH_RIGHT = [
    "The grand assembly that was to avert the danger appeared quickly in sight,",
    "as he moved along in his magic canoe; and when the people saw him, they",
    "sent up loud shouts of welcome until the venerated man landed. A steep",
    "ascent led up the banks of the lake to the place held by the council.",
    "He walked up alone.",
]
HEADING = "THE GREAT COUNCIL"
LABEL = "Panel view"

# (case, the line over a picture, a word of the line before it in the same
# segment or None)
CASES = [
    ("last line of a flush-right paragraph", "He walked up alone.", "council."),
    ("heading in capitals on the text's edge", HEADING, None),
]


def picture(c, x, top, width):
    from PIL import Image
    from reportlab.lib.utils import ImageReader

    image = Image.new("RGB", (40, 20), (90, 120, 60))
    c.drawImage(ImageReader(image), x, top - PICTURE_HEIGHT, width=width, height=PICTURE_HEIGHT)


def pictures_page(path):
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Helvetica", SIZE)
    y = 700.0
    for i, text in enumerate(FLUSH_RIGHT):
        c.drawRightString(RIGHT, y - STEP * i, text)
    last = y - STEP * (len(FLUSH_RIGHT) - 1)
    picture(c, RIGHT - 200, last - PICTURE_DROP, 200)

    y = last - PICTURE_DROP - PICTURE_HEIGHT - 40
    c.drawRightString(RIGHT, y, HEADING)
    picture(c, RIGHT - 200, y - PICTURE_DROP, 200)

    y = y - PICTURE_DROP - PICTURE_HEIGHT - 40
    c.setFont("Times-Italic", 8)
    c.drawCentredString(300, y, LABEL)
    picture(c, 200, y - 10, 200)
    c.showPage()
    c.save()


@pytest.fixture
def saved(tmp_path, llm_env):
    chars = saved_page_chars(tmp_path, llm_env, pictures_page)
    drawn = "".join(ch.get_text() for ch in chars if "ZVKCJK" not in ch.fontname)
    return drawn, sent_texts(llm_env)


@pytest.mark.parametrize("case, line, before", CASES, ids=[c[0] for c in CASES])
def test_line_over_picture_is_translated(saved, case, line, before):
    drawn, sent = saved
    holding = [t for t in sent if line in t]
    assert holding, (case, sent)
    if before is not None:
        # Sent with its paragraph: the line before it in the same text.
        assert any(before in t for t in holding), (case, holding)
    assert line.replace(" ", "") not in drawn.replace(" ", ""), (case, drawn)
    # The picture's own label, set in a font of its own, stays with it.
    assert not [t for t in sent if LABEL in t], sent
    assert LABEL.replace(" ", "") in drawn.replace(" ", ""), drawn
