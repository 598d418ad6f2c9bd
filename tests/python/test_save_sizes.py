"""Small lines (an affiliation under the authors, a one-line note under the
footnote rule, a bold note label) set no larger than their source after save,
and in their source's weight: a translation may shrink to fit, never grow, and
a regular note that opens with its number is no heading. A paragraph whose
translation is longer than its source runs on into the empty page under it,
or under its last part when it goes on in the next column, rather than be
set below 0.8 of its size. Notes a little smaller than the body are set no
smaller than 0.7 of the body while their room allows. Hand-made reportlab
pages saved against the stand-in service."""

import logging

import pytest
import zentavolurmix as z

from pdf_fixtures import cjk_fonts_present, pdf_chars

logging.disable(logging.CRITICAL)

ANSWERS = [pytest.param({"answer_words": 1.6}, id="translation-length"),
           pytest.param({"word_for_word": True}, id="word-for-word"),
           pytest.param({"answer_scale": 2}, id="short")]

BODY = ["Clinical records were collected from three hospitals over a period of",
        "five years and matched against the national registry of admissions, so",
        "that every patient appears once with the whole course of the treatment.",
        "We describe the matching first and the measures taken from it after."]

# (bold, size, baseline, text): the small lines of the page, each alone in
# its band of the page.
SMALL_LINES = [
    (False, 8, 684, "1 School of Informatics, University of Edinburgh, United Kingdom"),
    (True, 8, 170, "Correspondence to the first author"),
    (False, 7.5, 140, "2 Code and data are available from the authors on request"),
]
# The small lines in the body's face, or in a face of their own as a journal
# sets its notes and sidebars.
FACES = [pytest.param(("Times-Roman", "Times-Bold"), id="body-face"),
         pytest.param(("Helvetica", "Helvetica-Bold"), id="own-face")]


def small_lines_page(path, faces):
    """A title, authors with their affiliation line at 8 pt, a body paragraph
    at 10 pt, and under a footnote rule a bold note label and a numbered
    note at 7.5 pt; the small lines in `faces` (regular, bold)."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Times-Bold", 14)
    c.drawString(72, 730, "Matching Hospital Records Across Registries")
    c.setFont("Times-Roman", 10)
    c.drawString(72, 704, "Anna Smith and Brian Jones")
    y = 640
    for line in BODY:
        c.drawString(72, y, line)
        y -= 12
    c.line(72, 184, 200, 184)
    for bold, size, baseline, text in SMALL_LINES:
        c.setFont(faces[1] if bold else faces[0], size)
        c.drawString(72, baseline, text)
    c.showPage()
    c.save()


def is_ideograph(ch):
    return "\u4e00" <= ch <= "\u9fff"


def bold_spans(path):
    """(baseline, text) of each span the saved page declares bold."""
    import pymupdf

    page = pymupdf.open(str(path))[0]
    return [(span["origin"][1], span["text"]) for block in page.get_text("dict")["blocks"]
            for line in block.get("lines", []) for span in line["spans"] if span["flags"] & 16]


@pytest.mark.parametrize("faces", FACES)
@pytest.mark.parametrize("answer", ANSWERS)
def test_small_lines_keep_their_source_size_and_weight(tmp_path, llm_env, answer, faces):
    source = tmp_path / "small.pdf"
    small_lines_page(source, faces)
    llm_env.command(answer)
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    ideographs = [c for c in pdf_chars(output) if is_ideograph(c.get_text())]
    larger = []
    for _, size, baseline, text in SMALL_LINES:
        # The line's translation: the ideographs within a line of its baseline
        # (pdfminer's y0 is the bottom of the box, a little under it).
        placed = [c for c in ideographs if abs(c.y0 - baseline) < size]
        assert placed, text
        if max(c.size for c in placed) > size + 0.05:
            larger.append((text, size, sorted({round(c.size, 2) for c in placed})))
    assert not larger, larger
    # pymupdf's origin is the baseline counted from the top of the page.
    regular = [text for bold, _, baseline, text in SMALL_LINES if not bold]
    bolded = [(792 - y, t) for y, t in bold_spans(output)
              if any(abs(792 - y - baseline) < size for bold, size, baseline, _ in SMALL_LINES if not bold)]
    assert not bolded, (regular, bolded)


# The paragraph under the heading, line by line as (x, text): the whole
# paragraph of four lines; a paragraph of one line; an item marked with a
# dash whose later lines hang under its text.
PARAGRAPHS = {
    "four-lines": [(72, line) for line in BODY],
    "one-line": [(72, "The records of every patient were matched against the national registry.")],
    "hanging-item": [(72, "- Size: the records of every patient were matched against the national"),
                     (82, "registry of admissions, so that every patient appears once.")],
}


def section_end_page(path, layout, paragraph="four-lines"):
    """A bold heading at 700 over a paragraph at 10 pt (PARAGRAPHS, lines 12
    pt apart), then nothing but empty page, or a page number at the foot;
    for "after-full-page" on the second page, after a page of text from 740
    down to 100. Returns the page the section is on."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Times-Roman", 10)
    if layout == "after-full-page":
        for k, y in enumerate(range(740, 99, -12)):
            c.drawString(72, y, BODY[k % len(BODY)])
        c.showPage()
    c.setFont("Times-Bold", 12)
    c.drawString(72, 700, "2 Matching the Records")
    c.setFont("Times-Roman", 10)
    y = 680
    for x, line in PARAGRAPHS[paragraph]:
        c.drawString(x, y, line)
        y -= 12
    if layout == "page-number":
        c.drawString(303, 60, "3")
    c.showPage()
    c.save()
    return 1 if layout == "after-full-page" else 0


