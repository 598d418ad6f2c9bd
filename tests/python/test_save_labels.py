"""The labels that open list items and headings (numbers, letters, bullets)
drawn once and as in the source after save. Hand-made reportlab pages, saved
against the stand-in service answering as a real translation does (Chinese
of a translation's length, numbers kept) and word for word (numbers and
their punctuation kept where they stood)."""

import logging
import re

import pytest
import zentavolurmix as z

from pdf_fixtures import build_pdf, cjk_fonts_present, pdf_chars, stream

logging.disable(logging.CRITICAL)

ANSWERS = [pytest.param({"answer_words": 1.6}, id="translation-length"),
           pytest.param({"word_for_word": True}, id="word-for-word")]
# Filler longer than the title it stands for.
LONG_ANSWER = pytest.param({"answer_scale": 2}, id="long")


def digit_strings(path):
    """The digit strings drawn on the page, each as (text, x, baseline),
    read from the characters in drawing order."""
    found = []
    current = None
    for c in pdf_chars(path):
        if c.get_text().isdigit():
            if current and abs(c.y0 - current[2]) < 1 and c.x0 - current[3] < 1:
                current[0] += c.get_text()
                current[3] = c.x1
                continue
            current = [c.get_text(), round(c.x0), c.y0, c.x1]
            found.append(current)
        else:
            current = None
    return sorted((s, x) for s, x, _, _ in found)


def list_page(path):
    """Items numbered 3), 4) and (5) hanging under their text, and a numbered
    heading over two lines whose number stands a quad apart, as LaTeX sets
    them."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Times-Roman", 10)
    y = 720
    for line in ["The pipeline runs over every cluster of papers in four steps, of which",
                 "the last two are these:"]:
        c.drawString(72, y, line)
        y -= 12
    y -= 4
    for label, lines in [("3)", ["Filter paper clusters with insufficient meta-", "data or content, and"]),
                         ("4)", ["Resolve bibliography links between paper", "clusters in the corpus."]),
                         ("(5)", ["Keep the papers whose full text parsed and", "drop the others from it."])]:
        c.drawString(76, y, label)
        for line in lines:
            c.drawString(90, y, line)
            y -= 12
    y -= 20
    c.setFont("Times-Bold", 12)
    c.drawString(72, y, "7")
    for line in ["Generation confidence and generation", "quality"]:
        c.drawString(90, y, line)
        y -= 14
    c.setFont("Times-Roman", 10)
    y -= 6
    for line in ["We measure how often the generated text is right against how sure the",
                 "model was of it, over every sentence of the held-out part of the corpus."]:
        c.drawString(72, y, line)
        y -= 12
    c.showPage()
    c.save()


@pytest.mark.parametrize("answer", ANSWERS)
def test_a_list_or_heading_number_is_drawn_once(tmp_path, llm_env, answer):
    source = tmp_path / "list.pdf"
    list_page(source)
    llm_env.command(answer)
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    found = digit_strings(output)
    # Each once, where the source drew it, not at the start of the translated
    # text; the item in parentheses keeps them.
    assert found == [("3", 76), ("4", 76), ("5", 79), ("7", 72)], found
    brackets = "".join(sorted(c.get_text() for c in pdf_chars(output) if c.get_text() in "()"))
    assert brackets == "()))", brackets  # 3), 4) and (5)


def appendix_page(path):
    """Appendix headings whose letters stand a quad before their titles, each
    over a paragraph."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    y = 720
    for letter, title in [("A", "Background and Terminology"), ("B", "PDF filters")]:
        c.setFont("Times-Bold", 12)
        c.drawString(72, y, letter)
        c.drawString(72 + c.stringWidth(letter, "Times-Bold", 12) + 12, y, title)
        y -= 18
        c.setFont("Times-Roman", 10)
        for line in ["Before the parser runs, we filter out the files which cannot be read",
                     "or which are most likely no papers at all, such as long theses."]:
            c.drawString(72, y, line)
            y -= 12
        y -= 16
    c.showPage()
    c.save()


