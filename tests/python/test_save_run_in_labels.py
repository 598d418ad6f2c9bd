"""Bold labels that run into their paragraph on its first line (a structured
abstract's "Background", a paragraph heading set off by a quad, "Extraction.")
after save: the label keeps its own translation in bold, and the paragraph's
text follows the translated label a word space on, not where the longer
English label ended. Hand-made reportlab pages, saved against the stand-in
service."""

import logging

import pytest
import zentavolurmix as z

from pdf_fixtures import cjk_fonts_present

logging.disable(logging.CRITICAL)

ANSWERS = [pytest.param({"answer_words": 1.6}, id="translation-length"),
           pytest.param({"word_for_word": True}, id="word-for-word")]

SIZE = 10
# Each paragraph: its bold label, the room between label and text (a word
# space or a quad), and its lines of plain text, the first beside the label.
PARAGRAPHS = [
    ("Background", 2.5, ["Recent guidelines on iron deficiency anaemia have confirmed the",
                         "role of the infection, but the relationship still remains open and",
                         "the studies so far disagree on how large the effect of it is."]),
    ("Methods", 2.5, ["Starting in May 2009, searches of the following databases were",
                      "undertaken by two of us, each on their own and with the same terms,",
                      "and the lists they found were then merged into one list of papers."]),
    ("Extracting structured data", 10, ["We use the parser to extract titles and authors",
                                        "from each file, and then the second tool to process the whole of it,",
                                        "keeping the sections, the references and the links between them."]),
    ("Extraction.", 2.5, ["The parser reads each file and writes out its sections and",
                          "its references, which the next step then links to the papers",
                          "that they name in the rest of the corpus, where it finds them."]),
    # A label as wide as "Background" (with its room): its text starts
    # where that one's does, and neither marks a column's left edge.
    ("Conclusions", 3.61, ["Eradication therapy combined with iron is more effective than",
                           "iron alone for the treatment of the anaemia in adults, and the",
                           "effect on children is smaller but still clear in most studies."]),
    # A part whose whole text is one short sentence.
    ("Competing interests", 2.5, ["None."]),
]


