"""A page saved with its CJK font (a CFF collection face) subset in process
and the same page saved with the font subset by the fontTools child
(ZVK_CFF_SUBSETTER=fonttools) draw the same pixels in poppler, MuPDF and
Ghostscript: both subsets show every character by the same CID with the
same outline and advance."""

import shutil
import subprocess

import pytest

import zentavolurmix as z
from pdf_fixtures import build_pdf, stream

# Ideographs, CJK punctuation, digits and Latin letters, all drawn in the
# CJK font.
FILLER = "\u8bd1\u6587\u7684\u5b57\u5f62\u7531\u4e24\u79cd\u5b50\u96c6\u7a0b\u5e8f\u5207\u51fa\uff0c" \
         "\u9875\u9762\u5e94\u5f53\u5b8c\u5168\u76f8\u540c\uff1a\u6807\u70b9\u3001\u6570\u5b57" \
         "12\u4e0e\u5b57\u6bcdAB\u3002"

SENTENCES = ["The quick brown fox jumps over the lazy dog near the river bank.",
             "Every reader of this sentence sees plain English text in a paragraph.",
             "A second paragraph follows with more words about foxes and dogs.",
             "It ends here, after a few lines of ordinary prose for the test."]


def english_page():
    body = ""
    for k, sentence in enumerate(SENTENCES * 3):
        body += f"BT /F1 11 Tf 72 {720 - 16 * k - 20 * (k // 4)} Td ({sentence}) Tj ET\n"
    return build_pdf([
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [5 0 R] /Count 1 >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        stream("", body.encode("latin-1")),
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
        "/Contents 4 0 R >>",
    ])


def render_poppler(path, out):
    subprocess.run(["pdftoppm", "-r", "100", "-gray", "-singlefile", str(path), str(out)], check=True)
    return out.with_suffix(".pgm").read_bytes()


def render_mupdf(path, out):
    pymupdf = pytest.importorskip("pymupdf")
    with pymupdf.open(str(path)) as document:
        return document[0].get_pixmap(dpi=100, colorspace=pymupdf.csGRAY).samples


def render_ghostscript(path, out):
    if shutil.which("gs") is None:
        pytest.skip("Ghostscript (gs) absent")
    target = out.with_suffix(".pgm")
    subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pgmraw", "-r100",
                    "-dTextAlphaBits=4", "-dGraphicsAlphaBits=4", f"-sOutputFile={target}", str(path)],
                   check=True, capture_output=True)
    return target.read_bytes()


def cff_font_programs(path):
    """The bytes of the CFF programs of the page's CID fonts."""
    from pypdf import PdfReader
    programs = []
    for font in PdfReader(str(path)).pages[0]["/Resources"]["/Font"].values():
        for descendant in font.get_object().get("/DescendantFonts", []):
            descriptor = descendant.get_object()["/FontDescriptor"].get_object()
            if "/FontFile3" in descriptor:
                programs.append(descriptor["/FontFile3"].get_object().get_data())
    return programs


@pytest.fixture
def both_subsets(tmp_path, llm_env, monkeypatch):
    """The page saved twice: the font cut in process, then by the child."""
    llm_env.command({"filler": FILLER})
    source = tmp_path / "in.pdf"
    source.write_bytes(english_page())
    library, child = tmp_path / "library.pdf", tmp_path / "child.pdf"
    z.save(str(source), str(library))
    monkeypatch.setenv("ZVK_CFF_SUBSETTER", "fonttools")
    z.save(str(source), str(child))
    fonts = subprocess.run(["pdffonts", str(library)], capture_output=True, text=True, check=True).stdout
    if "ZVKCJK" not in fonts:
        pytest.skip("no CJK font on this machine")
    if "CID Type 0C" not in fonts:
        pytest.skip("the CJK font found is no CFF font (install fonts-noto-cjk)")
    return source, library, child


@pytest.mark.parametrize("render", [render_poppler, render_mupdf, render_ghostscript],
                         ids=["pdftoppm", "mupdf", "ghostscript"])
def test_library_and_child_subsets_draw_the_same_pixels(both_subsets, tmp_path, render):
    source, library, child = both_subsets
    text = subprocess.run(["pdftotext", str(library), "-"], capture_output=True, text=True, check=True).stdout
    assert FILLER[:6] in text, "the translation is drawn in the CJK font"
    library_programs, child_programs = cff_font_programs(library), cff_font_programs(child)
    assert len(library_programs) == len(child_programs) >= 1
    assert library_programs != child_programs, "the two saves cut their fonts in different ways"
    pixels = render(library, tmp_path / "library")
    assert pixels != render(source, tmp_path / "source"), "the page shows the translation"
    assert pixels == render(child, tmp_path / "child"), "the two subsets draw different pixels"