@pytest.mark.parametrize("answer", ANSWERS + [LONG_ANSWER])
def test_an_appendix_letter_stays_before_its_heading(tmp_path, llm_env, answer):
    source = tmp_path / "appendix.pdf"
    appendix_page(source)
    llm_env.command(answer)
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    chars = pdf_chars(output)
    letters = sorted((c.get_text(), round(c.x0), round(c.y0)) for c in chars if c.get_text() in "AB")
    assert [(t, x) for t, x, _ in letters] == [("A", 72), ("B", 72)], letters
    # Each on the line of its translated title.
    for _, _, y in letters:
        assert any("\u4e00" <= c.get_text() <= "\u9fff" and abs(round(c.y0) - y) <= 2 for c in chars), letters


def numbered_heading_page(path):
    """Headings whose numbers (a dotted one and a plain one) stand a quad
    before their titles, each over a paragraph."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    y = 720
    for number, title in [("2.1", "Data"), ("3", "Results")]:
        c.setFont("Times-Bold", 12)
        c.drawString(72, y, number)
        c.drawString(72 + c.stringWidth(number, "Times-Bold", 12) + 12, y, title)
        y -= 18
        c.setFont("Times-Roman", 10)
        for line in ["Before the parser runs, we filter out the files which cannot be read",
                     "or which are most likely no papers at all, such as long theses."]:
            c.drawString(72, y, line)
            y -= 12
        y -= 16
    c.showPage()
    c.save()


@pytest.mark.parametrize("answer", ANSWERS + [
    LONG_ANSWER,
    # The title goes out alone: an answer cannot move the number, and one
    # that writes it in front itself gets it once.
    pytest.param({"answers": {"Data": "2.1 \u6570\u636e", "Results": "3\u7ed3\u679c"}}, id="number-echoed"),
    pytest.param({"answers": {"Data": " \u5173\u4e8e\u6570\u636e ",
                              "Results": "\u7ed3\u679c \u6982\u8ff0"}}, id="title-alone")])
def test_a_heading_number_is_drawn_once_where_the_source_has_it(tmp_path, llm_env, answer):
    source = tmp_path / "headings.pdf"
    numbered_heading_page(source)
    llm_env.command(answer)
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    found = digit_strings(output)
    # 2.1 reads as "2" and "1" here (the full stop parts digit strings).
    assert [s for s, _ in found] == ["1", "2", "3"], found
    assert ("2", 72) in found and ("3", 72) in found, found
    chars = pdf_chars(output)
    for baseline in (720, 662):
        line = sorted((c for c in chars if abs(c.y0 - baseline) < 4 and c.get_text().strip()), key=lambda c: c.x0)
        # The title follows its number on the line, in Chinese.
        assert any("\u4e00" <= c.get_text() <= "\u9fff" for c in line), [c.get_text() for c in line]


def footnote_page(path):
    """A paragraph over two notes, each opened by its marker set small and
    raised against the note's first word."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Times-Roman", 10)
    y = 720
    for line in ["We release the corpus with the code that built it, so that anyone can",
                 "build it again from the sources and check every step of the pipeline."]:
        c.drawString(72, y, line)
        y -= 12
    c.line(72, 600, 160, 600)
    y = 588
    for marker, lines in [("\u2217", ["denotes equal contribution to the work"]),
                          ("1", ["Instructions for access to the data and the model are available from",
                                 "the authors on request, together with the scripts that made them."])]:
        c.setFont("Times-Roman", 6)
        c.drawString(76, y + 3.5, marker)
        x = 76 + c.stringWidth(marker, "Times-Roman", 6)
        c.setFont("Times-Roman", 9)
        for k, line in enumerate(lines):
            c.drawString(x if k == 0 else 72, y, line)
            y -= 11
    c.showPage()
    c.save()


