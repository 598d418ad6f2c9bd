"""A raised note mark is part of the word it follows: the translation's lines
never open with one parted from its word. Hand-made reportlab page: one
paragraph whose words (and full stops) carry raised marks at every distance
from each other, so that some mark stands at a line break of the translation
whatever the width of its lines; saved against the stand-in answering word for word
(every word becomes two ideographs, the marks stay)."""

import logging

import pytest
import zentavolurmix as z

from pdf_fixtures import cjk_chars, cjk_fonts_present, marked_paragraph_page

logging.disable(logging.CRITICAL)

WORDS = ("the parser reads each sentence of the corpus and keeps the trees that agree with the treebank so that "
         "later passes see only the structures which the annotators marked as sound for the task").split()


def marked_paragraph(path):
    """Twenty lines at 10 pt; after the k-th marked word, k + 1 plain words
    follow before the next mark (1 to 16), each mark 7 pt and raised 3.5 pt
    right after its word."""
    pieces = []
    at = 0
    for mark in range(1, 17):
        for _ in range(mark + 1):
            pieces.append((" " + WORDS[at % len(WORDS)], False))
            at += 1
        # Every other mark ends a sentence: a break after its full stop.
        if mark % 2 == 0:
            pieces.append((".", False))
        pieces.append((str(mark), True))
    pieces.append((" and that is all.", False))
    marked_paragraph_page(path, pieces)


def test_no_line_opens_with_a_raised_note_mark(tmp_path, llm_env):
    source = tmp_path / "marks.pdf"
    marked_paragraph(source)
    llm_env.command({"word_for_word": True})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    chars = cjk_chars(output)
    ideographs = [c for c in chars if "\u4e00" <= c.get_text() <= "\u9fff"]
    assert ideographs
    size = max(c.size for c in ideographs)
    marks = [c for c in chars if c.get_text().isdigit() and c.size < 0.85 * size]
    # The marks are drawn small: each of the source's sixteen is there.
    assert "".join(c.get_text() for c in sorted(marks, key=lambda c: (-c.y0, c.x0))) == "".join(
        str(k) for k in range(1, 17))
    # A line's first character stands at the paragraph's left edge (or its
    # indent); a mark has a character of its line right before it.
    opened = []
    for m in marks:
        before = [c for c in chars if c is not m and abs((c.y0 + c.y1) / 2 - (m.y0 + m.y1) / 2) < 0.6 * size
                  and c.x1 <= m.x0 + 0.5 and m.x0 - c.x1 < 0.5 * size]
        if not before:
            opened.append(m.get_text())
    assert not opened, opened
