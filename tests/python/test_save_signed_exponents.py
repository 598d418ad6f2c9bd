"""An exponent written with its sign after a number or a unit (10⁻⁵, mm⁻¹)
travels to the translator as a placeholder with its term and comes back drawn
raised and small, as the source drew it, while a note number raised after a
word stays a note of the text. Hand-made reportlab page: 10 pt Times, the
scripts 7 pt and raised 3.5 pt."""

import logging
from collections import Counter

import pytest
import zentavolurmix as z

from pdf_fixtures import saved_page_chars, script_page, sent_texts

logging.disable(logging.CRITICAL)

# Each line a list of (text, raised).
LINES = [
    [("Fields under 5 mV mm", False), ("-1", True), (" were found in each slice, and the ratio of 1 K to 10", False),
     ("-5", True), (" eV", False)],
    [("holds for the whole model studied here, as in the earlier work", False), ("3", True),
     (" of the same group.", False)],
    [("The rest of this paragraph carries on in plain words up to its very end.", False)],
]


def exponent_page(path):
    script_page(path, [[(text, "^" if raised else "") for text, raised in pieces] for pieces in LINES])


def test_signed_exponents_are_sent_with_their_terms_as_placeholders(tmp_path, llm_env):
    pytest.importorskip("reportlab")
    source = tmp_path / "exponents.pdf"
    exponent_page(source)
    llm_env.command({"word_for_word": True})
    z.translate(str(source), "{}")
    text = " ".join(sent_texts(llm_env))
    # The unit and the number go into their exponents' tokens: sent as text,
    # the sign and digits come back on the baseline.
    assert "\u27e6" in text, text
    assert " mm" not in text and "-1" not in text and "-5" not in text and " 10" not in text, text
    assert "mV" in text and "eV" in text, text


def test_signed_exponents_are_drawn_raised_and_small(tmp_path, llm_env):
    pytest.importorskip("pdfminer")
    chars = saved_page_chars(tmp_path, llm_env, exponent_page)
    inked = [c for c in chars if c.get_text().strip()]
    size = Counter(round(c.size, 1) for c in inked).most_common(1)[0][0]
    body = [c for c in inked if c.size >= 0.85 * size]
    # Each small character, and whether its box stands a quarter of the body
    # size or more over the box of the body character nearest before it
    # (a note drawn with a text rise is boxed without it).
    small = []
    for c in sorted(inked, key=lambda c: (-round(c.y0), c.x0)):
        if c.size >= 0.85 * size:
            continue
        before = [b for b in body if b.x0 < c.x0 and abs(b.y0 - c.y0) < size]
        assert before, c.get_text()
        ref = max(before, key=lambda b: b.x0)
        small.append((c.get_text(), c.y0 - ref.y0 >= 0.25 * size))
    # The exponents in their own small font, raised; the note small as well.
    assert [s for s in small if s[0] != "3"] == [("-", True), ("1", True), ("-", True), ("5", True)], small
    assert "3" in [t for t, _ in small], small
