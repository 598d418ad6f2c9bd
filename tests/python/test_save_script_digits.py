"""Index and exponent digits are drawn as the source drew them, small and
lowered or raised, also where the translation changed the letter they hang
on (R1 given back as the translation of R, followed by 1). Hand-made reportlab
pages saved against the stand-in service answering word for word: every word
with a letter becomes the same two ideographs, digits and signs stay, so R1
comes back as ideographs followed by 1."""

import logging

import pytest
import zentavolurmix as z

from pdf_fixtures import cjk_chars, cjk_fonts_present, script_page

logging.disable(logging.CRITICAL)

BODY = 10
SCRIPT = 7


def placed_digits(output):
    """Each digit string our CJK fonts draw, with its form: "_" when its
    baseline lies over 0.1 of the size of the ideograph before it under that
    ideograph's, "^" when over 0.15 above it, "" otherwise; and whether it is
    small (under 0.85 of that size). A baseline is read off the box's bottom
    (pdfminer leaves a text rise out of the matrix) less the font's descent,
    which the ideograph's box shows."""
    chars = cjk_chars(output)
    # In reading order: each character on the line of the ideographs
    # nearest to it, lines from the top, left to right (a re-set digit is
    # drawn after the rest of the text).
    lines = sorted({round(c.matrix[5], 1) for c in chars if "\u4e00" <= c.get_text() <= "\u9fff"})

    def line_of(c):
        return min(lines, key=lambda y: abs(y - c.matrix[5]))

    chars.sort(key=lambda c: (-line_of(c), c.x0))
    # A digit that opens a line is measured against its own line's first
    # ideograph, not the last one of the line above.
    first_ideograph = {}
    for c in chars:
        if "\u4e00" <= c.get_text() <= "\u9fff":
            first_ideograph.setdefault(line_of(c), c)
    found = []
    body = None
    current = None
    for c in chars:
        t = c.get_text()
        if "\u4e00" <= t <= "\u9fff":
            body = c
            current = None
            continue
        if body is not None and line_of(body) != line_of(c):
            body = first_ideograph.get(line_of(c))
        if not t.isdigit() or body is None:
            current = None
            continue
        descent = (body.y0 - body.matrix[5]) / body.size
        rise = (c.y0 - descent * c.size) - body.matrix[5]
        form = "_" if rise < -0.1 * body.size else "^" if rise > 0.15 * body.size else ""
        small = c.size < 0.85 * body.size
        if current is not None and current[1] == form and current[2] == small:
            current[0] += t
        else:
            current = [t, form, small]
            found.append(current)
    return [tuple(f) for f in found]


def save_word_for_word(tmp_path, llm_env, lines):
    source = tmp_path / "scripts.pdf"
    script_page(source, lines)
    llm_env.command({"word_for_word": True})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    return placed_digits(output)


INDICES_AND_EXPONENTS = [
    [("Consider the map task M and the reduce tasks R", ""), ("1", "_"), (" and R", ""), ("2", "_"),
     (" of the job, which", "")],
    [("read the output of M in turn. The intercellular Ca", ""), ("2+", "^"), (" waves spread", "")],
    [("from cell to cell, and the whole search takes time O(n", ""), ("4", "^"), (") for every", "")],
    [("sentence of the training set that the parser is given to learn from.", "")],
]


def test_indices_and_exponents_keep_their_form_when_their_letter_is_translated(tmp_path, llm_env):
    found = save_word_for_word(tmp_path, llm_env, INDICES_AND_EXPONENTS)
    assert found == [("1", "_", True), ("2", "_", True), ("2", "^", True), ("4", "^", True)], found


# The same digits also stand on the baseline elsewhere in the paragraph:
# where the answer gives back as many of each number as the source drew, in
# the source's order, each takes the form of the source's number at its
# place; a note number raised after a long word stays a note.
MIXED = [
    [("Both of the 2 workers run the reduce tasks R", ""), ("1", "_"), (" and R", ""), ("2", "_"),
     (" in turn, with", "")],
    [("a cost of O(n", ""), ("4", "^"), (") for 1 of them and 2-4 for the other as shown", ""),
     ("3", "^"), (" before.", "")],
]


def test_indices_beside_equal_baseline_numbers_follow_the_source_order(tmp_path, llm_env):
    found = save_word_for_word(tmp_path, llm_env, MIXED)
    assert found == [("2", "", False), ("1", "_", True), ("2", "_", True), ("4", "^", True), ("1", "", False),
                     ("2", "", False), ("4", "", False), ("3", "^", True)], found


def column_break_page(path):
    """Two columns of 10 pt text; the second paragraph of the left column
    goes on at the top of the right one, and its last line in the left
    column holds the indices R1 and R2."""
    from reportlab.pdfgen import canvas

    words = ("the reduce tasks of the job read the output of every map task and write their part of the result to "
             "the file system where the master records which execution committed its output first so that a later "
             "one is dropped and the result stays the same as that of a sequential run of the program").split()
    at = [0]

    def line():
        out = []
        while len(" ".join(out)) < 48:
            out.append(words[at[0] % len(words)])
            at[0] += 1
        return " ".join(out)

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Times-Roman", BODY)
    y = 720
    for i in range(20 + 9):
        if i == 20:
            y -= 6
        c.drawString(84 if i == 20 else 72, y, line())
        y -= 12
    x = 72.0
    for text, form in [("of M and the reduce tasks R", ""), ("1", "_"), (" and R", ""), ("2", "_"), (" which then", "")]:
        size = SCRIPT if form else BODY
        c.setFont("Times-Roman", size)
        c.drawString(x, y + (-2.0 if form else 0.0), text)
        x += c.stringWidth(text, "Times-Roman", size)
    c.setFont("Times-Roman", BODY)
    y = 720
    for i in range(6 + 25):
        if i == 6:
            y -= 6
        c.drawString(342 if i == 6 else 330, y, line())
        y -= 12
    c.showPage()
    c.save()


def test_indices_of_a_paragraph_over_a_column_break_keep_their_form(tmp_path, llm_env):
    source = tmp_path / "columns.pdf"
    column_break_page(source)
    llm_env.command({"word_for_word": True})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    assert placed_digits(output) == [("1", "_", True), ("2", "_", True)]
