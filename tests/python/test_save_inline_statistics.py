"""Statistics set inline in a paragraph (chi squared with an exponent over an
index, relations of a math font between numbers) go to the translator as
placeholders and come back drawn as the source drew them, on a page that holds
no display formula at all. Hand-made reportlab pages: 10 pt Times, the Greek
letter and the relations in Symbol, the scripts 7 pt, raised 3.5 pt and
lowered 2 pt."""

import logging
import re

import pytest
import zentavolurmix as z

from pdf_fixtures import cjk_fonts_present, sent_texts

logging.disable(logging.CRITICAL)

BODY = 10
SCRIPT = 7
RISE = {"^": 3.5, "_": -2.0}
FONT = {"T": "Times-Roman", "S": "Symbol", "I": "Times-Italic", "^": "Times-Roman", "_": "Times-Roman"}

CHI = "\u03c7"

# Each line a list of (text, form): T text, S Symbol, I italic, ^ raised and
# _ lowered script. A raised script followed by a lowered one shares its x.
STATISTICS = [
    [("For both measures, our full model provides a significantly better fit", "T")],
    [("to our data than the reduced model (LitReview: ", "T"), (CHI, "S"), ("2", "^"), ("4", "_"), (" ", "T"),
     ("=", "S"), (" 151, ", "T"), ("p", "I"), (" ", "T"), ("=", "S"), (" 2.2e-16 ", "T"), ("<", "S"),
     (" 0.001).", "T")],
    [("Next, we considered the inclusion of an extra fixed effect for topics.", "T")],
]

# The same statistic at the head of the paragraph's last line, as a column
# may set it.
LAST_LINE = [
    [("We found that the paper topics do not explain a significant amount of", "T")],
    [("the variability that the strategies left (CurrPaper:", "T")],
    [(CHI, "S"), ("2", "^"), ("2", "_"), (" ", "T"), ("=", "S"), (" 1.5998, ", "T"), ("p", "I"), (" ", "T"),
     ("=", "S"), (" 0.4494), so the strategies hold.", "T")],
]


def statistics_page(path, lines):
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    y = 700
    for pieces in lines:
        x = 72.0
        for text, form in pieces:
            font = FONT[form]
            size = SCRIPT if form in RISE else BODY
            c.setFont(font, size)
            c.drawString(x, y + RISE.get(form, 0.0), text)
            if form != "^":
                x += c.stringWidth(text, font, size)
        y -= 12
    c.showPage()
    c.save()


@pytest.mark.parametrize("lines", [STATISTICS, LAST_LINE], ids=["mid-line", "last-line"])
def test_inline_statistics_are_sent_as_placeholders(tmp_path, llm_env, lines):
    source = tmp_path / "stats.pdf"
    statistics_page(source, lines)
    llm_env.command({"word_for_word": True})
    z.translate(str(source), "{}")
    texts = sent_texts(llm_env)
    assert texts, "nothing was sent"
    for text in texts:
        # The letter, its scripts and the relations are tokens: sent as text
        # the scripts come back on the baseline ("24") and the relations in a
        # text font.
        assert CHI not in text and "=" not in text, text
        assert "\u27e6" in text, text
    assert not any(" < " in t for t in texts), texts


def glyphs_of(path):
    import pymupdf as fitz

    out = []
    for block in fitz.open(str(path))[0].get_text("rawdict")["blocks"]:
        for line in block.get("lines", []):
            for span in line["spans"]:
                for ch in span["chars"]:
                    out.append((ch["c"], span["size"], ch["origin"][0], ch["origin"][1], span["font"]))
    return out


@pytest.mark.parametrize("lines, scripts", [(STATISTICS, ("2", "4")), (LAST_LINE, ("2", "2"))],
                         ids=["mid-line", "last-line"])
