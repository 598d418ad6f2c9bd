"""What save draws as the source drew it: an algorithm box keeps its header,
its quantifier loops and their bodies in English, note numbers are raised
and small where the source raised them, and an equation's number stays where
it stands. Hand-made reportlab pages, saved
against the stand-in service answering word for word (every number and sign
of the text comes back where it stood)."""

import logging
import re
import subprocess

import pytest
import zentavolurmix as z

from pdf_fixtures import cjk_chars, cjk_fonts_present, pdf_chars, sent_texts

logging.disable(logging.CRITICAL)


def pdftotext(path):
    return subprocess.run(["pdftotext", "-layout", str(path), "-"], capture_output=True, text=True,
                          check=True).stdout


def algorithm_page(path):
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Times-Roman", 10)
    for i, line in enumerate(["The parser is trained with the perceptron, whose steps are given in",
                              "the box below; it visits every sentence of the training set once in",
                              "each of its passes over the data and updates the weights."]):
        c.drawString(72, 720 - 12 * i, line)
    c.rect(66, 560, 330, 120)
    rows = [  # x, pieces of (font, text)
        (72, [("Times-Bold", "Algorithm 1:"), ("Times-Roman", " Perceptron")]),
        (78, [("Times-Bold", "Input:"), ("Times-Roman", " training sentences S and their trees T")]),
        (78, [("Times-Bold", "for "), ("Times-Roman", "n = 1 "), ("Times-Bold", "to "), ("Times-Roman", "N "),
              ("Times-Bold", "do")]),
        (88, [("Symbol", "\u2200"), ("Times-Roman", " sentence-pair \u2208 training-set "), ("Times-Bold", "do")]),
        (98, [("Times-Roman", "update the weights with the tree of the sentence")]),
        (88, [("Times-Bold", "end for")]),
        (78, [("Times-Bold", "end for")]),
    ]
    for i, (x, pieces) in enumerate(rows):
        y = 664 - 13 * i
        for font, text in pieces:
            c.setFont(font, 10)
            c.drawString(x, y, text)
            x += c.stringWidth(text, font, 10)
    c.setFont("Times-Roman", 10)
    for i, line in enumerate(["Figure 1: The training loop of the parser, run over every sentence.",
                              "The weights are averaged over all the passes when the loop ends,",
                              "which keeps the parser from following the last sentences too closely."]):
        c.drawString(72, 530 - 12 * i, line)
    c.showPage()
    c.save()


def test_an_algorithm_box_keeps_its_header_and_loop_bodies(tmp_path, llm_env):
    source = tmp_path / "algorithm.pdf"
    algorithm_page(source)
    llm_env.command({"word_for_word": True})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    text = pdftotext(output)
    for kept in ["Algorithm 1: Perceptron", "Input: training sentences S", "training-set do",
                 "update the weights with the tree of the sentence"]:
        assert kept in text, text
    for translated in ["The parser is trained", "The training loop of the parser", "The weights are averaged"]:
        assert translated not in text, text


