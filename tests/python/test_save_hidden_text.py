"""Text a reader of the source cannot see stays as hidden in the output: the
invisible text layer of a scanned page: the page image stays untouched, and
the call warns that the page is a scanned one kept as it is.
Hand-made reportlab pages saved against the stand-in service; the renders of
source and output are compared."""

import subprocess
import warnings

import pytest
import zentavolurmix as z

from pdf_fixtures import cjk_chars, cjk_fonts_present, sent_texts

pytest.importorskip("reportlab")
PIL = pytest.importorskip("PIL")

PAGE = (612, 792)
SENTENCES = [
    "The siege of the city lasted for more than six weeks in the summer.",
    "Supplies ran short and the soldiers of the garrison were hungry.",
    "The river was the only road by which help could reach the town.",
    "At last the general agreed to meet the commander of the army.",
    "The terms of the surrender were written down on the next morning.",
]
def render(path, dpi=50):
    """The first page as greyscale pixels (a PIL image)."""
    from PIL import Image

    out = subprocess.run(["pdftoppm", "-r", str(dpi), "-gray", "-f", "1", "-l", "1", str(path)],
                         capture_output=True, check=True).stdout
    import io

    return Image.open(io.BytesIO(out))


def scanned_page(path):
    """A page-sized picture of a printed page with its recognised text drawn
    invisibly over it, line by line, as scanners' OCR writes it."""
    from PIL import Image, ImageDraw
    from reportlab.lib.utils import ImageReader
    from reportlab.pdfgen import canvas

    picture = Image.new("L", (612, 792), 235)
    draw = ImageDraw.Draw(picture)
    for i, _ in enumerate(SENTENCES):
        top = 100 + 30 * i
        for x in range(72, 520, 9):  # strokes standing for the printed words
            draw.rectangle((x, top, x + 5, top + 10), fill=40)
    c = canvas.Canvas(str(path), pagesize=PAGE)
    c.drawImage(ImageReader(picture), 0, 0, width=PAGE[0], height=PAGE[1])
    text = c.beginText()
    text.setTextRenderMode(3)
    text.setFont("Times-Roman", 11)
    for i, sentence in enumerate(SENTENCES):
        text.setTextOrigin(72, PAGE[1] - 110 - 30 * i)
        text.textOut(sentence)
    c.drawText(text)
    c.showPage()
    c.save()


def changed_pixels(a, b, box, dpi=50):
    """Pixels of the box (PDF points, origin bottom left) that differ by more
    than a faint antialiasing step between two renders."""
    scale = dpi / 72
    x0, y0, x1, y1 = box
    crop = (int(x0 * scale), int((PAGE[1] - y1) * scale), int(x1 * scale) + 1, int((PAGE[1] - y0) * scale) + 1)
    pa, pb = a.crop(crop).tobytes(), b.crop(crop).tobytes()
    return sum(1 for p, q in zip(pa, pb) if abs(p - q) > 40)


def save_with_warnings(source, output):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        z.save(str(source), str(output))
    return [str(w.message) for w in caught]


def test_a_scanned_page_keeps_its_image_and_draws_nothing_over_it(tmp_path, llm_env):
    source = tmp_path / "scan.pdf"
    scanned_page(source)
    output = tmp_path / "out.pdf"
    messages = save_with_warnings(source, output)

    assert not [t for t in sent_texts(llm_env) if any(s[:20] in t for s in SENTENCES)], "the text layer is kept"
    assert cjk_chars(output) == []
    assert changed_pixels(render(source), render(output), (0, 0) + PAGE) == 0
    assert len(messages) == 1 and "1 page kept as it is (a scanned page)" in messages[0], messages
