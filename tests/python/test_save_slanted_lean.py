"""Text set slanted for an italic source leans each character's head right of
its advance (the shear moves the top of an ideograph a quarter of its height
over). What is set right after such a character starts past that lean: an
italic variable with its index (R1), moved into its slot right after an
ideograph, stands clear of the ideograph's head instead of under it. A
hand-made italic paragraph is saved against the stand-in service answering
with Chinese of a translation's length, which puts the formulas' tokens
between ideographs with no space, and read back with PyMuPDF, whose boxes
are those a reader measures (a slanted character's box reaches its lean)."""

import logging

import pytest
import zentavolurmix as z

from pdf_fixtures import cjk_fonts_present, draw_font_pieces

logging.disable(logging.CRITICAL)

ITALIC = "Times-Italic"
LINES = [
    [("Consider the map task M and the reduce tasks R", ITALIC, 0), ("1", ITALIC, -2), (" and R", ITALIC, 0),
     ("2", ITALIC, -2), (" of the job,", ITALIC, 0)],
    [("which read the output of the map task M in turn, and the task R", ITALIC, 0), ("3", ITALIC, -2),
     (" which", ITALIC, 0)],
    [("writes the result of the whole job to the file system at the end.", ITALIC, 0)],
]


def italic_index_page(path):
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    draw_font_pieces(c, LINES, 700)
    c.showPage()
    c.save()


def reader_box(span, char):
    """The character's box as a reader measures it: its box across, from the
    baseline up and down by the font's ascender and descender held to 0.6 to
    0.8 and 0.1 to 0.22 of the size."""
    up = min(max(span["ascender"], 0.6), 0.8) * span["size"]
    down = min(max(-span["descender"], 0.1), 0.22) * span["size"]
    y = char["origin"][1]
    return (char["bbox"][0], y - up, char["bbox"][2], y + down)


def page_chars(path):
    """Every inked character of the first page: (text, font, size, reader box)."""
    import pymupdf

    chars = []
    with pymupdf.open(str(path)) as document:
        for block in document[0].get_text("rawdict")["blocks"]:
            for line in block.get("lines", []):
                for span in line["spans"]:
                    for ch in span["chars"]:
                        if ch["c"].strip():
                            chars.append((ch["c"], span["font"], span["size"], reader_box(span, ch)))
    return chars


def is_ideograph(c):
    return "\u4e00" <= c <= "\u9fff"


def test_what_follows_a_slanted_ideograph_stands_clear_of_its_head(tmp_path, llm_env):
    pytest.importorskip("reportlab")
    pytest.importorskip("pymupdf")
    source = tmp_path / "italic.pdf"
    italic_index_page(source)
    # Chinese of a translation's length, the formulas' tokens and the
    # numbers kept where they stand, with no space around them.
    llm_env.command({"answer_words": 1.6})
    llm_env.command({"keep_numbers": True})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    chars = page_chars(output)
    ideographs = [c for c in chars if is_ideograph(c[0])]
    # The text is drawn slanted: an ideograph's box reaches past its em.
    assert ideographs and all((b[2] - b[0]) > 1.15 * size for _, _, size, b in ideographs)
    # Something of the source stands right after an ideograph on its line:
    # from half a point before the ideograph's em ends (the reader's box of
    # a slanted ideograph reaches 0.25 x 0.8 of its size past its em) to
    # half a point past its lean. That is the case the rule is for.
    after = []
    for c in ideographs:
        lean = 0.25 * 0.8 * c[2]
        em_end = c[3][2] - lean
        for d in chars:
            if not is_ideograph(d[0]) and abs(d[3][3] - c[3][3]) < c[2] and -0.5 <= d[3][0] - em_end <= lean + 0.5:
                after.append((c, d))
    assert len(after) >= 2, chars
    # Each starts where the ideograph's leaning box ends, not under it.
    under = [(c[0], d[0], round(c[3][2] - d[3][0], 2)) for c, d in after if d[3][0] < c[3][2] - 0.05]
    assert under == []
