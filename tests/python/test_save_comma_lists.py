"""Comma lists on hand-made pages saved against the stand-in service, which
answers in Chinese of a translation's length and keeps numbers. An
enumeration running through a sentence is translated whatever plain words
stand in its parentheses or whatever note mark follows its last item: they
are no terms a translator keeps, and neither is the word of a compound such
as "DC-tie" beside its acronym. An answer that merges the items of a list
leaves the English in place, and the warning says why."""


import pytest

from pdf_fixtures import cjk_fonts_present, pdf_chars, save_warnings

SIZE = 10.0
LEFT = 72.0
TOP = 700.0
LEADING = 12.0

# Plain words in parentheses are prose a translator translates.
DIAGRAM = [
    "This diagram, for instance, has 4 inputs (the little circles), with 4, 2, 4, and 4 strands,",
    "respectively; the output (the large circle) has 8 strands.",
]
# A note mark right after the full stop that ends the last item.
TREATMENT = [
    "Paclitaxel is also used for the treatment of small cell lung, esophageal, bladder, head and",
    "neck, cervical, endometrial, gastric, and relapsed or refractory testicular cancer.[5]",
]
ORCHARD = [
    "We grow apples, pears, plums, figs, limes, dates, quinces, apricots, cherries, and kiwis",
    "in the orchard.",
]
# A list whose last item holds a compound of an acronym and a word, which a
# translator writes out in Chinese.
FUELS = [
    "*Other includes wind, solar, biomass, landfill gas, fuel oil, pet coke, and net DC-tie imports",
    "and exports.",
]
FUELS_CHINESE = "*其他包括风能、太阳能、生物质、垃圾填埋气、燃料油、石油焦以及直流联络线净进出口。"

# A paragraph of plain prose under the list, translated on every page.
PROSE = [
    "The weather stayed mild for most of the year and the harvest came early to the valley",
    "so that the farmers could rest before the long winter months set in over the hills.",
]


def list_page(path, lines):
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    c.setFont("Times-Roman", SIZE)
    for k, line in enumerate(lines):
        c.drawString(LEFT, TOP - k * LEADING, line)
    for k, line in enumerate(PROSE):
        c.drawString(LEFT, TOP - 200 - k * LEADING, line)
    c.showPage()
    c.save()


def english_words(lines):
    """The words of three or more letters of the lines."""
    words = "".join(ch if ch.isalpha() else " " for ch in " ".join(lines)).split()
    return {w for w in words if len(w) >= 3}


@pytest.mark.parametrize("lines, answers, translated", [
    (DIAGRAM, None, True),
    (TREATMENT, None, True),
    # The answer merges the ten fruits into one word: the list stays.
    (ORCHARD, {"apples, pears": "我们在果园里种各种水果。"}, False),
    # The items set apart by enumeration commas: all there.
    (ORCHARD, None, True),
    (FUELS, {"DC-tie": FUELS_CHINESE}, True),
    (FUELS, None, True),
], ids=["parenthesised-words", "note-mark-after-last-item", "items-merged", "items-set-apart",
        "compound-written-out", "compound-in-any-answer"])
def test_comma_list_translated_unless_items_are_lost(tmp_path, llm_env, lines, answers, translated):
    pytest.importorskip("reportlab")
    pytest.importorskip("pdfminer")
    source = tmp_path / "page.pdf"
    list_page(source, lines)
    llm_env.command({"answer_words": 1.6})
    llm_env.command({"keep_numbers": True})
    llm_env.command({"answers": answers})
    output = tmp_path / "out.pdf"
    messages = save_warnings(source, output)
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    chars = pdf_chars(output)
    text = "".join(c.get_text() for c in chars)
    # The Chinese drawn where the list stood.
    in_place = [c for c in chars if "ZVK" in c.fontname and TOP - len(lines) * LEADING - 6 < c.y0 < TOP + LEADING]
    left = sorted(w for w in english_words(lines) if w in text)
    if translated:
        assert not left and in_place, (left, messages)
        assert not [m for m in messages if '"incomplete-list"' in m], messages
    else:
        assert english_words(lines) == set(left) and not in_place, text
        assert [m for m in messages if '"incomplete-list"' in m], messages
