"""Text drawn in a colour space that cs selects keeps a visible colour in
translation: a spot colour (Separation or DeviceN) at full tint is full ink,
so its translation must not come out white. Hand-made reportlab pages saved
against the stand-in service."""

import logging

import pytest
import zentavolurmix as z

from pdf_fixtures import cjk_fonts_present

logging.disable(logging.CRITICAL)

PARAGRAPH = ["The induced electric field was estimated from the spatial gradient",
             "of the extracellular potential recorded at seven sites around the",
             "cell body, assuming a homogeneous and isotropic medium, and its",
             "strength fell with distance from the stimulation electrode as the",
             "model predicts for a point source in such a medium."]


def spot_page(path, colour):
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(595, 842), pageCompression=0)
    c.setFillColor(colour)
    c.setFont("Times-Roman", 10)
    y = 700
    for line in PARAGRAPH * 2:
        c.drawString(72, y, line)
        y -= 12
    c.showPage()
    c.save()


def span_colours(path):
    """The sRGB colour of every span our CJK fonts draw, as pymupdf reads it."""
    pymupdf = pytest.importorskip("pymupdf")
    colours = []
    with pymupdf.open(str(path)) as doc:
        for page in doc:
            for block in page.get_text("dict")["blocks"]:
                for line in block.get("lines", []):
                    for span in line["spans"]:
                        if "ZVKCJK" in span["font"] and span["text"].strip():
                            colours.append(span["color"])
    return colours


@pytest.mark.parametrize("name, cmyk, tint, gray", [
    # Full ink of a black spot: black, not gray 1.
    ("Black", (0, 0, 0, 1), 1.0, 0x00),
    # A dark blue spot at full tint is dark; read as gray, not white.
    ("PMS 288", (1, 0.6, 0, 0.2), 1.0, 0x00),
    # A light tint under a tint transform written as a PostScript function
    # (as this generator writes it), which is not followed: drawn black,
    # never white.
    ("Black", (0, 0, 0, 1), 0.4, 0x00),
])
def test_spot_colour_text_is_not_drawn_white(tmp_path, llm_env, name, cmyk, tint, gray):
    pytest.importorskip("reportlab")
    from reportlab.lib.colors import CMYKColorSep

    source = tmp_path / "spot.pdf"
    spot_page(source, CMYKColorSep(*cmyk, spotName=name, density=tint))
    assert b" scn" in source.read_bytes() and b"/Separation" in source.read_bytes()
    llm_env.command({"answer_words": 1.6})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    colours = span_colours(output)
    assert colours, "the paragraph was not translated"
    for colour in colours:
        assert colour != 0xFFFFFF, hex(colour)
        # The expected gray.
        assert all(abs(((colour >> shift) & 0xFF) - gray) <= 2 for shift in (0, 8, 16)), hex(colour)