@pytest.mark.parametrize("answer", ANSWERS)
def test_a_note_keeps_its_marker_small_and_raised(tmp_path, llm_env, answer):
    source = tmp_path / "notes.pdf"
    footnote_page(source)
    llm_env.command(answer)
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    chars = pdf_chars(output)
    for marker in ["1", "*"]:
        found = [c for c in chars if c.get_text() in (marker, "\u2217" if marker == "*" else marker)]
        assert len(found) == 1, [(c.get_text(), c.fontname) for c in chars if not "\u4e00" <= c.get_text() <= "\u9fff"]
        mark = found[0]
        # Before the note's first ideograph, on its line, smaller and higher.
        after = [c for c in chars if "\u4e00" <= c.get_text() <= "\u9fff" and c.x0 > mark.x0 and
                 abs(c.y0 - mark.y0) < 6]
        assert after, marker
        first = min(after, key=lambda c: c.x0)
        assert mark.size < 0.85 * first.size and mark.y1 > first.y1 - 1, (mark, first)


def run_in_label_page(path):
    """Two paragraphs of one block, each opened by a bold label that a quad
    sets off from its text, with no colon or full stop to end it (LaTeX's
    paragraph heading)."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    y = 720
    for label, lines in [("Selecting papers", ["We remove the files which are less likely to be papers",
                                               "and keep the others for the next steps of the pipeline."]),
                         ("Merging clusters", ["We join the clusters which hold the same paper twice",
                                               "and keep the newest version of each of them."])]:
        c.setFont("Times-Bold", 10)
        c.drawString(72, y, label)
        body_x = 72 + c.stringWidth(label, "Times-Bold", 10) + 10
        c.setFont("Times-Roman", 10)
        for i, line in enumerate(lines):
            c.drawString(body_x if i == 0 else 72, y, line)
            y -= 12
    c.showPage()
    c.save()


def test_a_run_in_label_without_a_mark_keeps_its_own_translation(tmp_path, llm_env):
    source = tmp_path / "run_in.pdf"
    run_in_label_page(source)
    labels = {"Selecting papers": "\u9009\u62e9\u8bba\u6587", "Merging clusters": "\u5408\u5e76\u805a\u7c7b"}
    llm_env.command({"answers": labels})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    chars = pdf_chars(output)
    lines = {}
    for c in chars:
        if c.get_text().strip():
            lines.setdefault(round(c.y0), []).append(c)
    texts = {y: "".join(c.get_text() for c in sorted(line, key=lambda c: c.x0)) for y, line in lines.items()}
    found = []
    for answer in labels.values():
        # Each label's own answer opens its paragraph's first line, where the
        # label stood (at the column's left edge; the second paragraph may
        # move up into the room a shorter first one leaves), and the
        # paragraph's text follows it on that line.
        opened = [y for y, text in texts.items() if text.startswith(answer)]
        assert len(opened) == 1, texts
        y = opened[0]
        assert round(min(c.x0 for c in lines[y])) == 72, texts[y]
        assert len(texts[y]) > len(answer), texts[y]
        found.append(y)
    assert found[0] > found[1], found


ITEMS = [("Domain:", ["Beltagy et al. (2019)", " report a pretraining corpus consisting of 82% biomedi-"],
          ["cal and 18% computer science papers. Our corpus consists of a more",
           "balanced distribution of papers across diverse disciplines."]),
         ("Preprocessing:", ["", "S2ORC identifies figure captions, table text and captions,"],
          ["headers, footers, and footnotes. We exclude these from the corpus."])]


def labelled_items_page(path, mark_font="Times-Roman"):
    """Bulleted items opened by bold labels with colons, the first item's text
    opening with a citation in a link's colour (as the ACL anthology sets
    it), and a paragraph opened by a bold run-in label without a mark. The
    marks are set in `mark_font`."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    y = 720
    for label, (link, rest), lines in ITEMS:
        c.setFont(mark_font, 10)
        c.drawString(72, y, "\u2022")
        c.setFont("Times-Bold", 10)
        c.drawString(80, y, label)
        x = 80 + c.stringWidth(label, "Times-Bold", 10) + 4
        c.setFont("Times-Roman", 10)
        if link:
            c.setFillColorRGB(0, 0, 0.55)
            c.drawString(x, y, link)
            x += c.stringWidth(link, "Times-Roman", 10)
            c.setFillColorRGB(0, 0, 0)
        c.drawString(x, y, rest)
        for line in lines:
            y -= 12
            c.drawString(80, y, line)
        y -= 16
    c.setFont("Times-Bold", 10)
    c.drawString(72, y, "Selecting PDFs")
    c.setFont("Times-Roman", 10)
    c.drawString(72 + c.stringWidth("Selecting PDFs", "Times-Bold", 10) + 10, y,
                 "We remove the files which are less likely to be papers")
    c.drawString(72, y - 12, "and keep the others for the next steps of the pipeline.")
    c.showPage()
    c.save()


