"""Note markers and footnotes on hand-made reportlab pages: a raised list of
note numbers set with word spaces ("RCTs 25 28–31") stays one marker inside
its line, and the words after it stay in their paragraph."""

import json
import logging

import pytest
import zentavolurmix as z

from pdf_fixtures import cjk_chars, cjk_fonts_present

logging.disable(logging.CRITICAL)

BODY = 9.0
NOTE = 6.3
RISE = 2.2


def list_page(path, lists):
    """A paragraph of 9 pt Times lines 11 pt apart. Each line is a list of
    pieces: a plain string on the baseline, or a tuple of note numbers set
    6.3 pt and 2.2 pt over it, 3.4 pt apart (a word space of the note size,
    wider than half its size, as a justified publisher's line sets it), no
    space glyph between them."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    y = 700.0
    for pieces in lists:
        x = 72.0
        for piece in pieces:
            if isinstance(piece, tuple):
                for k, number in enumerate(piece):
                    if k:
                        x += 3.4
                    c.setFont("Times-Roman", NOTE)
                    c.drawString(x, y + RISE, number)
                    x += c.stringWidth(number, "Times-Roman", NOTE)
            else:
                c.setFont("Times-Roman", BODY)
                c.drawString(x, y, piece)
                x += c.stringWidth(piece, "Times-Roman", BODY)
        y -= 11.0
    c.showPage()
    c.save()


SPACED_LIST = [
    ["Our meta-analysis involved 450 participants, ranging in age from two to"],
    ["seventy years old. Most of the patients were children from Asia. Three"],
    ["RCTs", ("26", "27", "32"), " involved patients who had mild to moderate levels of the"],
    ["anaemia, and another five RCTs", ("25", "28\u201331"), " involved patients who instead"],
    ["had marked anaemia. The end point for the blood parameter reinspection"],
    ["varied among the studies, and the time for reinspection was eight weeks."],
]


def test_a_spaced_note_list_stays_one_marker_inside_its_line(tmp_path, llm_env):
    source = tmp_path / "lists.pdf"
    list_page(source, SPACED_LIST)
    result = json.loads(z.translate(str(source), '{"jobs": 1}'))
    sources = [r["source"] for r in result["translations"]]
    # One paragraph: the words after the list are not cut off as a column.
    assert len(sources) == 1, sources
    # The notes are written raised, as two numbers.
    assert "RCTs\u00b2\u2075 \u00b2\u2078\u2013\u00b3\u00b9 involved patients who instead had marked" in sources[0], sources

    llm_env.command({"word_for_word": True})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    chars = cjk_chars(output)
    body = max(c.size for c in chars)
    # Each line's small digits and dashes, by the baseline they are set on.
    small = {}
    for c in chars:
        if c.get_text() in "0123456789\u2013" and c.size < 0.85 * body:
            small.setdefault(round(c.matrix[5], 1), []).append(c)
    lines = {y: "".join(c.get_text() for c in marks) for y, marks in small.items()}
    # 25 28-31 stays together on one line, none of it alone on a line of
    # its own or set apart from the others.
    at = [y for y, text in lines.items() if "2528\u201331" in text]
    assert len(at) == 1, lines
    y = at[0]
    ideographs = [c for c in chars if "\u4e00" <= c.get_text() <= "\u9fff" and round(c.matrix[5], 1) == y]
    assert ideographs, lines
    # Raised over that line: a baseline is the box's bottom less the
    # font's descent, which the line's ideographs show.
    descent = (ideographs[0].y0 - ideographs[0].matrix[5]) / ideographs[0].size
    marks = small[y][lines[y].index("2528\u201331"):][:7]
    for c in marks:
        assert (c.y0 - descent * c.size) - y > 0.15 * body, (c.get_text(), c.y0, y)


NOTES = [
    ("6", ("See the appendix of the paper for an extensive comparison of",
           "the two types of vector representations."), 120),
    ("7", ("For PNs, we ignore determiners and we collapse, for ex-",
           "ample, in.the.car and in.car occurrences."), 98)]


def notes_page(path, notes=NOTES):
    """A column of 10.9 pt text, a short rule under it, and two notes of
    two 9 pt lines each under the rule, each opened by its number set 6 pt
    and raised, the note's text right after it and its second line flush
    with the number."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    words = ("the parameters of both models have been chosen without specific tuning based on their observed "
             "stable performance in previous independent experiments").split()
    c.setFont("Times-Roman", 10.9)
    for i in range(12):
        c.drawString(320, 300 - 13.5 * i, " ".join(words[i % 6:i % 6 + 9]))
    c.line(320, 140, 400, 140)
    for number, (first, second), y in notes:
        c.setFont("Times-Roman", 6)
        c.drawString(320, y + 3.8, number)
        c.setFont("Times-Roman", 9)
        c.drawString(323, y, first)
        c.drawString(320, y - 10, second)
    c.showPage()
    c.save()


def assert_number_opens_note(chars, number, top):
    """The note's number is drawn once, small and raised at the note's start
    (x 320), on the line of its first ideographs, which stands at `top`."""
    ideographs = [c for c in chars if "\u4e00" <= c.get_text() <= "\u9fff"]
    assert ideographs
    body = max(c.size for c in ideographs)
    marks = [c for c in chars if c.get_text() == number and c.size < 0.85 * body and abs(c.x0 - 320) < 1.5]
    assert len(marks) == 1, (number, [(c.get_text(), c.size, c.x0, c.matrix[5]) for c in chars if c.get_text().isdigit()])
    line = [c for c in ideographs if abs(c.matrix[5] - marks[0].matrix[5]) < 0.5]
    assert line and abs(marks[0].matrix[5] - top) < 3, (number, marks[0].matrix[5])