def marker_page(path):
    """A paragraph of four lines whose notes are set at 7 pt, 3.5 pt above
    the line: a list parted by spaces, a range, a two-digit note after an
    abbreviation and a one-digit note on the last line. 2012 is a number of
    the text."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    lines = [
        [("Three trials", False), ("26 27 32", True), (" took in patients who had a mild to moderate form", False)],
        [("of the illness and another five trials", False), ("3\u20135", True),
         (" took in patients with the marked form,", False)],
        [("all of them over the years from 2012 on, while the one RCT", False), ("28", True),
         (" that ran longer", False)],
        [("gave no results at all for the first group of the patients", False), ("7", True), (".", False)],
    ]
    for i, pieces in enumerate(lines):
        y = 700 - 12 * i
        x = 72.0
        for text, raised in pieces:
            size = 7 if raised else 10
            c.setFont("Times-Roman", size)
            # Each number of a list drawn alone, a gap apart, as TeX sets it.
            for k, word in enumerate(text.split(" ") if raised else [text]):
                x += 2.0 if k else 0.0
                c.drawString(x, y + (3.5 if raised else 0), word)
                x += c.stringWidth(word, "Times-Roman", size)
    c.showPage()
    c.save()


def placed_digit_strings(output):
    """The digit strings of our CJK text, each with whether it is raised
    (its box 0.15 of the line's size above the box of the ideograph before
    it) and small (below 0.85 of that size); also the dashes between raised
    digits and the signs before digits."""
    ours = cjk_chars(output)
    found = []
    body = None
    current = None
    previous = None
    for c in ours:
        t = c.get_text()
        # Digits that end one line and begin the next are two strings.
        same_line = previous is not None and abs(c.y0 - previous.y0) < 0.8 * max(c.size, previous.size)
        previous = c
        if "\u4e00" <= t <= "\u9fff":
            body = c
        if (t.isdigit() or t in "\u2013\u2212+") and body is not None:
            # Raised over an ideograph of its own line only: the text order
            # may put a running head right after a paragraph lower down.
            rise = c.y0 - body.y0
            raised = 0.15 * body.size < rise < body.size
            small = c.size < 0.85 * body.size
            if current and same_line and current[1] == raised and current[2] == small:
                current[0] += t
            else:
                current = [t, raised, small]
                found.append(current)
        else:
            current = None
    return [tuple(f) for f in found]


def test_note_numbers_are_raised_where_the_source_raised_them(tmp_path, llm_env):
    source = tmp_path / "notes.pdf"
    marker_page(source)
    llm_env.command({"word_for_word": True})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    found = placed_digit_strings(output)
    raised = [s for s, up, small in found if up and small]
    plain = [s for s, up, small in found if not up and not small]
    assert raised == ["26", "27", "32", "3\u20135", "28", "7"], found
    assert plain == ["2012"], found


def test_notes_run_together_by_the_translation_are_drawn_apart(tmp_path, llm_env):
    # The answer writes the notes of a list with nothing between them
    # (2732): drawn so they would read as one large number.
    source = tmp_path / "notes.pdf"
    marker_page(source)
    llm_env.command({"answer_words": 1.6})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    found = placed_digit_strings(output)
    raised = [s for s, up, small in found if up and small]
    assert "27" in raised and "32" in raised, found
    assert all(s in {"26", "27", "32", "3\u20135", "3", "5", "28", "7"} for s in raised), found
    assert [s for s, up, small in found if not up and not small] == ["2012"], found


def unit_page(path):
    """Units with exponents set at 7 pt, 3.6 pt above the 10 pt line
    (km s−1, cm−3, 10−3), and numbers of the text with the same digits: a
    speed of 3, a density of 40 and a slope of −3 on the baseline."""
    from reportlab.pdfgen import canvas

    minus = "\u2212"
    lines = [
        [("The gas in the outer disk moves at a speed of 3 km s", False), (minus + "1", True),
         (" relative to the", False)],
        [("core, where the density of the cloud is about 40 cm", False), (minus + "3", True), (" and the", False)],
        [("mass of the halo is 10", False), (minus + "3", True), (" M of the whole, with a slope of " + minus + "3",
                                                                 False)],
    ]
    c = canvas.Canvas(str(path), pagesize=(612, 792))
    for i, pieces in enumerate(lines):
        x = 72.0
        for text, raised in pieces:
            size = 7 if raised else 10
            c.setFont("Times-Roman", size)
            c.drawString(x, 700 - 12 * i + (3.6 if raised else 0), text)
            x += c.stringWidth(text, "Times-Roman", size)
    c.showPage()
    c.save()


def test_exponents_of_units_stay_raised_with_their_sign(tmp_path, llm_env):
    source = tmp_path / "units.pdf"
    unit_page(source)
    llm_env.command({"word_for_word": True})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    found = placed_digit_strings(output)
    # Each exponent goes with its unit or number as a formula and is drawn
    # in the source's font, raised and small over the glyph it hangs on; the
    # numbers of the text stay on the baseline of our text.
    assert [s for s, up, small in found if up or small] == [], found
    assert [s for s, up, small in found] == ["3", "40", "\u22123"], found
    scripts = []
    base = None
    for c in pdf_chars(output):
        if "ZVKCJK" in c.fontname or not c.get_text().strip():
            continue
        if c.size >= 8.5:
            base = c
            continue
        raised = base is not None and 0.3 * base.size < c.y0 - base.y0 < base.size
        if scripts and scripts[-1][1] is base:
            scripts[-1][0] += c.get_text()
            scripts[-1][2] = scripts[-1][2] and raised
        else:
            scripts.append([c.get_text(), base, raised])
    # (Times-Roman of reportlab draws the minus as its hyphen.)
    assert [(t.replace("\u2212", "-"), b.get_text(), up) for t, b, up in scripts] == [
        ("-1", "s", True), ("-3", "m", True), ("-3", "0", True)], scripts
    # No line ends on a sign: each stands on the line of its digits.
    ours = cjk_chars(output)
    for sign, digit in zip(ours, ours[1:]):
        if sign.get_text() == "\u2212":
            assert digit.get_text().isdigit() and abs(digit.y0 - sign.y0) < 0.5 * sign.size, (sign, digit)


def heading_page(path):
    """A numbered heading, then a paragraph citing a name whose accent is a
    glyph of its own drawn over its letter (as TeX draws \\"a) and a tool's
    version with a note number raised over it."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Times-Bold", 12)
    c.drawString(72, 720, "2")
    c.drawString(90, 720, "Constructing the corpus")
    c.setFont("Times-Roman", 10)
    x = c.stringWidth("The corpus follows the design of Saier and F", "Times-Roman", 10) + 72
    c.drawString(72, 700, "The corpus follows the design of Saier and Fa")
    c.drawString(x + 0.5, 700, "\u00a8")
    c.drawString(x + c.stringWidth("a", "Times-Roman", 10), 700, "rber (2019), whose papers we parse")
    prefix = "with the parser SCIENCEPARSE v3.0.0"
    c.drawString(72, 688, prefix)
    c.setFont("Times-Roman", 7)
    x = 72 + c.stringWidth(prefix, "Times-Roman", 10)
    c.drawString(x, 691.5, "9")
    c.setFont("Times-Roman", 10)
    c.drawString(x + c.stringWidth("9", "Times-Roman", 7), 688, " and then check every one of them by hand.")
    c.showPage()
    c.save()


