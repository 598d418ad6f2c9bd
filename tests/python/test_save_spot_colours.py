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


def translated_span_colours(tmp_path, llm_env, source):
    """The span colours of the source's translation, saved against the stand-in."""
    llm_env.command({"answer_words": 1.6})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    colours = span_colours(output)
    assert colours, "the paragraph was not translated"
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
    colours = translated_span_colours(tmp_path, llm_env, source)
    for colour in colours:
        assert colour != 0xFFFFFF, hex(colour)
        # The expected gray.
        assert all(abs(((colour >> shift) & 0xFF) - gray) <= 2 for shift in (0, 8, 16)), hex(colour)


def red_spot_page(path):
    """The paragraph in a spot colour whose tint transform (an exponential
    function, as most producers write one) gives a dark red in CMYK."""
    from pdf_fixtures import build_pdf, stream

    lines = []
    y = 700
    for line in PARAGRAPH * 2:
        lines.append(f"BT /F1 10 Tf 72 {y} Td ({line}) Tj ET")
        y -= 12
    content = ("/Spot cs 1 scn\n" + "\n".join(lines)).encode()
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> /ColorSpace << /Spot 6 0 R >> >> >>",
        stream("", content),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>",
        "[/Separation /PANTONE#20202#20C /DeviceCMYK 7 0 R]",
        "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 0.61 0.43] /N 1 >>",
    ]
    path.write_bytes(build_pdf(objects))


def test_spot_colour_text_keeps_its_hue(tmp_path, llm_env):
    source = tmp_path / "red.pdf"
    red_spot_page(source)
    colours = translated_span_colours(tmp_path, llm_env, source)
    for colour in colours:
        red, green, blue = (colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF
        # A dark red: red well above green and blue, not a gray.
        assert red > green + 60 and red > blue + 40, hex(colour)