def test_a_note_keeps_its_marker_where_the_translation_lost_it(tmp_path, llm_env):
    source = tmp_path / "notes.pdf"
    notes_page(source)
    # Answers that read "7For" as one word and drop the number, long enough
    # that without it the note would squeeze onto one line.
    llm_env.command({"answers": {
        "See ": "\u8bd1\u6587\u7684\u6bd4\u8f83\u8be6\u89c1\u4e24\u79cd\u5411\u91cf\u8868\u793a\u7684\u5f00\u5217",
        "For PNs": "\u5bf9\u4e13\u540d\u6211\u4eec\u5ffd\u7565\u9650\u5b9a\u8bcd\u5e76\u5408\u5e76\u4f8b\u5982\u8f66\u91cc"
                   "\u548c\u8f66\u4e2d\u7684\u51fa\u73b0\u6b21\u6570",
    }})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    chars = cjk_chars(output)
    for number, top in [("6", 120.0), ("7", 98.0)]:
        assert_number_opens_note(chars, number, top)


# Notes whose translation lost the note's number but holds a number of the
# text with the same digit in it: the year 2018 holds no note 8, the box
# number 9712 no note 1. Each with its answer.
NUMBER_NOTES = [
    (("8", ("The papers included were gathered from the literature graph",
            "in 2018 and all of them have their full text available."), 120),
     "The papers", "\u6240\u6536\u8bba\u6587\u4e8e 2018 \u5e74\u91c7\u81ea\u6587\u732e\u56fe\uff0c\u5747\u6709\u5168\u6587"),
    (("1", ("Project Officer, National Catholic Secretariat, P. O. Box",
            "KA 9712, Accra, Ghana."), 120),
     "Project Officer", "\u9879\u76ee\u5b98\u5458\uff0c\u52a0\u7eb3\u963f\u514b\u62c9 9712 \u53f7\u4fe1\u7bb1"),
]


@pytest.mark.parametrize("note,key,answer", NUMBER_NOTES, ids=["year", "box-number"])
def test_a_note_gets_its_number_back_where_the_translation_holds_it_only_inside_another(
        tmp_path, llm_env, note, key, answer):
    source = tmp_path / "notes.pdf"
    notes_page(source, [note])
    llm_env.command({"answers": {key: answer}})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    number, _, top = note
    assert_number_opens_note(cjk_chars(output), number, top)


def address_notes_page(path):
    """Two notes under a rule whose web addresses are set in Courier, the
    text around them in Times, each address broken at the end of its
    note's first line: after a slash ("https://code.google.com/p/" over
    "word2vec/") and after a dot ("http://wacky.sslmit.unibo." over
    "it, http://www.natcorp.ox.ac.uk")."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    c.setFont("Times-Roman", 10.9)
    for i in range(10):
        c.drawString(72, 400 - 13.5 * i, "the vectors of both models were trained on the same corpus of words")
    c.line(72, 240, 152, 240)
    for number, first, second, y in [
            ("3", [("Available at ", "Times-Roman"), ("https://code.google.com/p/", "Courier")],
             [("word2vec/", "Courier")], 220),
            ("5", [("Corpus sources: ", "Times-Roman"), ("http://wacky.sslmit.unibo.", "Courier")],
             [("it", "Courier"), (", ", "Times-Roman"), ("http://www.natcorp.ox.ac.uk", "Courier")], 198)]:
        c.setFont("Times-Roman", 6)
        c.drawString(72, y + 3.8, number)
        for pieces, x, baseline in ((first, 75.0, y), (second, 72.0, y - 10)):
            for text, font in pieces:
                c.setFont(font, 9)
                c.drawString(x, baseline, text)
                x += c.stringWidth(text, font, 9)
    c.showPage()
    c.save()


def test_an_address_broken_over_a_note_line_stays_one_address(tmp_path, llm_env):
    source = tmp_path / "addresses.pdf"
    address_notes_page(source)
    llm_env.command({"word_for_word": True})
    result = json.loads(z.translate(str(source), '{"jobs": 1}'))
    sources = [r["source"] for r in result["translations"]]
    # Each address whole in its note's text: its rest is no listing line
    # kept in English, and no space opens inside it.
    assert any(s.startswith("3") and s.endswith("https://code.google.com/p/word2vec/") for s in sources), sources
    assert any(s.startswith("5") and "http://wacky.sslmit.unibo.it, http://www.natcorp.ox.ac.uk" in s
               for s in sources), sources
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    # No piece of an address is left drawn in the source's Courier.
    from pdf_fixtures import pdf_chars
    left = "".join(c.get_text() for c in pdf_chars(output) if "Courier" in c.fontname)
    assert left == "", left


def test_a_note_mark_set_tight_against_its_first_word_travels_apart_from_it(tmp_path, llm_env):
    """The note's number, set raised and tight against its first word, goes
    to the translator apart from that word, so an answer cannot read the two
    as one word and drop the number; the note's text holds the same digit
    as a number of its own (4 weeks), so a number lost from the note's
    start could not be told apart from it and put back."""
    source = tmp_path / "notes.pdf"
    notes_page(source, [("4", ("The Kaggle competitions on the corpus ran for 4 weeks, each",
                               "with two tasks of its own."), 120)])
    llm_env.command({"answer_words": 1.6})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    sent = [segment["text"] for request in llm_env.requests() if "Kaggle" in request["body"]
            for message in json.loads(request["body"])["messages"] if message["role"] == "user"
            for segment in json.loads(message["content"])["segments"] if "Kaggle" in segment["text"]]
    assert sent and all(text.startswith("\u27e60\u27e7 The Kaggle") for text in sent), sent
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    assert_number_opens_note(cjk_chars(output), "4", 120.0)