def test_numbers_versions_and_accented_names_come_back_once_and_whole(tmp_path, llm_env):
    # The default stand-in answer is filler followed by every placeholder:
    # what is not protected does not come back.
    source = tmp_path / "heading.pdf"
    heading_page(source)
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    text = pdftotext(output)
    heading = [line for line in text.splitlines() if "2" in line and "v3" not in line and "2019" not in line]
    assert len(heading) == 1 and heading[0].count("2") == 1, text
    assert "v3.0.0" in text, text
    assert "F\u00e4rber" in text or "Fa\u0308rber" in text, text


def author_page(path, notes):
    """A title, an author line whose names carry raised notes (after Ann
    Smith the first two, after the long second name the second) and the
    affiliations, each opened by its raised note; then a paragraph. The
    second name is long, so that its note stands far past the end of a
    Chinese line set in its place."""
    from reportlab.pdfgen import canvas

    first, second = notes
    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Helvetica", 16)
    c.drawString(72, 720, "Measuring the quality of care in district hospitals")
    x = 72.0
    for text, raised in [("Ann Smith", False), (first + ",", True), (second, True),
                         (" and Tom Pinkerton Loughton", False), (second, True)]:
        size = 7 if raised else 11
        c.setFont("Helvetica", size)
        c.drawString(x, 696 + (3.5 if raised else 0), text)
        x += c.stringWidth(text, "Helvetica", size)
    for i, (note, place) in enumerate([(first, "Department of Public Health, University of Malawi, Blantyre"),
                                       (second, "Kamuzu Central Hospital, Lilongwe, Malawi")]):
        c.setFont("Helvetica", 7)
        c.drawString(72, 676.5 - 12 * i, note)
        c.setFont("Helvetica", 9)
        c.drawString(76, 674 - 12 * i, place)
    c.setFont("Times-Roman", 10)
    for i, line in enumerate(["Background: Knowledge regarding the best approaches to improving the quality",
                              "of healthcare and their implementation is lacking in many settings. The",
                              "department set out to improve the quality of care provided to its patients."]):
        c.drawString(72, 630 - 12 * i, line)
    c.showPage()
    c.save()


