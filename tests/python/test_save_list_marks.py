"""A bulleted list's marks after save look as the source's do: a mark drawn
where the source's stood is as wide as the source's, not our CJK face's
bullet (a dot a third as wide). Hand-made reportlab pages saved against the
stand-in service."""

import logging

import pytest
import zentavolurmix as z

from pdf_fixtures import cjk_fonts_present

logging.disable(logging.CRITICAL)

ITEMS = [["The map function processes a key and value pair to generate a set",
          "of intermediate pairs for the reduce step."],
         ["The reduce function merges all intermediate values associated with",
          "the same intermediate key."],
         ["The master pings every worker periodically and marks a silent one",
          "as failed."]]

# The mark's column: the marks stand at 72, the items' text at 84.
MARK_BAND = (68.0, 83.0)
ZOOM = 4


def bulleted_page(path, mark_font):
    """Three items, each of two lines hanging 12 pt right of its mark."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    y = 720
    for lines in ITEMS:
        c.setFont(mark_font, 10)
        c.drawString(72, y, "\u2022")
        c.setFont("Times-Roman", 10)
        for line in lines:
            c.drawString(84, y, line)
            y -= 12
        y -= 4
    c.showPage()
    c.save()


def mark_ink_widths(path):
    """The width in points of each blob of ink in the marks' column, top
    down, from a rendering of the page."""
    import pymupdf

    page = pymupdf.open(str(path))[0]
    x0, x1 = MARK_BAND
    pix = page.get_pixmap(matrix=pymupdf.Matrix(ZOOM, ZOOM), colorspace=pymupdf.csGRAY,
                          clip=pymupdf.Rect(x0, 0, x1, 792))
    rows = []
    for r in range(pix.height):
        dark = [col for col in range(pix.width) if pix.pixel(col, r)[0] < 128]
        rows.append((min(dark), max(dark)) if dark else None)
    widths, blob = [], None
    for span in rows + [None]:
        if span is None:
            if blob:
                widths.append((blob[1] - blob[0] + 1) / ZOOM)
            blob = None
        else:
            blob = span if blob is None else (min(blob[0], span[0]), max(blob[1], span[1]))
    return widths


@pytest.mark.parametrize("mark_font", ["Times-Roman", "Symbol"])
@pytest.mark.parametrize("answer", [{"answer_words": 1.6}, {"word_for_word": True}])
def test_a_list_mark_keeps_the_width_of_the_source_mark(tmp_path, llm_env, mark_font, answer):
    source = tmp_path / "list.pdf"
    bulleted_page(source, mark_font)
    llm_env.command(answer)
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    before = mark_ink_widths(source)
    after = mark_ink_widths(output)
    assert len(before) == len(ITEMS) and min(before) > 2.0, before
    assert len(after) == len(before), (before, after)
    for b, a in zip(before, after):
        assert 0.8 * b <= a <= 1.25 * b, (before, after)
