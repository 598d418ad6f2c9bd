"""Where a translated paragraph's lines break: no placed line starts with a
closing mark or ends with an opening one, in a paragraph of one column and
in one that runs on into the next column (each column's part is set on its
own, and the repair between the parts moves characters across). The answer
is full of short bracketed notes, so many line ends fall right before a
closing bracket. Read back with pdfminer.six."""

import pytest

import zentavolurmix as z

from pdf_fixtures import cjk_chars, cjk_fonts_present

SIZE = 10.0
LEADING = 12.0
TOP = 700.0
FOOT = 90.0
WIDTH = 230.0
LEFT_COLUMN = 72.0
RIGHT_COLUMN = 320.0
ENGLISH = (
    "Bracketed notes follow many terms of this paragraph, since the reader of a survey wants each "
    "abbreviation spelled out where it first appears, together with the year of the work that "
    "introduced it and the name of the data set it was measured on. The paragraph goes on long "
    "enough to fill a column, so that its translation is set on many lines and several of those "
    "lines end right where a note closes, which is where a careless line breaker would leave the "
    "closing bracket to start the next line on its own."
)
IDEOGRAPHS = "模型方法数据结果实验系统任务语言文本分析特征网络训练评估问题工作研究"
CLOSING = set("!),.:;?]}、。〉》」』】〕］｝”’！），：；？")
OPENING = set("(<[{〈《「『【〔［｛“‘（")


def bracketed_answer(count):
    """Terms with a one- or two-character note in fullwidth brackets after
    them, of varied lengths, so that the notes close at every offset."""
    pieces = []
    for i in range(count):
        term = "".join(IDEOGRAPHS[(i * 7 + k) % len(IDEOGRAPHS)] for k in range(2 + i % 4))
        note = "".join(IDEOGRAPHS[(i * 5 + k) % len(IDEOGRAPHS)] for k in range(1 + i % 2))
        pieces.append(f"{term}（{note}）")
    return "".join(pieces) + "。"


def paragraph_page(path, columns):
    """The paragraph in Times at 10 pt on lines of WIDTH: in one column, or
    its first half ending at the foot of the left column and the rest at the
    top of the right."""
    from reportlab.lib.utils import simpleSplit
    from reportlab.pdfgen import canvas

    lines = simpleSplit(ENGLISH, "Times-Roman", SIZE, WIDTH)
    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Times-Roman", SIZE)
    split = len(lines) // 2 if columns == 2 else len(lines)
    first_top = FOOT + LEADING * (split - 1) if columns == 2 else TOP
    for i, line in enumerate(lines):
        if i < split:
            c.drawString(LEFT_COLUMN, first_top - LEADING * i, line)
        else:
            c.drawString(RIGHT_COLUMN, TOP - LEADING * (i - split), line)
    c.showPage()
    c.save()


def placed_lines(chars):
    """Our characters grouped by column and baseline, each line's text left
    to right."""
    rows = {}
    for ch in chars:
        column = 0 if ch.x0 < RIGHT_COLUMN - SIZE else 1
        rows.setdefault((column, round(ch.matrix[5], 1)), []).append(ch)
    return ["".join(ch.get_text() for ch in sorted(row, key=lambda ch: ch.x0)).strip() for row in rows.values()]


@pytest.mark.parametrize("columns", [1, 2])
# Answers of these lengths set many line ends right before a closing bracket.
@pytest.mark.parametrize("notes", [30, 32, 34, 36])
def test_no_placed_line_starts_with_a_closing_mark(tmp_path, llm_env, columns, notes):
    pytest.importorskip("reportlab")
    pytest.importorskip("pdfminer")
    answer = bracketed_answer(notes)
    llm_env.command({"answers": {"Bracketed notes": answer}})
    source = tmp_path / "page.pdf"
    paragraph_page(source, columns)
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output), None) is None
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this system")
    lines = [line for line in placed_lines(cjk_chars(output)) if line]
    # The whole answer is drawn, on several lines.
    assert "".join(sorted("".join(lines))) == "".join(sorted(answer)), lines
    assert len(lines) >= 4, lines
    assert not [line for line in lines if line[0] in CLOSING], lines
    assert not [line for line in lines if line[-1] in OPENING], lines