def drawn_notes(output, notes):
    """Each character of `notes` as drawn in the author line: (text, raised
    over the line, small), in drawing order. Our CJK font draws a translated
    line; a line of names alone is kept as it stands, in its own font."""
    line = [c for c in pdf_chars(output) if 684 < c.y0 < 712]
    body = max(c.size for c in line)
    base = min(c.y0 for c in line if c.size == body)
    return sorted((c.get_text(), c.y0 - base > 0.15 * body, c.size < 0.85 * body)
                  for c in line if c.get_text() in notes)


@pytest.mark.parametrize("notes, answer", [
    # A translator keeps the names, and the notes glued to them.
    (("a", "b"), "Ann Smitha,b \u548c Tom Pinkerton Loughtonb"),
    # It translates the names: the notes stand beside ideographs.
    (("a", "b"), "\u5b89\u00b7\u53f2\u5bc6\u65afa,b\u548c\u7f57\u4f2f\u7279\u00b7\u5229\u6587\u65af\u987fb"),
    # Raised digits after names alone: the line is kept as it stands,
    # whatever the answer.
    (("1", "2"), "Ann Smith\u27e60\u27e7,\u27e61\u27e7 \u548c Tom Pinkerton Loughton\u27e62\u27e7"),
])
def test_author_notes_are_drawn_once_and_raised(tmp_path, llm_env, notes, answer):
    source = tmp_path / "authors.pdf"
    author_page(source, notes)
    llm_env.command({"answers": {"Smith": answer}})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    first, second = notes
    expected = sorted([(first, True, True), (second, True, True), (second, True, True)])
    assert drawn_notes(output, notes) == expected


def numbers_page(path):
    """Notes whose digits a decimal of the text also holds (32 and 55.32), a
    formula in parentheses (ä > 0) that the translation carries over, and a
    copyright line whose © stands larger and 2 pt under the line of the year
    after it (here a line of its own: the year is its own segment)."""
    from reportlab.pdfgen import canvas

    lines = [
        [("The heterogeneity was caused by the study of Sarker et al", False), ("32", True),
         (" (Q=23.8) in the", False)],
        [("Hb changes and by the study of Huang et al", False), ("26", True), (" (Q=55.32) in the SF changes,", False)],
        [("and one can get acceleration (\u00e4 > 0) without employing the cosmological constant.", False)],
    ]
    c = canvas.Canvas(str(path), pagesize=(612, 792))
    for i, pieces in enumerate(lines):
        x = 72.0
        for text, raised in pieces:
            size = 6 if raised else 9
            c.setFont("Times-Roman", size)
            c.drawString(x, 700 - 11 * i + (4.0 if raised else 0), text)
            x += c.stringWidth(text, "Times-Roman", size)
    c.setFont("Times-Roman", 8.4)
    c.drawString(72, 597.9, "\u00a9")
    c.setFont("Times-Roman", 7)
    c.drawString(79, 600, "1998 Wiley-Liss, Inc.")
    c.showPage()
    c.save()


