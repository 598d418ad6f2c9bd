"""A landscape table on a portrait page shown turned (/Rotate): its text is
drawn turned in the page's own space and stands upright as the page is
shown. It is kept as it stands, and the warning of save names it by its keep
reason, so that no page is silently left in English."""

import warnings

import pytest

import zentavolurmix as z


TABLE_TITLE = "Table 2 Overview of the patient survey and the answers given"
TABLE_ROWS = ["Privacy given during the examination", "Treated with respect by the staff",
              "Told how to take your medication", "Opportunity to ask questions"]


def landscape_page(path, page_rotation, text_turn):
    """A portrait page whose content draws a table's title and rows turned by
    `text_turn` degrees; its /Rotate is `page_rotation`."""
    from reportlab.pdfgen import canvas
    c = canvas.Canvas(str(path), pagesize=(595, 793), invariant=1)
    c.setPageRotation(page_rotation)
    c.saveState()
    c.translate(300, 100) if text_turn == 90 else c.translate(300, 700)
    c.rotate(text_turn)
    c.setFont("Times-Roman", 9)
    y = 0
    for text in [TABLE_TITLE] + TABLE_ROWS:
        c.drawString(0, y, text)
        y -= 12
    c.restoreState()
    c.showPage()
    c.save()
    return path


# Upright once the page is shown turned: the text of a landscape page, which
# is kept and named; sideways on the page as shown: a margin note, kept
# silently.
@pytest.mark.parametrize("page_rotation, text_turn, named", [
    (90, 90, True), (270, -90, True), (-90, -90, True), (0, 90, False), (90, -90, False), (180, 90, False)])
def test_text_of_a_turned_page_kept_is_named(tmp_path, llm_env, page_rotation, text_turn, named):
    pdf = landscape_page(tmp_path / "turned.pdf", page_rotation, text_turn)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        z.save(str(pdf), str(tmp_path / "out.pdf"), "{}")
    messages = [str(w.message) for w in caught]
    letters = sum(c.isalpha() for c in TABLE_TITLE + "".join(TABLE_ROWS))
    if named:
        assert len(messages) == 1 and f'"turned-page" {letters}' in messages[0], messages
    else:
        assert not any("turned-page" in m for m in messages), messages