def test_inline_statistics_are_drawn_with_their_scripts_and_relations(tmp_path, llm_env, lines, scripts):
    source = tmp_path / "stats.pdf"
    statistics_page(source, lines)
    llm_env.command({"word_for_word": True})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    glyphs = glyphs_of(output)
    chis = [g for g in glyphs if g[0] == CHI]
    assert len(chis) == 1, glyphs
    _, size, x, y, _ = chis[0]
    # Beside the letter, within a size to its right: the exponent small and
    # over its baseline, the index small and under it (y grows down).
    near = [g for g in glyphs if g[0].isdigit() and x < g[2] <= x + size and abs(g[3] - y) < size]
    raised = [g[0] for g in near if g[3] < y - 0.15 * size and g[1] < 0.85 * size]
    lowered = [g[0] for g in near if g[3] > y + 0.1 * size and g[1] < 0.85 * size]
    assert (raised, lowered) == ([scripts[0]], [scripts[1]]), near
    # The letter and the relations are drawn in their own font, as the
    # source drew them, not in the font of the translation.
    signs = [g for g in glyphs if g[0] in (CHI, "=", "<")]
    assert all("Symbol" in g[4] for g in signs), signs
    text = "".join(g[0] for g in glyphs)
    expected = sum(t.count("=") for pieces in lines for t, _ in pieces)
    assert text.count("=") == expected, text
    assert text.count("<") == sum(t.count("<") for pieces in lines for t, _ in pieces), text


# A statistic in a math font (math-italic letters, relations, the decimal
# point) that opens the last line of its paragraph with no word after it, as
# a column breaks it: the line above runs full and breaks the sentence, the
# exponent and the index stand one over the other, and the next paragraph
# opens indented under it. Set in 9 pt on 11 pt, the index 3.3 pt low.
MATH_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuMathTeXGyre.ttf"
# Letters of the Basic Plane: reportlab writes no ToUnicode entry for a
# supplementary one (math italic U+1D712 reads back as garbage).
MATH_CHI = CHI
MATH_P = "p"
COLUMN = [
    (0, [("We found that the paper topics do not explain a significant amount of the", "T")]),
    (0, [("variability in the ratings not yet held by the strategies (LitReview: ", "T"), (MATH_CHI, "M"),
         ("2", "^"), ("2", "_"), (" ", "T"), ("=", "M"), (" 1.2777, ", "T"), (MATH_P, "M"), (" ", "T"),
         ("=", "M"), (" 0.5279; CurrPaper", "T")]),
    (0, [(MATH_CHI, "M"), ("2", "^"), ("2", "_"), (" ", "T"), ("=", "M"), (" 1", "T"), (".", "M"), ("5998, ", "T"),
         (MATH_P, "M"), (" ", "T"), ("=", "M"), (" 0", "T"), (".", "M"), ("4494).", "T")]),
    (10, [("Focusing on our primary measure, two strategies had a significant and positive", "T")]),
    (0, [("effect on the ratings of every participant that took part in the first study.", "T")]),
]


# Text of a left column whose baselines stand 3.6 pt over the right
# column's: a walk by baseline reads each of its lines with one of the
# right column's.
LEFT_COLUMN = [
    "The participants rated every citation of the four strategies",
    "on a scale of five points, from not relevant to very relevant,",
    "and each of them read the same three papers in one session,",
    "an hour long, with a short break after the second of them,",
    "which left them time enough to finish every rating they had.",
]


def column_page(path, left_column=False):
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.ttfonts import TTFont
    from reportlab.pdfgen import canvas

    pdfmetrics.registerFont(TTFont("DejaVuMathTeXGyre", MATH_FONT))
    fonts = dict(FONT, M="DejaVuMathTeXGyre")
    body, script, rise = 9.0, 7.27, {"^": 3.2, "_": -3.3}
    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    # The formula line stands a point lower than the leading: TeX makes
    # room for its index.
    baselines = (700, 689, 677, 666, 655)
    left = 72.0
    if left_column:
        left = 320.0
        c.setFont(FONT["T"], body)
        for text, y in zip(LEFT_COLUMN, baselines):
            c.drawString(72.0, y + 3.6, text)
    for (indent, pieces), y in zip(COLUMN, baselines):
        x = left + indent
        for text, form in pieces:
            size = script if form in rise else body
            c.setFont(fonts[form], size)
            c.drawString(x, y + rise.get(form, 0.0), text)
            if form != "^":
                x += c.stringWidth(text, fonts[form], size)
    c.showPage()
    c.save()