def answer_items(server, answer):
    """The stand-in answers as `answer` says and keeps every number, as a
    translator does: the second item names "S2ORC", and an item whose answer
    lost its digit would keep its English."""
    server.command(answer)
    server.command({"keep_numbers": True})


def output_chars(path):
    """(x, baseline from the bottom, character, bold, colour) of each visible
    character on the saved page, as pymupdf reads them."""
    import pymupdf

    page = pymupdf.open(str(path))[0]
    return [(ch["origin"][0], 792 - ch["origin"][1], ch["c"], bool(span["flags"] & 16), span["color"])
            for block in page.get_text("rawdict")["blocks"] for line in block.get("lines", [])
            for span in line["spans"] for ch in span["chars"] if ch["c"].strip()]


def is_cjk(ch):
    return "\u4e00" <= ch <= "\u9fff"


# The mark is drawn in the weight of its own source glyph, whatever the
# weight of the label it opens. A mark from a math symbol font (LaTeX's
# bullet) is the item's mark too, not a formula that keeps a short label
# ("Domain:") in English.
MARK_FONTS = [pytest.param("Times-Roman", False, id="regular-mark"),
              pytest.param("Times-Bold", True, id="bold-mark"),
              pytest.param("Symbol", False, id="math-font-mark")]


@pytest.mark.parametrize("answer", ANSWERS)
@pytest.mark.parametrize("mark_font, mark_bold", MARK_FONTS)
def test_an_item_label_is_drawn_in_its_weight_before_its_text(tmp_path, llm_env, answer, mark_font, mark_bold):
    source = tmp_path / "items.pdf"
    labelled_items_page(source, mark_font)
    answer_items(llm_env, answer)
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    chars = output_chars(output)
    # Each item's line, found by its mark (a shorter translation of the
    # first item lets the second move up).
    marks = [c for c in chars if c[2] == "\u2022"]
    assert len(marks) == 2, marks
    for mark in marks:
        line = sorted((c for c in chars if abs(c[1] - mark[1]) < 3), key=lambda c: c[0])
        # The mark first, near where the source drew it; then the label's
        # translation, bold, where the label stood; then the item's text,
        # regular and in the colour of its text (black), not in the colour
        # of the link that opens it.
        assert line[0] == mark and abs(mark[0] - 72) < 4, line
        assert mark[3] == mark_bold, line
        label = [c for c in line[1:] if c[3]]
        assert label and is_cjk(label[0][2]) and round(label[0][0]) == 80, line
        body = [c for c in line[1:] if not c[3]]
        assert any(is_cjk(c[2]) for c in body) and all(c[4] == 0 for c in body), line
        assert min(c[0] for c in body) > max(c[0] for c in label), line
    # The continuation lines stay regular and black, and hang under the
    # label as in the source.
    # (The word-for-word answer of the first item fits on its first line.)
    below = [c for c in chars if marks[1][1] + 3 < c[1] < marks[0][1] - 3]
    assert below or "word_for_word" in answer, chars
    assert not any(c[3] for c in below) and all(c[4] == 0 for c in below), below
    assert all(round(c[0]) >= 80 for c in below) and (not below or round(min(c[0] for c in below)) == 80), below


