"""A paragraph's first-line indent after translation follows the source's
first line: a paragraph the source indents takes the two-em indent of
Chinese text, one it sets flush stays flush, whether it carries on a
sentence begun before it (text after a display formula, the rest of a
paragraph cut off by a float) or opens one (the first paragraph under a
heading). A hand-made page of Times 10 body text with display formulas in
the Symbol font, read back with pdfminer.six."""

import pytest

import zentavolurmix as z

from pdf_fixtures import cjk_chars, cjk_fonts_present

SIZE = 10.0
LEAD = 12.0
LEFT = 72.0
WIDTH = 420.0
OPENING = [
    "We model the growth of the region by a single scale that changes with",
    "time, and we ask how the averaged rate of expansion relates to the local",
    "rates measured along the lines of sight of distant observers, which",
    "leads to the relation between the two rates that is given by",
]
FORMULA = "a = b g + d"  # drawn in Symbol: Greek letters and signs
# (name, lines, first line indented in the source)
PARAGRAPHS = {
    "where": [
        "where the first term is the scale factor of the region and the next the",
        "rate at which it grows, while the other two measure the shear of the flow",
        "and the curvature of the space, and both vanish for a uniform medium.",
    ],
    "capital after formula": [
        "This relation gives the averaged rate once the local terms are known,",
        "and it holds for any region whose boundary moves with the flow of the",
        "matter inside it, whatever the shape of that boundary may be.",
    ],
    "new paragraph": [
        "Observations of distant sources fix the local rates only along their",
        "lines of sight, so that the averaged rate must be inferred from a set",
        "of such measurements taken in many directions across the whole sky.",
    ],
    "after heading": [
        "The survey covers the northern sky in five bands of colour, and its",
        "catalogue lists the place, the brightness and the distance of each",
        "source that it found above the limit set for the faintest of them.",
    ],
}
HEADING = "2 Observations"


def page(path, flush):
    """The opening paragraph (indented), a formula, the "where" paragraph, a
    second formula, the paragraph that starts with a capital under it, a gap
    and the new paragraph, then a bold heading and the paragraph under it;
    the last four start flush when `flush`, else indented by 15 points."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    y = 720.0
    regions = {}

    def paragraph(lines, indent):
        nonlocal y
        top = y
        c.setFont("Times-Roman", SIZE)
        for i, text in enumerate(lines):
            c.drawString(LEFT + (indent if i == 0 else 0), y, text)
            y -= LEAD
        return (y + LEAD - 3, top + SIZE)

    def formula():
        nonlocal y
        y -= 8
        c.setFont("Symbol", SIZE)
        c.drawCentredString(LEFT + WIDTH / 2, y, FORMULA)
        y -= LEAD + 8

    paragraph(OPENING, 15)
    formula()
    regions["where"] = paragraph(PARAGRAPHS["where"], 0 if flush else 15)
    formula()
    regions["capital after formula"] = paragraph(PARAGRAPHS["capital after formula"], 0 if flush else 15)
    y -= 2 * LEAD
    regions["new paragraph"] = paragraph(PARAGRAPHS["new paragraph"], 0 if flush else 15)
    y -= 2 * LEAD
    c.setFont("Times-Bold", 12)
    c.drawString(LEFT, y, HEADING)
    y -= 2 * LEAD
    regions["after heading"] = paragraph(PARAGRAPHS["after heading"], 0 if flush else 15)
    c.showPage()
    c.save()
    return regions


def first_line_offsets(output, regions):
    """Per paragraph, how far right of its other lines the first translated
    line starts."""
    chars = cjk_chars(output)
    offsets = {}
    for name, (bottom, top) in regions.items():
        starts = {}
        for ch in chars:
            if bottom <= ch.y0 <= top:
                baseline = round(ch.y0, 0)
                starts[baseline] = min(starts.get(baseline, ch.x0), ch.x0)
        assert len(starts) >= 2, (name, starts)
        first, *others = [starts[b] for b in sorted(starts, reverse=True)]
        offsets[name] = first - min(others)
    return offsets


@pytest.mark.parametrize(
    "flush, indented",
    [
        # Flush in the source: what goes on from a formula stays flush, and
        # so does a paragraph that opens flush (the first under a heading).
        (True, {"where": False, "capital after formula": False, "new paragraph": False, "after heading": False}),
        # Indented in the source: each is a paragraph of its own.
        (False, {"where": True, "capital after formula": True, "new paragraph": True, "after heading": True}),
    ],
)
def test_a_paragraph_that_carries_on_a_sentence_keeps_its_flush_start(tmp_path, llm_env, flush, indented):
    pytest.importorskip("reportlab")
    pytest.importorskip("pdfminer")
    llm_env.command({"answer_words": 1.6})
    source = tmp_path / "page.pdf"
    regions = page(source, flush)
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output), None) is None
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this system")
    offsets = first_line_offsets(output, regions)
    for name, expect in indented.items():
        if expect:
            assert offsets[name] >= 1.5 * SIZE * 0.8, (name, offsets)
        else:
            assert abs(offsets[name]) <= 1, (name, offsets)


# Two notes under a rule at the foot of a page of body text, each opening
# with its raised number indented as LaTeX sets notes (the number at 84.7,
# the text at 88.1, the later lines at 72).
NOTES = [("5", ["Corpus sources: the web corpus and the national corpus of written English",
                "text, both read from the files that their makers give out."]),
         ("6", ["See the earlier paper for an extensive comparison of the two types of vector",
                "representations, and the notes there."])]
NOTE_MARK_X = 84.7


def notes_page(path):
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Times-Roman", SIZE)
    y = 700
    for i in range(30):
        c.drawString(LEFT + (15 if i % 10 == 0 else 0), y,
                     "The body text of the page goes on here for a few more lines of the column.")
        y -= LEAD
    c.line(LEFT, 130, LEFT + 72, 130)
    y = 118
    for mark, lines in NOTES:
        c.setFont("Times-Roman", 6)
        c.drawString(NOTE_MARK_X, y + 3.5, mark)
        c.setFont("Times-Roman", 9)
        for i, text in enumerate(lines):
            c.drawString(88.1 if i == 0 else LEFT, y, text)
            y -= 10
    c.showPage()
    c.save()


def test_a_note_keeps_the_indent_of_its_raised_number(tmp_path, llm_env):
    pytest.importorskip("reportlab")
    pytest.importorskip("pdfminer")
    llm_env.command({"answer_words": 1.6})
    source = tmp_path / "notes.pdf"
    notes_page(source)
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output), None) is None
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this system")
    marks = {ch.get_text(): ch.x0 for ch in cjk_chars(output) if ch.y0 < 130 and ch.get_text() in "56"}
    # Read as a numbered line, each translated note lost its indent and
    # drew its number at the margin (72).
    assert set(marks) == {"5", "6"}, marks
    for mark, x in marks.items():
        assert abs(x - NOTE_MARK_X) <= 0.35 * 9, (mark, marks)
