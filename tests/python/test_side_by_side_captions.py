"""Two figures side by side, each with its caption under it: the captions'
lines share baselines, and the gap between the two blocks is barely wider
than the word spaces around it (a few points at 9 pt). Each caption is a
unit of its own and its translation stays in its own column, with the
second label's number drawn. A hand-made reportlab page, saved against the
stand-in service."""

import logging
import re
import subprocess

import pytest
import zentavolurmix as z

from pdf_fixtures import sent_texts

logging.disable(logging.CRITICAL)

LEFT = [
    ("Fig. 5.", "Control message encoding process. The"),
    ("", "check is calculated from the message, which is"),
    ("", "then combined with the identity of the receiver,"),
    ("", "and the result is appended at the end of the"),
    ("", "packet."),
]
RIGHT = [
    ("Fig. 6.", "The distribution of control messages inside"),
    ("", "the control channel. The bits inside the channel"),
    ("", "are aligned in order and then grouped into"),
    ("", "elements. Each control message occupies several"),
    ("", "consecutive elements."),
]
SIZE = 9
LEFT_X = 46
TOP = 600
# Each caption's lines are justified to this width (points).
COLUMN = 185
# The space after a caption's label (points): wider than a word space.
LABEL_SPACE = 5.0


def page(path, gap):
    """Both captions justified to COLUMN points, the left one from LEFT_X
    ending `gap` points before the right one. As TeX sets them: each word
    placed on its own (no space glyphs), the label set off by LABEL_SPACE,
    and the lines justified by letter spacing, so the word spaces stay near
    their natural width, as in the captions this was seen in."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    right_x = LEFT_X + COLUMN + gap
    c.rect(LEFT_X, TOP + 20, COLUMN, 120)
    c.rect(right_x, TOP + 20, COLUMN, 120)
    space = c.stringWidth(" ", "Times-Roman", SIZE)
    for x, lines in ((LEFT_X, LEFT), (right_x, RIGHT)):
        for i, (label, text) in enumerate(lines):
            words = [(label, "Times-Bold")] if label else []
            words += [(w, "Times-Roman") for w in text.split()]
            spaces = [LABEL_SPACE if k == 0 and label else space for k in range(len(words) - 1)]
            natural = sum(c.stringWidth(w, f, SIZE) for w, f in words) + sum(spaces)
            chars = sum(len(w) for w, _ in words)
            # The last line of a paragraph is set at its natural width.
            spacing = 0 if i == len(lines) - 1 else (COLUMN - natural) / chars
            at = x
            for k, (w, font) in enumerate(words):
                t = c.beginText(at, TOP - 11 * i)
                t.setFont(font, SIZE)
                t.setCharSpace(spacing)
                t.textOut(w)
                c.drawText(t)
                at += c.stringWidth(w, font, SIZE) + spacing * len(w) + (spaces[k] if k < len(spaces) else 0)
    c.showPage()
    c.save()
    return right_x


def words_in_box(pdf, x0, x1, y0, y1):
    """The words pdftotext reads in the box (top-left origin, points)."""
    html = subprocess.run(["pdftotext", "-bbox", str(pdf), "-"], capture_output=True, text=True, check=True).stdout
    out = []
    for m in re.finditer(r'xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<', html):
        a, b, c, d = (float(v) for v in m.groups()[:4])
        if a >= x0 and c <= x1 and b >= y0 and d <= y1:
            out.append(m.group(5))
    return out


@pytest.mark.parametrize("gap", [pytest.param(6.5, id="six-and-a-half-points"), pytest.param(8, id="eight-points")])
def test_captions_side_by_side_stay_apart(tmp_path, llm_env, gap):
    source = tmp_path / "captions.pdf"
    right_x = page(source, gap)
    out = tmp_path / "out.pdf"
    llm_env.command({"answer_words": 1.6})
    llm_env.command({"keep_numbers": True})
    z.save(str(source), str(out))
    sent = sent_texts(llm_env)
    left = [t for t in sent if "calculated" in t]
    right = [t for t in sent if "distribution" in t]
    assert len(left) == 1 and len(right) == 1, sent
    # Neither caption carries a word of the other.
    assert "distribution" not in left[0] and "grouped" not in left[0], left[0]
    assert "calculated" not in right[0] and "packet" not in right[0], right[0]
    # The second label's number is drawn in its own column, on the caption's rows.
    top = 792 - TOP - SIZE - 2
    right_words = words_in_box(out, right_x - 1, 612, top, 792 - TOP + 11 * 5)
    assert any("6" in w for w in right_words), right_words
    left_words = words_in_box(out, 0, right_x - 1, top, 792 - TOP + 11 * 5)
    assert any("5" in w for w in left_words), left_words
    assert not any("6" in w for w in left_words), left_words