def test_a_run_in_label_of_acronyms_is_translated(tmp_path, llm_env):
    source = tmp_path / "items.pdf"
    labelled_items_page(source)
    llm_env.command({"answer_words": 1.6})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    text = "".join(c.get_text() for c in pdf_chars(output))
    # "PDFs" is an acronym's plural, no name to keep in Latin letters.
    assert "Selecting" not in text and "PDFs" not in text, text


def textless_mark_page(path):
    """Items whose marks a Type 3 font draws with no character behind them
    (as an Arbortext journal's symbol font does), each item's lines hanging
    12 pt right of its mark, under a plain paragraph line."""
    lines = ["BT /F1 10 Tf 72 720 Td (The qualitative interviews sought to address the objectives by identifying:) Tj ET"]
    y = 704
    for item in [["awareness and practice of a culture of quality", "improvement in the Medical Department"],
                 ["stakeholder views, perception and expectations of", "quality of care"]]:
        lines.append(f"BT /M1 9 Tf 80 {y} Td <01> Tj ET")
        for text in item:
            lines.append(f"BT /F1 10 Tf 92 {y} Td ({text}) Tj ET")
            y -= 12
    disc = (b"500 0 100 100 400 400 d1 100 250 m 100 333 167 400 250 400 c 333 400 400 333 400 250 c "
            b"400 167 333 100 250 100 c 167 100 100 167 100 250 c f")
    path.write_bytes(build_pdf([
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
        " /Resources << /Font << /F1 5 0 R /M1 6 0 R >> >> >>",
        stream("", "\n".join(lines).encode()),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>",
        "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 500 500] /FontMatrix [0.001 0 0 0.001 0 0]"
        " /CharProcs << /g1 7 0 R >> /Encoding << /Type /Encoding /Differences [1 /g1] >>"
        " /FirstChar 1 /LastChar 1 /Widths [500] /Resources << >> >>",
        stream("", disc)]))


@pytest.mark.parametrize("answer", ANSWERS)
def test_an_item_after_a_textless_mark_starts_at_its_source_gap(tmp_path, llm_env, answer):
    source = tmp_path / "marks.pdf"
    textless_mark_page(source)
    llm_env.command(answer)
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    chars = pdf_chars(output)
    # The marks stay at their x; an item whose answer leaves room above it
    # goes up with its mark, so each item is found by its mark.
    marks = sorted((c.y0 for c in chars if c.get_text() not in ("", " ") and round(c.x0) == 80), reverse=True)
    assert len(marks) == 2, [(c.get_text(), round(c.x0), round(c.y0)) for c in chars]
    starts = []
    lines = []
    for mark in marks:
        # The item's first line starts where its text did, not a paragraph
        # indent further right, and stands on its mark's line.
        line = sorted((c for c in chars if abs(c.y0 - mark) < 4 and c.get_text().strip()), key=lambda c: c.x0)
        assert line and round(line[0].x0) == 80, [(c.get_text(), c.x0) for c in line]
        text = [c for c in line[1:] if "\u4e00" <= c.get_text() <= "\u9fff" or c.get_text().isalpha()]
        assert text, (mark, [(c.get_text(), round(c.x0), round(c.y0)) for c in chars])
        starts.append(round(text[0].x0))
        lines.append(text[0].y0)
    assert starts == [92, 92], starts
    # The second item stands one source line (12) under the first item's
    # last line, however short its answer: not up on its lines, away from
    # its mark, nor left where its source stood under a hole.
    first_item = [c.y0 for c in chars if round(c.x0) >= 92 and marks[1] + 4 < c.y0 < marks[0] + 4]
    assert first_item and abs(min(first_item) - 12 - lines[1]) < 1, (first_item, lines)


