"""TeX papers embed their fonts as Type 1 programs, and CMEX10 draws its big
operators and delimiters down from their origin. Each such glyph of a corpus
paper, drawn alone on a page in the paper's own font, is boxed by
extraction where pdftoppm draws its ink, not over the baseline a line above
it."""

import json
import shutil
import subprocess

import pytest

import zentavolurmix as z

SIZE = 100.0
ORIGIN = (100.0, 300.0)
PAGE = 400.0
DPI = 144


def one_glyph_page(paper, font_object, code, path):
    """The glyph `code` of the paper's font `font_object` ("N G"), shown
    alone at SIZE from ORIGIN."""
    from pypdf import PdfReader, PdfWriter
    from pypdf.generic import DecodedStreamObject, DictionaryObject, NameObject

    reader = PdfReader(str(paper))
    writer = PdfWriter()
    page = writer.add_blank_page(PAGE, PAGE)
    number, generation = (int(v) for v in font_object.split())
    font = reader.get_object(number).clone(writer)
    content = DecodedStreamObject()
    content.set_data(f"BT /F {SIZE:g} Tf {ORIGIN[0]:g} {ORIGIN[1]:g} Td <{code:02x}> Tj ET".encode())
    page[NameObject("/Resources")] = DictionaryObject(
        {NameObject("/Font"): DictionaryObject({NameObject("/F"): font.indirect_reference})})
    page[NameObject("/Contents")] = writer._add_object(content)
    with open(path, "wb") as out:
        writer.write(out)


def ink_box(path, tmp_path):
    """The box of the page's dark pixels as pdftoppm draws them, in points."""
    import numpy as np
    from PIL import Image

    subprocess.run(["pdftoppm", "-r", str(DPI), "-gray", "-png", "-singlefile", str(path), str(tmp_path / "ink")],
                   check=True, timeout=60)
    ys, xs = np.nonzero(np.asarray(Image.open(tmp_path / "ink.png").convert("L")) < 128)
    assert xs.size, "pdftoppm drew nothing"
    scale = 72.0 / DPI
    return (xs.min() * scale, PAGE - (ys.max() + 1) * scale, (xs.max() + 1) * scale, PAGE - ys.min() * scale)


def hanging_glyphs(paper):
    """(font object, code) of each CMEX10 glyph the paper shows."""
    doc = json.loads(z.extract(str(paper)))
    return sorted({(g["font_object"], g["char_code"][0]) for g in doc["glyphs"]
                   if g["font_name"].endswith("+CMEX10") and len(g["char_code"]) == 1})


@pytest.mark.parametrize("name", ["bohnet09.pdf", "P07-1088.pdf", "1001._0908.0054.pdf"])
def test_cmex_glyphs_of_type1_programs_are_boxed_on_their_ink(corpus, tmp_path, name):
    pytest.importorskip("pypdf")
    pytest.importorskip("PIL")
    pytest.importorskip("numpy")
    if not shutil.which("pdftoppm"):
        pytest.skip("pdftoppm is not installed")
    paper = corpus / "papers" / name
    glyphs = hanging_glyphs(paper)
    assert glyphs, "the paper shows no CMEX10 glyph"
    for font_object, code in glyphs:
        page = tmp_path / f"glyph{code}.pdf"
        one_glyph_page(paper, font_object, code, page)
        ink = ink_box(page, tmp_path)
        [glyph] = json.loads(z.extract(str(page)))["glyphs"]
        x0, y0, x1, y1 = glyph["bbox"]
        label = f"{name} code {code}: box {glyph['bbox']}, ink {ink}"
        # The box spans the ink from top to bottom, to within a pixel and
        # the rasteriser's rounding (1 pt at this size is 0.01 em)...
        assert abs(y0 - ink[1]) <= 1.0 and abs(y1 - ink[3]) <= 1.0, label
        # ...and across, it runs along the glyph's advance, which holds its ink.
        assert x0 <= ink[0] + 1.0 and ink[2] <= x1 + 1.0, label
