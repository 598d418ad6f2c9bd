"""Note numbers that come back run together right after a number are the
source's notes again: raised, parted as the source had them, and none of the
text's plain numbers is raised in their stead. Hand-made reportlab page: a
paragraph with the plain numbers 1, 8 and 100, a reference number 45 and
three raised notes (19, 19 and 1); saved against the stand-in answering with
filler followed by every placeholder, so the notes come back written straight
after the 45 and the plain 1 straight after an ideograph."""

import logging

import pytest
import zentavolurmix as z

from pdf_fixtures import cjk_chars, cjk_fonts_present, marked_paragraph_page

logging.disable(logging.CRITICAL)

# (text, raised) pieces of one paragraph, broken into lines of at most 300 pt.
PIECES = [
    ("Frequencies of 1, 8 and 100 Hz were applied to the cells (ref. 45). The waves differ in the theta bands", False),
    ("19", True),
    (" near the soma", False),
    ("19", True),
    (" because of the filtering of the membrane", False),
    ("1", True),
    (". The rest of the paragraph is plain text that goes on to the end of its last line.", False),
]


def marked_page(path):
    marked_paragraph_page(path, PIECES)


def test_notes_run_together_after_a_number_stay_the_sources_notes(tmp_path, llm_env):
    pytest.importorskip("reportlab")
    pytest.importorskip("pdfminer")
    source = tmp_path / "notes.pdf"
    marked_page(source)
    llm_env.command({"answer_scale": 2})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    chars = cjk_chars(output)
    ideographs = [c for c in chars if "\u4e00" <= c.get_text() <= "\u9fff"]
    assert ideographs
    size = max(c.size for c in ideographs)
    in_order = sorted(chars, key=lambda c: (-round(c.matrix[5]), c.x0))
    # Digits at the body size: every plain number of the source, unchanged.
    plain = [c for c in in_order if c.get_text().isdigit() and c.size >= 0.85 * size]
    assert "".join(c.get_text() for c in plain) == "1810045"
    # Drawn small: the three notes, parted from each other as in the source.
    small = [c for c in in_order if (c.get_text().isdigit() or c.get_text() == ",") and c.size < 0.85 * size]
    assert "".join(c.get_text() for c in small) == "19,19,1"