@pytest.mark.parametrize("answer", ANSWERS)
def test_a_run_in_label_and_its_paragraph_move_together(tmp_path, llm_env, answer):
    source = tmp_path / "items.pdf"
    labelled_items_page(source)
    answer_items(llm_env, answer)
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    chars = output_chars(output)
    # The items above translate shorter and free room; "Selecting PDFs"
    # and the paragraph it opens stand under the second item's mark.
    last_mark = min(c[1] for c in chars if c[2] == "\u2022")
    label = [c for c in chars if c[3] and c[1] < last_mark - 3]
    assert label and round(min(c[0] for c in label)) == 72, chars
    label_y = label[0][1]
    assert all(abs(c[1] - label_y) < 1 for c in label), label
    # The second item's own lines hang at its text's edge (80) however far
    # its answer runs; the paragraph's start at 72 or after its label.
    starts = {}
    for c in chars:
        starts[c[1]] = min(starts.get(c[1], c[0]), c[0])
    body = [c for c in chars if not c[3] and c[1] < last_mark - 3 and round(starts[c[1]]) != 80]
    # The paragraph's first line goes on after its label, on its line, and
    # no line of it stands above it.
    assert body and max(c[1] for c in body) < label_y + 1, (label_y, sorted({round(c[1]) for c in body}))
    first = [c for c in body if abs(c[1] - label_y) < 1]
    assert first and min(c[0] for c in first) > max(c[0] for c in label), (label, first)


@pytest.mark.parametrize("answer", [LONG_ANSWER, pytest.param({"answer_words": 1.6}, id="translation-length")])
def test_a_numbered_heading_title_is_not_set_below_its_floor(tmp_path, llm_env, answer):
    source = tmp_path / "headings.pdf"
    numbered_heading_page(source)
    llm_env.command(answer)
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    chars = pdf_chars(output)
    for baseline in (720, 662):
        title = [c for c in chars if abs(c.y0 - baseline) < 4 and "\u4e00" <= c.get_text() <= "\u9fff"]
        assert title, baseline
        # The line right of the title is free and the paragraph under it
        # runs far wider: a title longer than its English goes on there at
        # no less than 0.8 of the heading's 12 pt.
        assert min(c.size for c in title) >= 0.8 * 12 - 0.05, (baseline, sorted({round(c.size, 2) for c in title}))


