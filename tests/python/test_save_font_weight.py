"""A face whose name hides its weight keeps it after save: a heading and a
run-in label set in a bold cut embedded under a key-like name (no weight in
its name, its program's names or its descriptor; only its stems show it) are
set bold, and the regular body beside them, in a face named the same way,
stays regular. Read back with PyMuPDF."""

import io
import logging

import pytest
import zentavolurmix as z

from pdf_fixtures import build_pdf, cjk_fonts_present, stream

logging.disable(logging.CRITICAL)

URW = "/usr/share/fonts/opentype/urw-base35/"
FACES = {"B": ("NimbusRoman-Bold.otf", "AdvPX7B31"), "R": ("NimbusRoman-Regular.otf", "AdvPX7B30")}

HEADING = (700, "Results of the Second Experiment")
BODY = [
    (676, "the cells of the culture were loaded with a dye and imaged at a rate of one"),
    (664, "frame per second while the medium was kept at room heat so that the waves"),
    (652, "could be followed for hours on end in every dish of the set and compared."),
]
LABEL = (620, "Background:")
LABELLED = [(620, "We remove the files which are less likely to be papers from the set"),
            (608, "and keep the others for the next steps of the pipeline that follows.")]


def key_named_face(otf, name):
    """The CFF program of an URW face renamed `name`, its FullName,
    FamilyName and Weight dropped, with its widths for codes 32 to 126."""
    from fontTools.ttLib import TTFont

    font = TTFont(otf)
    cff = font["CFF "].cff
    top = cff.topDictIndex[0]
    for key in ("Weight", "FullName", "FamilyName", "Notice", "Copyright"):
        top.rawDict.pop(key, None)
        if hasattr(top, key):
            delattr(top, key)
    cff.fontNames = [name]
    out = io.BytesIO()
    cff.compile(out, font)
    cmap = font.getBestCmap()
    scale = 1000 / font["head"].unitsPerEm
    widths = [round(font["hmtx"][cmap[c]][0] * scale) if c in cmap else 0 for c in range(32, 127)]
    return out.getvalue(), widths


def key_face_page(path):
    """A bold heading over a regular paragraph, then a paragraph opened by a
    bold run-in label, set in the two key-named faces with flags that say
    nothing of weight."""
    faces = {res: key_named_face(URW + otf, name) for res, (otf, name) in FACES.items()}
    label_width = sum(faces["B"][1][ord(ch) - 32] for ch in LABEL[1]) * 10 / 1000
    lines = [("B", 14, 72, *HEADING)] + [("R", 10, 72, y, t) for y, t in BODY] + [("B", 10, 72, *LABEL)]
    lines += [("R", 10, 72 + (label_width + 4 if i == 0 else 0), y, t) for i, (y, t) in enumerate(LABELLED)]
    content = "BT\n" + "".join(f"/{f} {s} Tf 1 0 0 1 {x:.3f} {y} Tm ({t}) Tj\n" for f, s, x, y, t in lines) + "ET"
    objects = ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
               "/Resources << /Font << /B 5 0 R /R 8 0 R >> >> >>",
               stream("", content.encode("latin-1"))]
    for res, first in (("B", 5), ("R", 8)):
        program, widths = faces[res]
        name = FACES[res][1]
        objects.append(f"<< /Type /Font /Subtype /Type1 /BaseFont /{name} /FirstChar 32 /LastChar 126 "
                       f"/Widths [{' '.join(map(str, widths))}] /Encoding /WinAnsiEncoding "
                       f"/FontDescriptor {first + 1} 0 R >>")
        objects.append(f"<< /Type /FontDescriptor /FontName /{name} /Flags 32 /FontBBox [-200 -300 1100 900] "
                       f"/ItalicAngle 0 /Ascent 700 /Descent -200 /CapHeight 700 /StemV 0 /FontFile3 {first + 2} 0 R >>")
        objects.append(stream("/Subtype /Type1C", program))
    path.write_bytes(build_pdf(objects))


def output_chars(path):
    """(x, baseline from the bottom, character, bold) of each visible
    character on the saved page, as PyMuPDF reads them."""
    import pymupdf

    page = pymupdf.open(str(path))[0]
    return [(ch["origin"][0], 792 - ch["origin"][1], ch["c"], bool(span["flags"] & 16))
            for block in page.get_text("rawdict")["blocks"] for line in block.get("lines", [])
            for span in line["spans"] for ch in span["chars"] if ch["c"].strip()]


def is_cjk(ch):
    return "\u4e00" <= ch <= "\u9fff"


@pytest.mark.parametrize("answer", [pytest.param({"answer_words": 1.6}, id="translation-length"),
                                    pytest.param({"word_for_word": True}, id="word-for-word")])
def test_a_bold_cut_under_a_key_like_name_stays_bold(tmp_path, llm_env, answer):
    pytest.importorskip("fontTools")
    pytest.importorskip("pymupdf")
    import os

    if not all(os.path.isfile(URW + otf) for otf, _ in FACES.values()):
        pytest.skip("the URW base 35 fonts are not installed")
    source = tmp_path / "page.pdf"
    key_face_page(source)
    llm_env.command(answer)
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output), None) is None
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this system")
    chars = [c for c in output_chars(output) if is_cjk(c[2])]
    heading = [c for c in chars if abs(c[1] - HEADING[0]) < 4]
    body = [c for c in chars if BODY[-1][0] - 4 < c[1] < HEADING[0] - 6]
    labelled = sorted((c for c in chars if abs(c[1] - LABEL[0]) < 3), key=lambda c: c[0])
    below = [c for c in chars if c[1] < LABEL[0] - 3]
    # (A word-for-word answer of the labelled paragraph fits on its first line.)
    assert heading and body and labelled and (below or "word_for_word" in answer), chars
    assert all(c[3] for c in heading), heading
    assert not any(c[3] for c in body), body
    # The label's translation, bold, where the label stood; then its
    # paragraph's text, regular, on the same line and under it.
    assert labelled[0][3] and round(labelled[0][0]) == 72, labelled
    text = [c for c in labelled if not c[3]]
    assert text and min(c[0] for c in text) > max(c[0] for c in labelled if c[3]), labelled
    assert not any(c[3] for c in below), below