# Where the text area of the section's page ends: a bottom margin as deep as
# the top one over the heading, or where the text of the page before ends.
LAYOUTS = [pytest.param("nothing-below", 792 - 710, id="nothing-below"),
           pytest.param("page-number", 792 - 710, id="page-number"),
           pytest.param("after-full-page", 100, id="after-full-page")]


def assert_set_at_size_under_heading(output, page, foot):
    """The translation under the heading is at 0.8 of the source's size or
    more, its lines clear of each other, under the heading and above the
    end of the page's text area (`foot`)."""
    from pdfminer.high_level import extract_pages
    from pdfminer.layout import LTChar, LTContainer

    def walk(item):
        if isinstance(item, LTChar):
            yield item
        elif isinstance(item, LTContainer):
            for child in item:
                yield from walk(child)

    chars = list(walk(list(extract_pages(str(output)))[page]))
    body = [c for c in chars if is_ideograph(c.get_text()) and c.y1 < 695]
    assert body
    small = sorted({round(c.size, 2) for c in body if c.size < 0.8 * 10})
    assert not small, small
    lines = sorted({round(c.y0, 1) for c in body}, reverse=True)
    size = max(c.size for c in body)
    assert all(a - b >= size for a, b in zip(lines, lines[1:])), lines
    assert lines[0] + size <= 700, lines
    assert lines[-1] >= foot - 2, lines


@pytest.mark.parametrize("layout,foot", LAYOUTS)
@pytest.mark.parametrize("scale", [2, 3])
def test_a_paragraph_runs_on_into_the_empty_page_below_rather_than_shrink(tmp_path, llm_env, scale, layout, foot):
    # Answers of about one ideograph per `scale` characters take more room
    # than the source's lines at its size. The page is empty under the
    # paragraph: its translation runs on there rather than shrink.
    source = tmp_path / "section.pdf"
    page = section_end_page(source, layout)
    llm_env.command({"answer_scale": scale})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    assert_set_at_size_under_heading(output, page, foot)


@pytest.mark.parametrize("layout,foot", LAYOUTS)
@pytest.mark.parametrize("paragraph", ["one-line", "hanging-item"])
def test_a_single_line_or_hanging_item_runs_on_into_the_empty_page_below(tmp_path, llm_env, paragraph, layout,
                                                                         foot):
    # Neither a paragraph of one line nor a dashed item whose second line
    # hangs under its text takes its translation (about 1.3 times as wide
    # at its size as the source's lines) at 0.8 of its size in its own
    # lines. Nothing stands under it: it runs on there, as a paragraph of
    # several lines does.
    source = tmp_path / "section.pdf"
    page = section_end_page(source, layout, paragraph)
    llm_env.command({"answers": {"national registry.": "病人记录" * 10 + "。",
                                 "appears once.": "病人记录" * 21 + "。"}})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    assert_set_at_size_under_heading(output, page, foot)


def continued_paragraph_page(path):
    """Two columns: a heading at 720 and a paragraph of 30 lines at 10 pt
    (12 apart) filling the left column down to 352, going on for three lines
    at the head of the right column (720 to 696), the page empty under
    them."""
    from reportlab.pdfgen import canvas

    words = " ".join(BODY).split()
    lines, line, k = [], "", 0
    while len(lines) < 33:
        word = words[k % len(words)]
        k += 1
        if len(line) + len(word) + 1 > 40:
            lines.append(line)
            line = word
        else:
            line = f"{line} {word}".strip()
    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Times-Bold", 12)
    c.drawString(72, 720, "2 Matching the Records")
    c.setFont("Times-Roman", 10)
    for i, text in enumerate(lines[:30]):
        c.drawString(72, 700 - 12 * i, text)
    for i, text in enumerate(lines[30:]):
        c.drawString(322, 720 - 12 * i, text + ("." if i == 2 else ""))
    c.showPage()
    c.save()


