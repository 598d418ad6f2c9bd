"""A formula inside a sentence goes to the translator as a placeholder and
comes back whole: its letters in their math font, a radical beside its
radicand with its overline over it. TeX draws a radical down from its origin,
which stands nearer the line above than its own; read by its origin, the
radical would join the words of that line and leave its radicand and its
overline behind. The page is written by hand: Helvetica prose, math letters
in a math italic face, the radical from a bare CFF program (the one of the
hanging-sign tests); the overline is a stroked path, or, as some of TeX's
drivers draw it, one pixel scaled into a bar. The output is read back with
pdfminer.six."""

import pytest

import zentavolurmix as z

from pdf_fixtures import build_pdf, cjk_chars, cjk_fonts_present, pdf_chars, sent_texts, stream
from test_save_hanging_signs import radical_program

SIZE = 10.0
PITCH = 14.0
TOP = 700.0
RADICAL_DROP = 9.0  # the radical's origin over its line's baseline; its ink hangs 0.96 em
RADICAL_WIDTH = 8.33
MATH_WIDTH = 5.5  # each math letter
PICTURE = (0, 0, 40, 30)  # a picture's width and height, last two


def helvetica_width(text):
    from reportlab.pdfbase.pdfmetrics import stringWidth

    return stringWidth(text, "Helvetica", SIZE)


def formula_page(path, display, bar="path", picture=False):
    """Prose over two lines; the second holds "A = x √h" (A, x and h math
    letters). With `display`, a display formula stands two lines lower. The
    overline is a stroked path (`bar` "path") or a 1x1 image scaled into a
    bar 0.4 pt thick ("image"). With `picture`, a picture of the same pixel
    covers the radicand: an image, not a bar."""
    first = "where the mean is the shear scalar and the volume average over the"
    lead = "surface reads "
    tail = " for every cell of the grid we study here."
    ops = [f"BT /F1 {SIZE:g} Tf 72 {TOP:g} Td ({first}) Tj ET"]
    y = TOP - PITCH
    x = 72.0
    ops.append(f"BT /F1 {SIZE:g} Tf {x:g} {y:g} Td ({lead}) Tj ET")
    x += helvetica_width(lead)
    place = {}
    for text, font, width in (("A", "I", MATH_WIDTH), ("=", "F1", helvetica_width("= ")), ("x", "I", MATH_WIDTH)):
        ops.append(f"BT /{font} {SIZE:g} Tf {x:.2f} {y:g} Td ({text}) Tj ET")
        x += width + (1.0 if font == "I" else 0.0)
    place["radical"] = x
    ops.append(f"BT /M {SIZE:g} Tf {x:.2f} {y + RADICAL_DROP:.2f} Td (V) Tj ET")
    x += RADICAL_WIDTH
    place["h"] = x
    ops.append(f"BT /I {SIZE:g} Tf {x:.2f} {y:g} Td (h) Tj ET")
    # The radical's overline over its radicand, as TeX draws it.
    if bar == "path":
        ops.append(f"0.4 w {x:.2f} {y + RADICAL_DROP + 0.4:.2f} m {x + MATH_WIDTH:.2f} {y + RADICAL_DROP + 0.4:.2f} l S")
    else:
        # Drawn downwards from its top, as TeX's drivers draw it.
        ops.append(f"q {MATH_WIDTH:.2f} 0 0 -0.4 {x:.2f} {y + RADICAL_DROP + 0.6:.2f} cm /Im1 Do Q")
    if picture:
        ops.append(f"q {PICTURE[2]:g} 0 0 {PICTURE[3]:g} {x - 4:.2f} {y - 12:.2f} cm /Im1 Do Q")
        place["picture"] = (x - 4, y - 12)
    x += MATH_WIDTH
    ops.append(f"BT /F1 {SIZE:g} Tf {x:.2f} {y:g} Td ({tail}) Tj ET")
    if display:
        y -= 2 * PITCH
        for text, font, dx in (("y", "I", 250), ("=", "F1", 260), ("A", "I", 272), ("x", "I", 279)):
            ops.append(f"BT /{font} {SIZE:g} Tf {dx:g} {y:g} Td ({text}) Tj ET")
        ops.append(f"BT /F1 {SIZE:g} Tf 500 {y:g} Td ((1)) Tj ET")
        y -= 2 * PITCH
        ops.append(f"BT /F1 {SIZE:g} Tf 72 {y:g} Td (which ends the proof of the lemma stated above.) Tj ET")
    widths = " ".join(["550"] * 26)
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources "
        "<< /Font << /F1 5 0 R /M 6 0 R /I 9 0 R >> /XObject << /Im1 11 0 R >> >> /Contents 4 0 R >>",
        stream("", " ".join(ops).encode()),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+CMSY10 /FirstChar 86 /LastChar 86 /Widths [833] "
        "/Encoding << /Type /Encoding /Differences [86 /radical] >> /FontDescriptor 7 0 R >>",
        "<< /Type /FontDescriptor /FontName /ABCDEF+CMSY10 /Flags 4 /FontBBox [0 -960 1000 800] "
        "/ItalicAngle 0 /Ascent 800 /Descent -960 /CapHeight 700 /StemV 50 /FontFile3 8 0 R >>",
        stream("/Subtype /Type1C", radical_program()),
        # A math italic face the reader substitutes: only its name and
        # widths are in the file.
        f"<< /Type /Font /Subtype /Type1 /BaseFont /CMMI10 /FirstChar 65 /LastChar 122 "
        f"/Widths [{widths} 550 550 550 550 550 550 {widths}] /Encoding /WinAnsiEncoding /FontDescriptor 10 0 R >>",
        "<< /Type /FontDescriptor /FontName /CMMI10 /Flags 96 /FontBBox [0 -250 1000 750] "
        "/ItalicAngle -14 /Ascent 750 /Descent -250 /CapHeight 680 /StemV 50 >>",
        stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
               b"\x00"),
    ]
    path.write_bytes(build_pdf(objects))
    return place