def test_notes_years_and_parenthesised_formulas_come_back_as_the_source_drew_them(tmp_path, llm_env):
    source = tmp_path / "numbers.pdf"
    numbers_page(source)
    llm_env.command({"word_for_word": True})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    found = placed_digit_strings(output)
    # The year is set at its line's size, smaller than the paragraph's: only
    # its rise tells.
    assert [s for s, up, small in found if up] == ["32", "26"], found
    assert [s for s, up, small in found if not up] == ["23", "8", "55", "32", "0", "1998"], found
    assert "(\u00e4>0)" in pdftotext(output).replace(" ", ""), pdftotext(output)


def test_a_year_after_a_lowered_copyright_sign_stays_on_its_line(tmp_path, llm_env, corpus):
    # The glia paper's first page: its copyright line draws © from a symbol
    # font, larger than the year and 2 pt under its line.
    from pypdf import PdfReader, PdfWriter

    writer = PdfWriter()
    writer.add_page(PdfReader(corpus / "papers" / "glia-calcium-waves.pdf").pages[0])
    source = tmp_path / "glia_p1.pdf"
    writer.write(source)
    llm_env.command({"word_for_word": True})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    found = placed_digit_strings(output)
    # The year of the abstract's last line, of the copyright line and of
    # the page foot's copyright line, each on its baseline; the running
    # head, a volume line with nothing to translate, keeps its drawing
    # (counted too where the text order puts it after an ideograph).
    years = [up for s, up, small in found if s == "1998"]
    assert len(years) >= 3 and not any(years), found
    assert "GLIA 24:39\u201349 (1998)" in pdftotext(output), pdftotext(output)


def equation_page(path, label):
    """Two paragraphs of 10 pt text with a display formula between them,
    numbered at the right margin by `label`."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Times-Roman", 10)
    for i, line in enumerate(["The density of the model at the time of last scattering is a sum of two",
                              "terms, one for the void and one for the wall around it, as follows:"]):
        c.drawString(72, 700 - 12 * i, line)
    c.setFont("Times-Italic", 10)
    c.drawString(250, 662, "p = b + g d")
    c.setFont("Times-Roman", 10)
    c.drawRightString(540, 662, label)
    for i, line in enumerate(["where the constants of the two terms are fitted to the observed profile of",
                              "the void, and the bang time function is set to zero everywhere in it."]):
        c.drawString(72, 636 - 12 * i, line)
    c.showPage()
    c.save()


@pytest.mark.parametrize("label", ["(A.7)", "(2.3b)", "(S1)"])
def test_an_equation_number_with_a_letter_is_never_sent_and_stays_in_place(tmp_path, llm_env, label):
    from pdfminer.high_level import extract_pages
    from pdfminer.layout import LTChar

    source = tmp_path / "equation.pdf"
    equation_page(source, label)
    llm_env.command({"answer_words": 1.6})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    # Numbers go out as placeholders ("(A.\u27e60\u27e7)"): the texts are
    # compared without them and without digits.
    def skeleton(text):
        return re.sub(r"\u27e6\d+\u27e7|\d", "", text).strip()

    sent = sent_texts(llm_env)
    assert sent, "the paragraphs were translated"
    assert skeleton(label) not in [skeleton(text) for text in sent], sent

    def chars(e):
        if isinstance(e, LTChar):
            yield e
        elif hasattr(e, "__iter__"):
            for child in e:
                yield from chars(child)

    # Drawn where the source has it: on the formula's baseline, ending at
    # the right margin.
    right = sorted((c for page in extract_pages(str(output)) for c in chars(page)
                    if abs(c.matrix[5] - 662) < 0.5 and c.x0 > 450), key=lambda c: c.x0)
    assert "".join(c.get_text() for c in right) == label, [(c.get_text(), c.x0) for c in right]
    assert abs(right[-1].x1 - 540) < 0.5, right[-1].x1
