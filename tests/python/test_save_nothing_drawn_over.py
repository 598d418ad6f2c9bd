"""Nothing a save draws may stand over anything else on the page: where no
place for a translation keeps it clear of the lines around it, its source
stays. A title block set with tight leading (an affiliation centred over its
mail line, names over the affiliation) is saved in every output mode and
read back with PyMuPDF; no two characters of different lines may
overlap by more than the reader notices (30 % of the smaller box), and
nothing may run off the page."""

import json

import pytest

from pdf_fixtures import cjk_fonts_present, overlap_share

SIZE = 10.0
CENTRE = 306.0
# (font, baseline, text): each line 10.5 pt below the one before, centred.
BLOCK = [
    ("Times-Bold", 700.0, "Alice Anderson and Bob Brown"),
    ("Times-Roman", 689.5, "Department of Computer Science, University of Somewhere"),
    ("Courier", 679.0, "{alice,bob}@cs.somewhere.edu"),
    ("Times-Roman", 668.5, "School of Engineering and Applied Sciences, Northern State College"),
    ("Courier", 658.0, "carol.chen@eng.northern-state.edu"),
]
# A paragraph at a roomy leading, where the interlinear layout has room.
BODY = [
    (620.0, "We study how the placement of a translated line interacts with the lines"),
    (606.0, "around it when the source sets them with very little space between them,"),
    (592.0, "as the title blocks of many papers do for their authors and affiliations."),
]

MODES = {
    "default": None,
    "overlay": {"output_mode": "bilingual", "bilingual_layout": "overlay"},
    "side-by-side": {"output_mode": "bilingual", "bilingual_layout": "side-by-side"},
    "alternating": {"output_mode": "bilingual", "bilingual_layout": "alternating"},
}


def title_block_page(path):
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    for font, y, text in BLOCK:
        c.setFont(font, SIZE)
        c.drawCentredString(CENTRE, y, text)
    c.setFont("Times-Roman", SIZE)
    for y, text in BODY:
        c.drawString(72, y, text)
    c.showPage()
    c.save()


def page_glyphs(path):
    """Every page's width, height and inked characters as PyMuPDF reads them:
    (text, baseline, box), the box as a reader sees the ink: the character's
    advance along the line, from the baseline up by its font's ascender and
    down by its descender, each held to the common range (0.6 to 0.8 and 0.1
    to 0.22 of the size: some fonts declare far taller boxes than they
    draw)."""
    import pymupdf

    pages = []
    with pymupdf.open(str(path)) as document:
        for page in document:
            glyphs = []
            for block in page.get_text("rawdict")["blocks"]:
                for line in block.get("lines", []):
                    for span in line["spans"]:
                        up = min(max(span["ascender"], 0.6), 0.8) * span["size"]
                        down = min(max(-span["descender"], 0.1), 0.22) * span["size"]
                        for ch in span["chars"]:
                            if not ch["c"].strip():
                                continue
                            x, y = ch["origin"]
                            glyphs.append((ch["c"], y, (ch["bbox"][0], y - up, ch["bbox"][2], y + down), span["size"]))
            pages.append((page.rect.width, page.rect.height, glyphs))
    return pages


def crossing_pairs(glyphs):
    """Pairs of characters of different lines (baselines more than a tenth
    of a size apart) whose boxes overlap by more than 30 %."""
    pairs = []
    for i, (ta, ya, a, sa) in enumerate(glyphs):
        for tb, yb, b, sb in glyphs[i + 1:]:
            if abs(ya - yb) <= 0.1 * min(sa, sb):
                continue
            if overlap_share(a, b) > 0.3:
                pairs.append((ta, round(ya, 1), tb, round(yb, 1)))
    return pairs


@pytest.fixture(scope="module")
def reportlab_ready():
    pytest.importorskip("reportlab")
    pytest.importorskip("pymupdf")


@pytest.mark.parametrize("mode", list(MODES))
def test_no_placed_line_crosses_another(tmp_path, llm_env, reportlab_ready, mode):
    import zentavolurmix as z

    source = tmp_path / "page.pdf"
    title_block_page(source)
    llm_env.command({"answer_words": 1.6})
    output = tmp_path / "out.pdf"
    options = MODES[mode]
    if options is None:
        z.save(str(source), str(output))
    else:
        z.save(str(source), str(output), json.dumps(options))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    pages = page_glyphs(output)
    # Something was translated: a check of an untouched page proves nothing.
    assert any("\u4e00" <= t <= "\u9fff" for _, _, glyphs in pages for t, _, _, _ in glyphs)
    for width, height, glyphs in pages:
        assert crossing_pairs(glyphs) == []
        off = [t for t, _, box, _ in glyphs if box[0] < -0.5 or box[2] > width + 0.5 or box[1] < -0.5 or box[3] > height + 0.5]
        assert off == []


def head_at_top_page(path):
    """A running head set 3 points under the page's top edge, as some
    scanned-and-retyped papers set it, over a paragraph of body text."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Helvetica", 10)
    c.drawString(72, 789, "SALTZER ET AL.")
    c.drawString(210, 789, "End-to-End Arguments in System Design")
    c.setFont("Times-Roman", SIZE)
    for y, text in BODY:
        c.drawString(72, y, text)
    c.showPage()
    c.save()


def test_nothing_runs_off_the_page(tmp_path, llm_env, reportlab_ready):
    import zentavolurmix as z

    source = tmp_path / "page.pdf"
    head_at_top_page(source)
    llm_env.command({"answer_words": 1.6})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    ((width, height, glyphs),) = page_glyphs(output)
    assert any("\u4e00" <= t <= "\u9fff" for t, _, _, _ in glyphs)
    # The head's own letters reach past the top as the source has them; no
    # character of ours may.
    ours = [t for t, _, box, _ in glyphs if t >= "\u2e80" and (box[1] < -0.5 or box[3] > height + 0.5)]
    assert ours == []


def test_source_block_itself_has_no_crossing_lines(reportlab_ready, tmp_path):
    # The fixture's own lines touch but do not cross: any crossing in the
    # output is the save's doing.
    source = tmp_path / "page.pdf"
    title_block_page(source)
    ((_, _, glyphs),) = page_glyphs(source)
    assert len(glyphs) > 300
    assert crossing_pairs(glyphs) == []