def test_a_continued_paragraph_runs_on_under_its_last_part_rather_than_shrink(tmp_path, llm_env):
    # At about one ideograph per two characters the translation does not
    # fit the source's lines at 0.8 of the source's size: its part in the
    # right column runs on under its three lines instead, at the source's
    # pitch, clear of each other.
    source = tmp_path / "columns.pdf"
    continued_paragraph_page(source)
    llm_env.command({"answer_scale": 2})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    body = [c for c in pdf_chars(output) if is_ideograph(c.get_text()) and c.y1 < 715]
    small = sorted({round(c.size, 2) for c in body if c.size < 0.8 * 10})
    assert not small, small
    right = sorted({round(c.y0, 1) for c in body if c.x0 > 300}, reverse=True)
    assert len(right) > 3, right
    assert all(a - b >= 11.5 for a, b in zip(right, right[1:])), right



# (size, baselines, lines) of the notes under the body of legible_notes_page,
# each at 0.75 of the body's 10 pt: one of a line, one of two short lines
# with the page empty under it.
NOTES = [
    (7.5, [170], ["3 The registry was matched by name, birth date and place of birth."]),
    (7.5, [150, 141], ["4 Records without a birth date were", "matched by name and place alone."]),
]
# A cell between two rules 42 points apart, its label at 7 pt: too narrow
# for its translation at 7 pt.
CELL = (7, 330, 372, [(333, 600, "Permanently"), (333, 592, "disabled")])


def legible_notes_page(path):
    """A body paragraph at 10 pt, a row of 7 pt cells, and under a footnote
    rule the notes at 7.5 pt, the page empty below them."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Times-Roman", 10)
    y = 720
    for line in BODY + BODY:
        c.drawString(72, y, line)
        y -= 12
    size, left, right, lines = CELL
    c.line(left, 612, left, 586)
    c.line(right, 612, right, 586)
    c.line(72, 612, 540, 612)
    c.line(72, 586, 540, 586)
    c.setFont("Helvetica", size)
    c.drawString(76, 600, "Dependent status")
    for x, baseline, text in lines:
        c.drawString(x, baseline, text)
    c.drawString(378, 600, "Yes")
    c.line(72, 184, 200, 184)
    c.setFont("Times-Roman", 7.5)
    for _, baselines, note in NOTES:
        for baseline, line in zip(baselines, note):
            c.drawString(72, baseline, line)
    c.showPage()
    c.save()


def test_notes_under_the_body_are_set_no_smaller_than_a_legible_size(tmp_path, llm_env):
    # Notes at 0.75 of a 10 pt body are not taken under 0.7 of the body by
    # the scale that sets Chinese a little smaller than the source: the
    # notes are set at 7 pt, the first running on into the room under it
    # rather than shrink. A label in a cell too narrow for it at that size
    # still shrinks, and stays between the cell's rules.
    source = tmp_path / "notes.pdf"
    legible_notes_page(source)
    llm_env.command({"answer_scale": 2})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    ideographs = [c for c in pdf_chars(output) if is_ideograph(c.get_text())]
    notes = [c for c in ideographs if c.y1 < 184]
    for (size, baselines, note), top in zip(NOTES, [184, 160]):
        placed = [c for c in notes if c.y1 <= top and c.y0 > baselines[-1] - 40 and c.y0 < baselines[0] + size]
        assert placed, note
        small = sorted({round(c.size, 2) for c in placed if c.size < 0.7 * 10 - 0.01})
        assert not small, (note, small)
        assert max(c.size for c in placed) <= size + 0.05, note
    # The row's label, its translation wider than its source at 7 pt, takes
    # the free room beside it up to the cell rather than shrink.
    label = [c for c in ideographs if 586 < c.y0 < 612 and c.x1 < CELL[1]]
    assert label
    assert min(c.size for c in label) >= 0.7 * 10 - 0.01, sorted({round(c.size, 2) for c in label})
    assert max(c.x1 for c in label) <= CELL[1], max(c.x1 for c in label)
    # The notes' lines stand clear of each other.
    rows = sorted({round(c.y0, 1) for c in notes}, reverse=True)
    assert all(a - b >= 0.7 * 10 for a, b in zip(rows, rows[1:])), rows
    size, left, right, _ = CELL
    cell = [c for c in ideographs if 586 < c.y0 < 612 and left - 5 < c.x0 < right]
    assert cell
    assert all(left <= c.x0 and c.x1 <= right + 0.5 for c in cell), [(c.get_text(), c.x0, c.x1) for c in cell]
