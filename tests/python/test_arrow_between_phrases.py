"""An arrow set between two phrases ("injured → wounded") in the face of the
text: sent as a word, the translator's answer dropped it (the word-for-word
stand-in turns it into 译文) or would bring it back in the CJK font, which may
lack it. It goes as a placeholder and is drawn back with its own glyph in its
own font. The page is hand-made: DejaVu Serif prose, the arrow of the same
face."""

import pytest
import zentavolurmix as z

from pdf_fixtures import cjk_chars, cjk_fonts_present, pdf_chars, sent_texts

ARROW = "\u2192"
LINES = [
    "We list three kinds of paraphrase that the model learns from the corpus,",
    f"such as the synonymy injured {ARROW} wounded and the phrasal replacement",
    f"of Bush administration {ARROW} White House, each with its probability.",
]


def arrow_page(path):
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.ttfonts import TTFont
    from reportlab.pdfgen import canvas

    pdfmetrics.registerFont(TTFont("TestSerif", "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"))
    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    c.setFont("TestSerif", 10)
    for i, line in enumerate(LINES):
        c.drawString(72, 700 - 13 * i, line)
    c.showPage()
    c.save()
    return path


def test_arrow_between_phrases_is_drawn_back_in_its_own_font(tmp_path, llm_env):
    pytest.importorskip("pdfminer")
    pytest.importorskip("fontTools")
    pytest.importorskip("reportlab")
    llm_env.command({"word_for_word": True})
    source = arrow_page(tmp_path / "page.pdf")
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output), None) is None
    sent = [t for t in sent_texts(llm_env) if "synonymy" in t]
    assert len(set(sent)) == 1, sent_texts(llm_env)
    text = sent[0]
    # Each arrow is a token of its own; neither is a word of the text.
    assert "injured \u27e60\u27e7 wounded" in text, text
    assert "administration \u27e61\u27e7 White" in text, text
    assert ARROW not in text, text
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this system")
    assert cjk_chars(output), "nothing was placed"
    # Both arrows are drawn, in the page's own face, none in the CJK font.
    arrows = [c.fontname for c in pdf_chars(output) if c.get_text() == ARROW]
    assert len(arrows) == 2, arrows
    assert all("ZVKCJK" not in f and "DejaVuSerif" in f for f in arrows), arrows