@pytest.mark.parametrize("left_column", [False, True], ids=["alone", "beside-a-higher-column"])
def test_statistic_opening_a_last_line_goes_on_with_its_paragraph(tmp_path, llm_env, left_column):
    source = tmp_path / "column.pdf"
    column_page(source, left_column)
    llm_env.command({"word_for_word": True})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    texts = sent_texts(llm_env)
    # The statistic is the end of its sentence: sent in its paragraph, not
    # kept apart as a formula line, and its index stays with it instead of
    # opening the next paragraph. Each of the four statistics is one
    # placeholder, its number with it.
    holding = sorted({t for t in texts if "CurrPaper" in t})
    assert all(t.startswith(("The ", "We ", "Focusing ")) for t in set(texts)), texts
    assert len(holding) == 1 and holding[0].endswith(").") and holding[0].count("\u27e6") == 4, texts
    assert not re.search(r"\d", re.sub("\u27e6\\d+\u27e7", "", holding[0])), holding
    assert all(not t.lstrip().startswith("2") for t in texts), texts
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    glyphs = glyphs_of(output)
    chis = sorted((g for g in glyphs if g[0] == MATH_CHI), key=lambda g: g[3])
    assert len(chis) == 2, glyphs
    for _, size, x, y, _ in chis:
        near = [g for g in glyphs if g[0] == "2" and x < g[2] <= x + size and abs(g[3] - y) < size]
        raised = [g for g in near if g[3] < y - 0.15 * size and g[1] < 0.85 * size]
        lowered = [g for g in near if g[3] > y + 0.1 * size and g[1] < 0.85 * size]
        assert (len(raised), len(lowered)) == (1, 1), (chis, near)


# An accent drawn as a glyph of its own (a Times dieresis) over a letter of
# the math font, as TeX sets \ddot a, inside a running sentence; and the
# same accent over a letter of a word, which stays a word.
ACCENTED = [
    [("Such models show that the average expansion rate is accelerating, that is", "T")],
    [("(", "T"), ("\u00a8", "A"), ("a", "M"), (" ", "T"), ("<", "M"), (" 0), although the constant of F", "T"),
     ("\u00a8", "A"), ("arber is zero.", "T")],
    [("The averaged models do not lead to volume acceleration either, as shown.", "T")],
]


def accented_page(path):
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.ttfonts import TTFont
    from reportlab.pdfgen import canvas

    pdfmetrics.registerFont(TTFont("DejaVuMathTeXGyre", MATH_FONT))
    fonts = dict(FONT, M="DejaVuMathTeXGyre", A="Times-Roman")
    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    for k, pieces in enumerate(ACCENTED):
        x = 72.0
        for n, (text, form) in enumerate(pieces):
            c.setFont(fonts[form], BODY)
            if form == "A":
                # Centred over the letter after it, which takes its place.
                letter = pieces[n + 1][0][0]
                width = c.stringWidth(letter, fonts[pieces[n + 1][1]], BODY)
                c.drawString(x + (width - c.stringWidth(text, fonts[form], BODY)) / 2, 700 - 12 * k, text)
                continue
            c.drawString(x, 700 - 12 * k, text)
            x += c.stringWidth(text, fonts[form], BODY)
    c.showPage()
    c.save()


def test_accent_over_a_formula_letter_goes_with_its_formula(tmp_path, llm_env):
    source = tmp_path / "accent.pdf"
    accented_page(source)
    llm_env.command({"word_for_word": True})
    z.translate(str(source), "{}")
    texts = sent_texts(llm_env)
    assert texts, "nothing was sent"
    # The accented math letter is a placeholder with its accent; the word's
    # accented letter reads as one letter of the word.
    assert all("\u00a8" not in t for t in texts), texts
    assert any("F\u00e4rber" in t for t in texts), texts
    assert any("\u27e6" in t for t in texts), texts