def bracket_items_page(path):
    """Items opened by labels in brackets that a translator may drop or fold
    into its sentence: "(1)" and "(2)" with their lines flush under the label
    (as map-reduce's list), and bulleted "[D1]" and "[D2]" hanging under their
    text; then two quotations whose attributions ("– P3", "– P5") end their
    last line or stand on a line of their own."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Times-Roman", 10)
    y = 720
    for lines in [["(1) Machines are typically dual-processor x86 processors running",
                   "Linux, with two to four gigabytes of memory per machine."],
                  ["(2) Commodity networking hardware is used, typically either one",
                   "hundred megabits or one gigabit per second at the machine level."]]:
        for line in lines:
            c.drawString(72, y, line)
            y -= 12
        y -= 4
    y -= 8
    for label, lines in [("[D1]", ["Augment citations to unknown papers that are also cited by",
                                   "papers in the reading history of the user."]),
                         ("[D2]", ["Augment citations to known papers to connect the current",
                                   "papers to contexts that are familiar to the reader."])]:
        c.drawString(80, y, "\u2022")
        c.drawString(90, y, label)
        for k, line in enumerate(lines):
            c.drawString(90 + (c.stringWidth(label + " ", "Times-Roman", 10) if k == 0 else 0), y, line)
            y -= 12
        y -= 4
    y -= 8
    for lines in [["\u201cI remember when I first used the system, I looked at the global",
                   "counts quite a lot, and then more of these citations started",
                   "appearing.\u201d \u2013 P3"],
                  ["\u201cYou are tracking which papers I have opened or read, and which",
                   "papers cited which papers, and that gives me a sense of it.\u201d",
                   "\u2013 P5"]]:
        for line in lines:
            c.drawString(90, y, line)
            y -= 12
        y -= 6
    c.showPage()
    c.save()


def chars_by_line(path):
    """The visible characters of the saved page by baseline (rounded), each
    line left to right."""
    lines = {}
    for ch in pdf_chars(path):
        if ch.get_text().strip():
            lines.setdefault(round(ch.y0), []).append(ch)
    return {y: sorted(line, key=lambda ch: ch.x0) for y, line in sorted(lines.items(), reverse=True)}


def line_text(line):
    return "".join(ch.get_text() for ch in line)


@pytest.mark.parametrize("answer", ANSWERS)
def test_bracketed_item_labels_and_attributions_survive(tmp_path, llm_env, answer):
    source = tmp_path / "brackets.pdf"
    bracket_items_page(source)
    llm_env.command(answer)
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    lines = chars_by_line(output)
    texts = {y: line_text(line) for y, line in lines.items()}
    # Each label opens its item's first line, after the bullet at the
    # bullet's word space, or at the left edge of an item without one (a
    # Chinese paragraph's two-em indent allowed), and its item's translation
    # follows it there.
    # (The word-for-word stand-in writes the code D1 as "译文1", in its
    # brackets: the label as its translator wrote it, which stays.)
    for label, x, after_bullet in [(r"\(1\)", 72, False), (r"\(2\)", 72, False),
                                   (r"\[(D|译文)1\]", 90, True), (r"\[(D|译文)2\]", 90, True)]:
        skip = 1 if after_bullet else 0
        opened = [y for y, line in lines.items() if re.match(label, line_text(line[skip:]))]
        assert len(opened) == 1, (label, texts)
        line = lines[opened[0]]
        first = line[1] if after_bullet else line[0]
        indent = 0 if after_bullet else 2 * 10
        assert x - 3 < first.x0 < x + indent + 3, (label, texts[opened[0]], first.x0)
        assert any(is_cjk(ch.get_text()) for ch in line), texts[opened[0]]
        if after_bullet:
            assert line[0].x0 < 85, texts[opened[0]]  # the bullet, where the source drew it
    # Each attribution is drawn once, after its quotation's translated text:
    # on its last line, or on the line right under it.
    cjk_lines = [y for y, text in texts.items() if any(is_cjk(ch) for ch in text)]
    for name in ["P3", "P5"]:
        found = [y for y, text in texts.items() if name in text]
        assert len(found) == 1, (name, texts)
        y = found[0]
        at = texts[y].index(name)
        assert "\u2013" in texts[y][:at], texts[y]
        assert any(is_cjk(ch) for ch in texts[y][:at]) or any(0 < z - y <= 14 for z in cjk_lines), (name, texts)


def coded_heading_page(path):
    """A numbered heading whose title opens with a coded label, over a
    paragraph."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Times-Bold", 12)
    c.drawString(72, 720, "4.3")
    c.drawString(96, 720, "[D1] Discover Relevant Citations")
    c.setFont("Times-Roman", 10)
    y = 700
    for line in ["Our first design goal was to help users more effectively explore the",
                 "citations of a paper during their reviews of the literature."]:
        c.drawString(72, y, line)
        y -= 12
    c.showPage()
    c.save()


@pytest.mark.parametrize("answer", ANSWERS)
def test_a_numbered_heading_keeps_the_label_of_its_title(tmp_path, llm_env, answer):
    source = tmp_path / "heading.pdf"
    coded_heading_page(source)
    llm_env.command(answer)
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    texts = {y: line_text(line) for y, line in chars_by_line(output).items()}
    # The number, then the label (as the word-for-word stand-in writes it),
    # then the translated title, on the heading's line.
    heading = [t for t in texts.values() if re.match(r"4\.3\[(D|译文)1\]", t)]
    assert len(heading) == 1 and any(is_cjk(ch) for ch in heading[0][7:]), texts
