"""Text the source draws but clips away -- a figure's label outside the clip
rectangle of the picture that holds it, lying over the lines of a paragraph
-- is seen by no reader: it is neither translated with the paragraph nor
drawn again beside the translation, where no clip hides it. Text a clip lets
through, or one we cannot follow, is still seen and stays drawn. The page is
written by hand: Helvetica prose with an inline formula in a math italic
face, the label in red; the output is rendered and searched for red ink."""

import io
import subprocess

import pytest
import zentavolurmix as z

from pdf_fixtures import build_pdf, cjk_chars, cjk_fonts_present, sent_texts, stream

SIZE = 10.0
PITCH = 14.0
TOP = 700.0
MATH_WIDTH = 5.5
LABEL = "Rate matching"
LEAD = "the messages are aligned in the channel, where the level is "
TAIL = " as the"
LINES = [
    "The base station sends every control message over the shared channel and",
    None,  # the line with the formula
    "groups of bits go to the users that the scheduler picked for this frame.",
    "Each user then decodes the blocks that were meant for it alone here.",
]


def helvetica_width(text):
    from reportlab.pdfbase.pdfmetrics import stringWidth

    return stringWidth(text, "Helvetica", SIZE)


# How the label's clip is drawn: a rectangle far from the label (the label is
# clipped away), a rectangle around it (the label is seen), a curved path
# around it that we do not follow (the label may be seen).
def clip_away(x, y):
    return "0 0 10 10 re W n"


def clip_around(x, y):
    return f"{x - 2:.2f} {y - 3:.2f} 80 12 re W n"


def curved_clip_around(x, y):
    return (f"{x - 2:.2f} {y - 3:.2f} m {x + 80:.2f} {y - 3:.2f} l {x + 90:.2f} {y + 4:.2f} "
            f"{x + 90:.2f} {y + 9:.2f} {x + 80:.2f} {y + 9:.2f} c {x - 2:.2f} {y + 9:.2f} l h W n")


def clipped_label_page(path, clip, in_paragraph=True):
    """Four lines of prose; the second ends in the formula "L = x" (L and x
    math letters) and some words. The label, red at 7 pt, is drawn under
    `clip` on the second line's baseline after its last word, or (not
    `in_paragraph`) alone, far below the paragraph. Gives the label's box."""
    ops = []
    y = TOP
    label_at = None
    for line in LINES:
        if line is not None:
            ops.append(f"BT /F1 {SIZE:g} Tf 72 {y:g} Td ({line}) Tj ET")
        else:
            x = 72.0
            ops.append(f"BT /F1 {SIZE:g} Tf {x:g} {y:g} Td ({LEAD}) Tj ET")
            x += helvetica_width(LEAD)
            for text, font, width in (("L", "I", MATH_WIDTH), ("=", "F1", helvetica_width(" = ")),
                                      ("x", "I", MATH_WIDTH)):
                ops.append(f"BT /{font} {SIZE:g} Tf {x:.2f} {y:g} Td ({text}) Tj ET")
                x += width + (1.0 if font == "I" else 0.0)
            ops.append(f"BT /F1 {SIZE:g} Tf {x:.2f} {y:g} Td ({TAIL}) Tj ET")
            x += helvetica_width(TAIL)
            label_at = (x + 4.0, y) if in_paragraph else (300.0, 300.0)
        y -= PITCH
    lx, ly = label_at
    ops.append(f"q {clip(lx, ly)} BT 1 0 0 rg /F1 7 Tf {lx:.2f} {ly:.2f} Td ({LABEL}) Tj ET Q")
    widths = " ".join(["550"] * 26)
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources "
        "<< /Font << /F1 5 0 R /I 6 0 R >> >> /Contents 4 0 R >>",
        stream("", " ".join(ops).encode()),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        # A math italic face the reader substitutes: only its name and
        # widths are in the file.
        f"<< /Type /Font /Subtype /Type1 /BaseFont /CMMI10 /FirstChar 65 /LastChar 122 "
        f"/Widths [{widths} 550 550 550 550 550 550 {widths}] /Encoding /WinAnsiEncoding /FontDescriptor 7 0 R >>",
        "<< /Type /FontDescriptor /FontName /CMMI10 /Flags 96 /FontBBox [0 -250 1000 750] "
        "/ItalicAngle -14 /Ascent 750 /Descent -250 /CapHeight 680 /StemV 50 >>",
    ]
    path.write_bytes(build_pdf(objects))


def red_pixels(path, dpi=100):
    """How many pixels of the first page render red: only the label is."""
    from PIL import Image

    out = subprocess.run(["pdftoppm", "-r", str(dpi), "-f", "1", "-l", "1", str(path)],
                         capture_output=True, check=True).stdout
    image = Image.open(io.BytesIO(out)).convert("RGB")
    colours = image.getcolors(maxcolors=1 << 24)
    return sum(n for n, (r, g, b) in colours if r > 180 and g < 110 and b < 110)


def save_label_page(tmp_path, llm_env, clip, in_paragraph=True):
    pytest.importorskip("reportlab")
    pytest.importorskip("PIL")
    pytest.importorskip("pdfminer")
    source = tmp_path / "page.pdf"
    clipped_label_page(source, clip, in_paragraph)
    llm_env.command({"answer_words": 1.6})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    assert cjk_chars(output), "the paragraph is translated"
    prose = [t for t in sent_texts(llm_env) if "aligned in the channel" in t]
    assert len(prose) == 1, sent_texts(llm_env)
    return source, output, prose[0]


def test_a_label_clipped_away_over_a_paragraph_stays_unseen(tmp_path, llm_env):
    source, output, prose = save_label_page(tmp_path, llm_env, clip_away)
    assert red_pixels(source) == 0, "the fixture hides its label"
    assert "matching" not in prose, "the label is no part of the paragraph"
    assert red_pixels(output) == 0, "the label is drawn nowhere a reader sees it"


@pytest.mark.parametrize("clip", [clip_around, curved_clip_around], ids=lambda f: f.__name__)
@pytest.mark.parametrize("in_paragraph", [True, False], ids=["over the paragraph", "on its own"])
def test_a_label_a_clip_lets_through_stays_seen(tmp_path, llm_env, clip, in_paragraph):
    source, output, prose = save_label_page(tmp_path, llm_env, clip, in_paragraph)
    assert red_pixels(source) > 0, "the fixture shows its label"
    if in_paragraph:
        # Seen over the paragraph's line, it is read as part of it.
        assert "matching" in prose
    else:
        assert red_pixels(output) > 0, "the label is still drawn, in English or translated"
