"""Lines of authors' names in a title block, set the ways papers set them:
surnames or whole names in capitals, names with accented letters, the end
of a list broken over two lines ("and ..."), a name with its mail address
beside it, set bold over regular affiliations. Saved against the stand-in service answering with Chinese of a
real translation's length: every such line keeps its source glyphs where
they stand, in its own font, while the title, the affiliations and the
abstract are translated. Read back with pdfminer.six."""

import pytest


from pdf_fixtures import saved_page_chars

SIZE = 11.0
CENTRE = 306.0
TITLE = (720.0, "Monolingual Phrase Generation for Sparse Corpora")
# (baseline, pieces): a piece is (x or None to follow on, text, raised).
NAMES = {
    # The trailing space goes into the source text and not into a name put back.
    "capital surnames": (690.0, [(None, "Chris QUIRK, Chris BROCKETT and William DOLAN ", False)]),
    "capitals with a mark": (650.0, [(None, "ANDREW CHARLES", False), (None, "*", True)]),
    "accented names": (610.0, [(None, "Iv\u00e1n Rodr\u00edguez Montoya", False), (None, "1", True),
                               (None, ", Jos\u00e9 M\u00fcller", False), (None, "2", True)]),
    "end of a broken list": (596.0, [(None, "and Tonatiuh Matos Chass\u00edn", False), (None, "3", True)]),
    "name beside its address": (560.0, [(72.0, "Alekh Agarwal", False), (400.0, "alekh@eecs.berkeley.edu", False)]),
}
AFFILIATIONS = [
    (676.0, "Natural Language Processing Group, Microsoft Research"),
    (636.0, "Department of Neurology, School of Medicine, Los Angeles, California"),
    (582.0, "Department of Physics, Centre for Advanced Studies, Mexico City"),
]
ABSTRACT = [
    (520.0, "We apply statistical machine translation tools to generate novel paraphrases of"),
    (506.0, "input sentences in the same language. The system is trained on large volumes of"),
    (492.0, "sentence pairs automatically extracted from clustered news articles available on"),
    (478.0, "the web, and a monotone phrasal decoder generates contextual replacements for it."),
]


def title_page(path):
    from reportlab.pdfbase.pdfmetrics import stringWidth
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Times-Bold", 14)
    c.drawCentredString(CENTRE, TITLE[0], TITLE[1])
    for y, pieces in NAMES.values():
        width = sum(stringWidth(t, "Times-Bold", 0.65 * SIZE if r else SIZE) for _, t, r in pieces)
        x = CENTRE - width / 2
        for at, text, raised in pieces:
            x = at if at is not None else x
            size = 0.65 * SIZE if raised else SIZE
            c.setFont("Times-Bold", size)
            c.drawString(x, y + (0.4 * SIZE if raised else 0.0), text)
            x += stringWidth(text, "Times-Bold", size)
    c.setFont("Times-Roman", SIZE)
    for y, text in AFFILIATIONS:
        c.drawCentredString(CENTRE, y, text)
    for y, text in ABSTRACT:
        c.drawString(72, y, text)
    c.showPage()
    c.save()


@pytest.fixture
def saved(tmp_path, llm_env):
    return saved_page_chars(tmp_path, llm_env, title_page)


def on_line(chars, y):
    """The characters whose baseline lies on `y` or up to half a size over
    it (raised marks), left to right."""
    return sorted((ch for ch in chars if y - 1 <= ch.matrix[5] <= y + 0.5 * SIZE), key=lambda ch: ch.x0)


@pytest.mark.parametrize("name", list(NAMES))
def test_names_line_keeps_its_source_glyphs(saved, name):
    y, pieces = NAMES[name]
    chars = on_line(saved, y)
    assert "".join(ch.get_text() for ch in chars).replace(" ", "") == "".join(t for _, t, _ in pieces).replace(" ", "")
    assert all("ZVK" not in ch.fontname for ch in chars), {ch.fontname for ch in chars}


@pytest.mark.parametrize("y", [TITLE[0]] + [y for y, _ in AFFILIATIONS] + [ABSTRACT[0][0]])
def test_title_affiliations_and_abstract_are_translated(saved, y):
    assert any("\u4e00" <= ch.get_text() <= "\u9fff" for ch in saved if abs(ch.matrix[5] - y) < 6), y