def drawn_bars(path):
    """The (x0, y, x1) of each straight line and each image as thin as one
    on the first page, y their middle."""
    from pdfminer.high_level import extract_pages
    from pdfminer.layout import LTContainer, LTCurve, LTImage

    found = []

    def walk(item):
        if isinstance(item, LTCurve) or (isinstance(item, LTImage) and item.y1 - item.y0 < 1.0):
            found.append((round(item.x0, 1), round((item.y0 + item.y1) / 2, 1), round(item.x1, 1)))
        elif isinstance(item, LTContainer):
            for child in item:
                walk(child)

    walk(next(iter(extract_pages(str(path)))))
    return found


def drawn_images(path):
    """The boxes of the images drawn on the first page."""
    from pdfminer.high_level import extract_pages
    from pdfminer.layout import LTContainer, LTImage

    found = []

    def walk(item):
        if isinstance(item, LTImage):
            found.append((round(item.x0, 1), round(item.y0, 1), round(item.x1, 1), round(item.y1, 1)))
        elif isinstance(item, LTContainer):
            for child in item:
                walk(child)

    walk(next(iter(extract_pages(str(path)))))
    return found


@pytest.mark.parametrize("bar", ["path", "image"], ids=["overline a path", "overline an image"])
@pytest.mark.parametrize("display", [False, True], ids=["inline only", "with a display formula"])
def test_a_radical_in_a_sentence_travels_with_its_formula(tmp_path, llm_env, display, bar):
    pytest.importorskip("pdfminer")
    pytest.importorskip("fontTools")
    pytest.importorskip("reportlab")
    llm_env.command({"word_for_word": True})
    source = tmp_path / "page.pdf"
    formula_page(source, display, bar)
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output), None) is None
    sent = sent_texts(llm_env)
    prose = sorted({t for t in sent if "shear" in t})
    assert len(prose) == 1, sent
    # The radical is no character of the words around it: it stands in the
    # placeholder of its formula, and the line above reads as it does.
    assert "\u221a" not in prose[0], prose
    assert "\u27e6" in prose[0], prose
    assert "average over the surface reads" in prose[0], prose
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this system")
    assert cjk_chars(output), "nothing was placed"
    chars = pdf_chars(output)
    radicals = [c for c in chars if "CMSY10" in c.fontname]
    radicands = [c for c in chars if "CMMI10" in c.fontname and c.get_text() == "h"]
    assert len(radicals) == 1 and len(radicands) == 1, [(c.get_text(), c.fontname) for c in chars]
    radical, h = radicals[0], radicands[0]
    # Drawn beside its radicand, from the same height over its baseline.
    assert abs(h.matrix[4] - radical.matrix[4] - RADICAL_WIDTH) <= 0.5, (radical.matrix, h.matrix)
    assert abs(radical.matrix[5] - h.matrix[5] - RADICAL_DROP) <= 0.3, (radical.matrix, h.matrix)
    # The overline went with them: over the radicand, nowhere else.
    bars = drawn_bars(output)
    assert len(bars) == 1, bars
    x0, y, x1 = bars[0]
    assert abs(x0 - h.matrix[4]) <= 0.5 and abs(x1 - x0 - MATH_WIDTH) <= 0.5, (bars, h.matrix)
    assert abs(y - h.matrix[5] - RADICAL_DROP - 0.4) <= 0.5, (bars, h.matrix)
    # No placed ideograph (taken from 0.1 em under its baseline to 0.8 em
    # over it, where its ink lies) reaches the bar.
    for c in cjk_chars(output):
        low, high = c.matrix[5] - 0.1 * c.size, c.matrix[5] + 0.8 * c.size
        assert not (c.x0 < x1 and c.x1 > x0 and low < y < high), (c.get_text(), c.matrix, bars)


def test_a_picture_over_a_formula_stays_where_it_is(tmp_path, llm_env):
    """A picture drawn over a formula that moves into its slot is no rule of
    the formula: it keeps its place and its size."""
    pytest.importorskip("pdfminer")
    pytest.importorskip("fontTools")
    llm_env.command({"word_for_word": True})
    source = tmp_path / "page.pdf"
    place = formula_page(source, False, "path", picture=True)
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output), None) is None
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this system")
    assert cjk_chars(output), "nothing was placed"
    x, y = place["picture"]
    assert drawn_images(output) == [(round(x, 1), round(y, 1), round(x + PICTURE[2], 1), round(y + PICTURE[3], 1))]
