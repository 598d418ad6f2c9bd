"""Each item of a list is a segment of its own and keeps its label in the
saved page; the paragraph after a list is no part of its last item, and
labels inside a running paragraph start nothing. Hand-made reportlab pages
saved against the stand-in service, which answers in Chinese and drops the
labels, as a translator may."""

import json
import logging
import subprocess

import pytest
import zentavolurmix as z

from pdf_fixtures import cjk_fonts_present

logging.disable(logging.CRITICAL)

BODY = 72
# A hanging list: the label at the body's paragraph indent, the item's text
# and its wrapped lines further right.
LABEL = 83
TEXT = 94

BULLETS = [
    (BODY, "can be phrased as follows: different instances of the same relation tend"),
    (BODY, "to appear in similar textual contexts, which we use throughout."),
    (LABEL, "The contributions of the paper are as follows:"),
    (LABEL, "\u2022", TEXT, "The paper introduces the insight that the field of language"),
    (TEXT, "modeling provides unsupervised methods to assess extractions."),
    (LABEL, "\u2022", TEXT, "The paper introduces a novel modeling system that combines both"),
    (TEXT, "kinds of models, and shows that it reduces the error by an average"),
    (TEXT, "of 39% over previous methods, when applied to sparse data."),
    (LABEL, "The remainder of the paper is organized as follows. Section 2"),
    (BODY, "introduces the assessment task, and describes the system in detail."),
]
# The wrapped line above the second item holds commas and is centred on
# it as an affiliation line is on the line above.
NUMBERED = [
    (BODY, "To construct the corpus we overcome several challenges, in addition"),
    (BODY, "to cleaning the full text. The pipeline for creating the corpus is:"),
    (LABEL, "1)", TEXT + 3, "Process PDFs and LaTeX sources to derive metadata, clean full"),
    (TEXT + 3, "text, inline citations and references, and bibliography entries,"),
    (LABEL, "2)", TEXT + 3, "Select the best metadata and full text parses for each paper"),
    (TEXT + 3, "cluster, and write them out,"),
]
ROMAN = [
    (BODY, "As an example, consider the two phrases that appear in the corpus:"),
    (LABEL, "(i)", TEXT, "\u201cPickerington, Ohio\u201d"),
    (LABEL - 3, "(ii)", TEXT, "\u201cChicago, Illinois\u201d"),
    (LABEL, "In these phrases, the textual contexts surrounding the two names are"),
    (BODY, "not identical, so to the traditional approach they offer no evidence."),
]
# Guard: labels that open lines of a running paragraph.
INLINE = [
    (LABEL, "To construct the corpus, we must overcome challenges in paper metadata"),
    (BODY, "aggregation and in the cleaning of the full text of each of the papers,"),
    (BODY, "(i) identifying open access publications among the candidates, and"),
    (BODY, "(ii) clustering papers, in addition to extracting the bibliography."),
]


def draw_page(path, lines):
    """10 pt Times lines 12 pt apart; a line of four fields sets its label
    at the first x and its text at the second."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    c.setFont("Times-Roman", 10)
    y = 700
    for line in lines:
        c.drawString(line[0], y, line[1])
        if len(line) == 4:
            c.drawString(line[2], y, line[3])
        y -= 12
    c.showPage()
    c.save()


def sources(pdf):
    result = json.loads(z.translate(str(pdf), '{"jobs": 1}'))
    return [r["source"] for r in result["translations"]]


@pytest.mark.parametrize("lines, heads", [
    (BULLETS, ["can be phrased", "The contributions", "\u2022 The paper introduces the insight",
               "\u2022 The paper introduces a novel", "The remainder"]),
    (NUMBERED, ["To construct", "1) Process", "2) Select"]),
    (ROMAN, ["As an example", "(i) \u201cPickerington", "(ii) \u201cChicago", "In these phrases"]),
    (INLINE, ["To construct"]),
], ids=["bullets", "numbered", "roman", "inline-labels"])
def test_list_items_are_segments_of_their_own(tmp_path, llm_env, lines, heads):
    pdf = tmp_path / "page.pdf"
    draw_page(pdf, lines)
    found = sources(pdf)
    assert len(found) == len(heads), found
    for source, head in zip(found, heads):
        assert source.startswith(head), (head, found)


@pytest.mark.parametrize("lines, labels", [
    (NUMBERED, ["1)", "2)"]),
    (ROMAN, ["(i)", "(ii)"]),
], ids=["numbered", "roman"])
def test_every_label_is_drawn_in_the_saved_page(tmp_path, llm_env, lines, labels):
    pdf = tmp_path / "page.pdf"
    draw_page(pdf, lines)
    llm_env.command({"answer_words": 1.6})
    output = tmp_path / "out.pdf"
    z.save(str(pdf), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    text = subprocess.run(["pdftotext", "-layout", str(output), "-"], capture_output=True, text=True).stdout
    starts = [line.strip() for line in text.splitlines() if line.strip()]
    for label in labels:
        # The label opens a line of its own item, followed by its Chinese.
        assert any(s.startswith(label + " ") and not s[len(label) + 1:].isascii() for s in starts), (label, text)
