"""A line of running text set apart on its own (a list item of one line, a
sentence between two displays) whose translation takes it on no single line,
even at the smallest size, goes on over the free room under it, as a
paragraph of several lines does, instead of keeping its English.
Hand-made reportlab pages saved against the stand-in service, which answers
with Chinese about as wide as the English it stands for."""

import logging
import warnings

import pytest
import zentavolurmix as z

from pdf_fixtures import cjk_chars, cjk_fonts_present, pdf_chars

logging.disable(logging.CRITICAL)

SIZE = 10
BODY, LABEL, TEXT = 72, 83, 94

PARAGRAPH = [
    "Hundreds of special-purpose programs have been written over the past",
    "years that process large amounts of raw data; the library has been used",
    "across a wide range of domains within the company, including:",
]
ITEMS = [
    "large-scale machine learning problems and their training,",
    "clustering problems for the news and product pages of the site,",
    "extraction of data used to produce reports of popular queries,",
]
AFTER = [
    "The number of separate programs checked into the primary source code",
    "management system grew from none in early spring to almost a thousand.",
]


def draw_page(path, item_gap):
    """The paragraph, then the items one line each, `item_gap` from
    baseline to baseline, then the closing paragraph."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    c.setFont("Times-Roman", SIZE)
    y = 700.0
    for line in PARAGRAPH:
        c.drawString(BODY, y, line)
        y -= 12
    y -= item_gap - 12
    for item in ITEMS:
        c.drawString(LABEL, y, "\u2022")
        c.drawString(TEXT, y, item)
        y -= item_gap
    for line in AFTER:
        c.drawString(BODY, y, line)
        y -= 12
    c.showPage()
    c.save()


def item_baselines(item_gap):
    top = 700.0 - 2 * 12 - item_gap
    return [top - k * item_gap for k in range(len(ITEMS))]


def save(tmp_path, llm_env, item_gap):
    pytest.importorskip("reportlab")
    pytest.importorskip("pdfminer")
    source = tmp_path / "items.pdf"
    draw_page(source, item_gap)
    # One ideograph per character of the source: wider than any of the
    # items' lines at the smallest size the fit may take.
    llm_env.command({"answer_scale": 1})
    output = tmp_path / "out.pdf"
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    return output, [str(w.message) for w in caught]


def test_a_one_line_item_goes_on_over_the_room_under_it(tmp_path, llm_env):
    gap = 30.0
    output, warned = save(tmp_path, llm_env, gap)
    assert not [w for w in warned if "overflow" in w], warned
    # No English of the items is left, and their translations stand each
    # between its own baseline and the next item's text: none reaches the
    # top of the line under it (0.8 of its size over its baseline).
    left = [c.get_text() for c in pdf_chars(output)
            if "ZVKCJK" not in c.fontname and c.x0 >= TEXT - 1 and c.get_text().isalpha()
            and any(abs(c.matrix[5] - y) < 1 for y in item_baselines(gap))]
    assert not left, "".join(left)
    tops = item_baselines(gap)[1:] + [item_baselines(gap)[-1] - gap]
    for baseline, next_top in zip(item_baselines(gap), [t + 0.8 * SIZE for t in tops]):
        chars = [c for c in cjk_chars(output) if baseline + SIZE >= c.matrix[5] > next_top]
        assert chars, baseline
        assert min(c.y0 for c in chars) >= next_top - 0.5, (baseline, min(c.y0 for c in chars), next_top)
