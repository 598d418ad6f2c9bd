"""Gaps inside the lines save places: a justified caption whose line
stretches the space after a full stop well past its word spaces (TeX does,
three times as much), beside the next column's line, stays one paragraph, so its translation runs on across
that space instead of leaving the words after it standing apart at their
source place, several ems from the text before them. A hand-made reportlab
page, saved against the stand-in service."""

import logging
import warnings
from collections import defaultdict

import pytest
import zentavolurmix as z

from pdf_fixtures import cjk_chars, cjk_fonts_present

logging.disable(logging.CRITICAL)

SIZE = 10
# A figure's caption in the left column, beside the right column's
# paragraph on the same baselines; "||" marks the caption's stretched
# sentence space.
CAPTION = [
    "The figure shows the graphical model of the typing",
    "step. Shown is the case in which k = 2.||Corpus",
    "processing results in the proper noun Santa",
    "Clara being concatenated into a single token.",
]
BESIDE = [
    "where the divergence is summed over the arguments",
    "of the extractions that the system found in all",
    "of the corpus, and the arguments are then ranked",
    "in ascending order of the divergence of their own.",
]
COLUMNS = ((72, 298), (313, 540))
SENTENCE_SPACE = 1.69 * SIZE


def justified(c, text, left, right, y):
    """One line, each word drawn on its own, the word spaces stretched to
    fill the column; a "||" space stretched 1.69 em."""
    sentences = [s.split(" ") for s in text.split("||")]
    words = [w for s in sentences for w in s]
    widths = sum(c.stringWidth(w, "Times-Roman", SIZE) for w in words)
    fixed = SENTENCE_SPACE * (len(sentences) - 1)
    space = (right - left - widths - fixed) / (len(words) - len(sentences))
    x = left
    for k, sentence in enumerate(sentences):
        if k:
            x += SENTENCE_SPACE - space
        for word in sentence:
            c.drawString(x, y, word)
            x += c.stringWidth(word, "Times-Roman", SIZE) + space


def stretched_page(path):
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Times-Roman", SIZE)
    for i, (caption, beside) in enumerate(zip(CAPTION, BESIDE)):
        y = 700 - 13.5 * i
        if i == len(CAPTION) - 1:
            c.drawString(COLUMNS[0][0], y, caption)
        else:
            justified(c, caption, *COLUMNS[0], y)
        justified(c, beside, *COLUMNS[1], y)
    c.showPage()
    c.save()


@pytest.mark.parametrize("answer", [pytest.param({"answer_words": 1.6}, id="translation-length"),
                                    pytest.param({"answer_words": 0.6}, id="short-translation")])
def test_a_stretched_sentence_space_opens_no_gap_in_the_translation(tmp_path, llm_env, answer):
    source = tmp_path / "stretched.pdf"
    stretched_page(source)
    llm_env.command(answer)
    output = tmp_path / "out.pdf"
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        z.save(str(source), str(output))
    # The caption, one paragraph now, fits where it stood: none of it is
    # left in English for want of room.
    assert not [str(w.message) for w in caught if "overflow" in str(w.message)]
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    # The caption's column: the gutter to the next column is the page's own.
    lines = defaultdict(list)
    for c in cjk_chars(output):
        if c.get_text().strip() and c.x0 < COLUMNS[0][1]:
            lines[round(c.matrix[5], 1)].append(c)
    assert lines
    for baseline, chars in lines.items():
        chars.sort(key=lambda c: c.x0)
        shown = "".join(c.get_text() for c in chars)
        for a, b in zip(chars, chars[1:]):
            assert b.x0 - a.x1 < 1.5 * b.size, (baseline, round(a.x1, 1), round(b.x0, 1), shown)
