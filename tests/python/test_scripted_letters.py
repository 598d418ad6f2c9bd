"""Math set in the text's own face marks its variables by their scripts: an
italic letter with a smaller index set tight under it ("V" with a lowered
"m", "I" with a lowered "0"). Adobe's faces name their italic "-It"
(MinionPro-It beside MinionPro-Regular), a name that tells no slant; such a
variable still goes to the translator as a placeholder, where sent as a word
the translator translates, moves or drops it. A word with a raised number is
a word and its note marker and stays a word. The page is hand-made with
reportlab and DejaVu Serif renamed as such a face."""

import re

import pytest
import zentavolurmix as z

from pdf_fixtures import draw_font_pieces, sent_texts

SIZE = 10.0
LEFT = 72.0
ROMAN = "MinionPro-Regular"
ITALIC = "MinionPro-It"
TOKEN = re.compile("\u27e6\\d+\u27e7")

# Each line: pieces of (text, font, rise); a rise sets a script at 7 points.
LINES = [
    [("The membrane potential ", ROMAN, 0), ("V", ITALIC, 0), ("m", ROMAN, -2), (" follows the field ", ROMAN, 0),
     ("V", ITALIC, 0), ("e", ROMAN, -2), (" outside the cell", ROMAN, 0)],
    [("while a current of ", ROMAN, 0), ("I", ITALIC, 0), ("0", ROMAN, -2),
     (" = 100 nA was applied to the pair of", ROMAN, 0)],
    [("electrodes, as shown for the same neurons", ROMAN, 0), ("19", ROMAN, 4),
     (" in the first of the studies.", ROMAN, 0)],
]


def renamed_face(tmp_path, source, name):
    from fontTools.ttLib import TTFont

    font = TTFont(source)
    for record in font["name"].names:
        if record.nameID in (1, 4, 6):
            record.string = name
    out = tmp_path / f"{name}.ttf"
    font.save(str(out))
    return out


def scripted_letter_page(tmp_path):
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.ttfonts import TTFont
    from reportlab.pdfgen import canvas

    dejavu = "/usr/share/fonts/truetype/dejavu/"
    for name, file in ((ROMAN, "DejaVuSerif.ttf"), (ITALIC, "DejaVuSerif-Italic.ttf")):
        pdfmetrics.registerFont(TTFont(name, str(renamed_face(tmp_path, dejavu + file, name))))
    path = tmp_path / "page.pdf"
    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    draw_font_pieces(c, LINES, 700.0, LEFT, SIZE)
    c.showPage()
    c.save()
    return path


def test_an_italic_letter_with_a_lowered_script_is_sent_as_a_placeholder(tmp_path, llm_env):
    pytest.importorskip("reportlab")
    pytest.importorskip("fontTools")
    llm_env.command({"word_for_word": True})
    source = scripted_letter_page(tmp_path)
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output), None) is None
    sent = [t for t in sent_texts(llm_env) if "membrane" in t]
    assert len(set(sent)) == 1, sent_texts(llm_env)
    text = sent[0]
    # No letter of Vm, Ve or I0 is left among the words.
    for word in ("Vm", "Ve", "I0", " V ", " I "):
        assert word not in text, (word, text)
    assert "potential \u27e6" in text and "field \u27e6" in text, text
    assert len(TOKEN.findall(text.split("while")[0])) == 2, text
    # The word with its note marker stays a word.
    notes = [t for t in sent_texts(llm_env) if "neurons" in t]
    assert notes, sent_texts(llm_env)
    assert all("same neurons" in t for t in notes), notes