def labels_page(path):
    """The paragraphs above, one under the other in one column at 72."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    y = 720
    for label, gap, lines in PARAGRAPHS:
        c.setFont("Times-Bold", SIZE)
        c.drawString(72, y, label)
        body_x = 72 + c.stringWidth(label, "Times-Bold", SIZE) + gap
        c.setFont("Times-Roman", SIZE)
        for i, line in enumerate(lines):
            c.drawString(body_x if i == 0 else 72, y, line)
            y -= 12
        y -= 12
    c.showPage()
    c.save()


def line_chars(path):
    """Per baseline (from the bottom, rounded), the visible characters of the
    saved page left to right, each as (x0, x1, character, bold)."""
    import pymupdf

    lines = {}
    page = pymupdf.open(str(path))[0]
    for block in page.get_text("rawdict")["blocks"]:
        for line in block.get("lines", []):
            for span in line["spans"]:
                for ch in span["chars"]:
                    if ch["c"].strip():
                        baseline = round(792 - ch["origin"][1])
                        lines.setdefault(baseline, []).append(
                            (ch["bbox"][0], ch["bbox"][2], ch["c"], bool(span["flags"] & 16)))
    return {y: sorted(chars) for y, chars in lines.items()}


@pytest.mark.parametrize("answer", ANSWERS)
def test_a_run_in_label_stays_bold_and_its_text_follows_it(tmp_path, llm_env, answer):
    source = tmp_path / "labels.pdf"
    labels_page(source)
    llm_env.command(answer)
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    lines = line_chars(output)
    # The lines that open with bold text: one per label, each at 72.
    opened = {y: chars for y, chars in lines.items() if chars and chars[0][3]}
    assert len(opened) == len(PARAGRAPHS), {y: "".join(c[2] for c in chars) for y, chars in lines.items()}
    for y, chars in sorted(opened.items(), reverse=True):
        shown = [(c[2], round(c[0], 1), c[3]) for c in chars]
        assert abs(chars[0][0] - 72) < 1, shown
        # The label in bold, then the paragraph's text in the regular weight
        # on the same line: the label was not translated into the sentence.
        label = [c for c in chars if c[3]]
        text = [c for c in chars if not c[3]]
        assert label and text, shown
        assert max(c[1] for c in label) < min(c[0] for c in text), shown
        # One word space between them (the source's quad shrinks to it),
        # never the room the English label took.
        gap = min(c[0] for c in text) - max(c[1] for c in label)
        assert gap < 0.6 * SIZE, (gap, shown)


# A bulleted list of bold labels, the last item's paragraph running on over
# the page break: the label stands at the foot of page 1, most of its text on
# page 2.
BULLET_ITEMS = [
    ("Domain:", ["Earlier work reports a corpus of papers in which most of the",
                 "text comes from medicine and the rest from computer science,",
                 "while ours is more balanced across many fields of study."]),
    ("Size:", ["The resulting corpus holds many millions of words of text",
               "drawn from many fields of study and many years of work."]),
]


def bullet_labels_over_page_break(path):
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    y = 200
    label_x = 81
    for k, (label, lines) in enumerate(BULLET_ITEMS):
        c.setFont("Times-Roman", SIZE)
        c.drawString(72, y, "\u2022")
        c.setFont("Times-Bold", SIZE)
        c.drawString(label_x, y, label)
        body_x = label_x + c.stringWidth(label, "Times-Bold", SIZE) + 3.5
        c.setFont("Times-Roman", SIZE)
        for i, line in enumerate(lines):
            c.drawString(body_x if i == 0 else label_x, y, line)
            y -= 12
            if k == len(BULLET_ITEMS) - 1 and i == 0:
                c.showPage()
                c.setFont("Times-Roman", SIZE)
                y = 720
        y -= 4
    c.showPage()
    c.save()


def test_a_label_whose_paragraph_runs_over_a_page_break_keeps_its_size(tmp_path, llm_env):
    import pymupdf

    source = tmp_path / "labels.pdf"
    bullet_labels_over_page_break(source)
    llm_env.command({"answer_words": 1.6})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    # The translated characters on the last item's first line (baseline 172)
    # as (x0, x1, size), left to right: the label's, then the paragraph's.
    chars = []
    for block in pymupdf.open(str(output))[0].get_text("rawdict")["blocks"]:
        for line in block.get("lines", []):
            for span in line["spans"]:
                for ch in span["chars"]:
                    if ch["c"] > "\u2e80" and abs(792 - ch["origin"][1] - 172) < 1:
                        chars.append((ch["bbox"][0], ch["bbox"][2], span["size"]))
    chars.sort()
    assert len(chars) > 6, chars
    # Set apart from its paragraph, the label was squeezed into the width
    # of the English "Size:", at 0.7 of the text's size.
    sizes = {round(c[2], 1) for c in chars}
    assert len(sizes) == 1, chars
    # And the paragraph follows it a word space on, not where the English
    # label ended with room to spare.
    gaps = [b[0] - a[1] for a, b in zip(chars, chars[1:])]
    assert max(gaps) < 0.6 * SIZE, chars


# Bulleted items whose label is set in italic and closed by a colon in the
# text face, the item's text running on after it and wrapping back under the
# label (a paper's list of design points). Each row: how the items stand.
# "left": near the column's left edge. "ends-on-an-edge": the first label ends
# where two lines higher up the page end (a table's rows set flush right),
# so that a label alone on its line would pass for a flush-right line.
ITALIC_ITEMS = [
    ("extremely low conversion cost", ["We just need to copy the address of the multi-dimensional",
                                       "array, which can save a lot of time especially when the data",
                                       "size is extremely huge as projected for exascale execution."]),
    ("good locality preservation", ["It is worth noting that the data compression could be done",
                                    "by a large number of ranks in parallel, hence the whole data",
                                    "set is split into a large number of small tiles to compress,",
                                    "such that the locality of the data can be preserved well."]),
]
MARK_GAP = 9  # from the bullet's origin to the label's


def italic_items_page(path, layout):
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    first_label = ITALIC_ITEMS[0][0]
    label_width = c.stringWidth(first_label, "Times-Italic", SIZE) + c.stringWidth(":", "Times-Roman", SIZE)
    mark_x = 72
    if layout == "ends-on-an-edge":
        mark_x = 200
        edge = mark_x + MARK_GAP + label_width
        c.setFont("Times-Roman", SIZE)
        c.drawRightString(edge, 720, "Delta-function heat conduction problem examining the effects of")
        c.drawRightString(edge, 708, "Community sea-ice simulation based on Community Earth System")
    # The paragraph that introduces the list starts at the column's edge,
    # left of the bullets.
    c.setFont("Times-Roman", SIZE)
    c.drawString(mark_x - 10, 684, "For the data layout we adopt a plain linear order of the points, which has")
    c.drawString(mark_x - 10, 672, "two advantages that the rest of this section relies on, as follows:")
    y = 656
    for label, lines in ITALIC_ITEMS:
        c.setFont("Times-Roman", SIZE)
        c.drawString(mark_x, y, "\u2022")
        c.setFont("Times-Italic", SIZE)
        c.drawString(mark_x + MARK_GAP, y, label)
        x = mark_x + MARK_GAP + c.stringWidth(label, "Times-Italic", SIZE)
        c.setFont("Times-Roman", SIZE)
        c.drawString(x, y, ":")
        body_x = x + c.stringWidth(":", "Times-Roman", SIZE) + 3
        for i, line in enumerate(lines):
            c.drawString(body_x if i == 0 else mark_x + MARK_GAP, y, line)
            y -= 12
        y -= 4
    c.showPage()
    c.save()
    return mark_x


@pytest.mark.parametrize("layout", ["left", "ends-on-an-edge"])
@pytest.mark.parametrize("answer", ANSWERS)
def test_italic_labelled_items_keep_their_mark_label_and_text_together(tmp_path, llm_env, answer, layout):
    source = tmp_path / "items.pdf"
    mark_x = italic_items_page(source, layout)
    llm_env.command(answer)
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    lines = line_chars(output)
    shown = {y: "".join(c[2] for c in chars) for y, chars in sorted(lines.items(), reverse=True)}
    # One line a bullet opens for each item, the bullet where the source
    # drew it: not moved onto the label it marks.
    marked = sorted((y for y, chars in lines.items() if chars[0][2] == "\u2022"), reverse=True)
    assert len(marked) == len(ITALIC_ITEMS), shown
    for y in marked:
        chars = lines[y]
        assert abs(chars[0][0] - mark_x) < 0.5 * SIZE and chars[0][1] <= mark_x + MARK_GAP, (y, chars[0], shown)
        assert all(c[0] >= chars[0][1] - 0.1 for c in chars[1:]), (y, shown)
        # The translated label, then its item's text a word space on: not
        # the label alone with the English label's room after it, nor the
        # text where the English text started.
        text = [c for c in chars[1:] if c[2] > "\u2e80"]
        assert len(text) > 8, (y, shown)
        gaps = [b[0] - a[1] for a, b in zip(text, text[1:])]
        assert max(gaps) < 0.6 * SIZE, (y, shown)
    # Each item's text stays in its item's room: the lines between two
    # bullets hang under the label, none starts further right (the next
    # item's first line set where its English started).
    item_lines = [y for y in lines if marked[-1] - 5 * 12 < y < marked[0] and y not in marked]
    # Answers of translation length wrap; word-for-word ones fit each item
    # on its first line.
    assert item_lines or "word_for_word" in answer, shown
    for y in item_lines:
        assert abs(lines[y][0][0] - (mark_x + MARK_GAP)) < 1, (y, shown)
