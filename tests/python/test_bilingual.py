"""Bilingual documents end to end against the stand-in service: side-by-side
(the untranslated page left, its translation right, on one wide page) and
alternating (the untranslated page, then its translation); the outline,
named destinations, page labels and links still name the translated pages;
links over replaced text follow it; hostile source resources still save."""

import json
import subprocess

import pytest

import zentavolurmix as z
from pdf_fixtures import build_pdf, cjk_fonts_present, stream

pypdf = pytest.importorskip("pypdf")

SIDE_BY_SIDE = json.dumps({"output_mode": "bilingual", "bilingual_layout": "side-by-side"})
ALTERNATING = json.dumps({"output_mode": "bilingual", "bilingual_layout": "alternating"})
OVERLAY = json.dumps({"output_mode": "bilingual", "bilingual_layout": "overlay"})
LAYOUTS = {"side-by-side": SIDE_BY_SIDE, "alternating": ALTERNATING}


def qpdf_check(path):
    check = subprocess.run(["qpdf", "--check", str(path)], capture_output=True, text=True)
    assert check.returncode == 0, check.stdout + check.stderr


def render(path, page, tmp_path):
    """The page rendered in grey at 20 dpi: (width, height, pixel rows)."""
    prefix = tmp_path / "render"
    subprocess.run(["pdftoppm", "-gray", "-r", "20", "-f", str(page), "-l", str(page), "-singlefile",
                    str(path), str(prefix)], check=True, capture_output=True)
    data = (tmp_path / "render.pgm").read_bytes()
    # Binary PGM: P5, width height, maxval, then the pixels.
    fields = data.split(maxsplit=4)
    width, height = int(fields[1]), int(fields[2])
    pixels = fields[4][-width * height:]
    return width, height, [pixels[r * width:(r + 1) * width] for r in range(height)]


def ink(rows, x0, x1):
    """Drawn pixels in columns x0..x1 of the rendered rows (at 20 dpi the
    thin strokes of a regular face come out grey, not black)."""
    return sum(1 for row in rows for v in row[x0:x1] if v < 192)


def save(source, output, options):
    assert z.save(str(source), str(output), options) is None
    qpdf_check(output)
    return pypdf.PdfReader(str(output))


@pytest.mark.slow
@pytest.mark.parametrize("layout", LAYOUTS)
def test_every_paper_composes_into_a_sound_bilingual_file(corpus, tmp_path, llm_env, layout):
    papers = sorted((corpus / "papers").glob("*.pdf"))
    assert papers
    for source in papers:
        output = tmp_path / f"{source.stem}-{layout}.pdf"
        written = save(source, output, LAYOUTS[layout])
        n = len(pypdf.PdfReader(str(source)).pages)
        assert len(written.pages) == (n if layout == "side-by-side" else 2 * n), source.name
        if layout == "side-by-side":
            width, height, rows = render(output, 1, tmp_path)
            assert ink(rows, 0, width // 2) > 0 and ink(rows, width // 2, width) > 0, source.name
        else:
            for page in (1, 2):
                _, _, rows = render(output, page, tmp_path)
                assert ink(rows, 0, len(rows[0])) > 0, (source.name, page)


def link_rects(page):
    """(Rect, URI or destination) of every Link annotation of the page."""
    out = []
    for annot in page.get("/Annots") or []:
        a = annot.get_object()
        if a.get("/Subtype") != "/Link":
            continue
        action = a.get("/A")
        target = action.get_object().get("/URI") if action is not None else None
        if target is None:
            target = str(a.get("/Dest"))
        out.append(([float(v) for v in a["/Rect"]], str(target)))
    return out


def outline_pages_from_qpdf(path):
    data = json.loads(subprocess.run(["qpdf", "--json", "--json-key=outlines", str(path)], capture_output=True,
                                     text=True, check=True).stdout)
    items, stack = [], list(data["outlines"])
    while stack:
        item = stack.pop()
        items.append(item)
        stack.extend(item.get("kids", []))
    return items


@pytest.mark.slow
def test_ephaptic_outline_destinations_labels_and_links_name_the_translated_pages(corpus, tmp_path, llm_env):
    source = corpus / "papers" / "ephaptic-coupling.pdf"
    replaced = save(source, tmp_path / "replace.pdf", None)
    n = len(replaced.pages)
    dests = {name: replaced.get_destination_page_number(d) for name, d in replaced.named_destinations.items()}
    assert len(dests) > 50
    assert sum(len(link_rects(p)) for p in pypdf.PdfReader(str(source)).pages) == 64
    # Those the rewrite kept (moved onto their text, or over text it left).
    links = [link_rects(p) for p in replaced.pages]
    assert sum(map(len, links)) > 0
    for layout, options in LAYOUTS.items():
        path = tmp_path / f"{layout}.pdf"
        written = save(source, path, options)
        # The translated page of source page k.
        shown = (lambda k: k) if layout == "side-by-side" else (lambda k: 2 * k + 1)
        items = outline_pages_from_qpdf(path)
        assert items and all(item.get("destpageposfrom1") for item in items), layout
        for name, k in dests.items():
            assert written.get_destination_page_number(written.named_destinations[name]) == shown(k), (layout, name)
        if layout == "side-by-side":
            assert written.page_labels == [str(217 + k) for k in range(n)]
        else:
            assert written.page_labels == [str(217 + k // 2) for k in range(2 * n)]
        for k in range(n):
            w = float(replaced.pages[k].mediabox.width)
            expected = [([r[0] + w, r[1], r[2] + w, r[3]] if layout == "side-by-side" else r, t)
                        for r, t in links[k]]
            got = link_rects(written.pages[shown(k)])
            assert len(got) == len(expected), (layout, k)
            for (rect, target), (want, want_target) in zip(got, expected):
                assert target == want_target
                assert rect == pytest.approx(want, abs=0.01), (layout, k)
            if layout == "alternating":
                assert link_rects(written.pages[2 * k]) == []


def links_fixture(path):
    """A reportlab page with three links: over a URL the translation keeps,
    over words it translates, and over a URL the text holds twice."""
    from reportlab.lib.pagesizes import letter
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=letter)
    c.setFont("Helvetica", 11)
    lines = [
        (700, "Our data are available at ", "https://example.org/data/set", " for everyone who asks."),
        (660, "The concentration of ", "calcium changed", " slowly during the recording of the cells."),
        (620, "See ", "https://example.org/x", " and again https://example.org/x in the methods section."),
    ]
    rects = []
    for y, before, linked, after in lines:
        c.drawString(72, y, before + linked + after)
        x0 = 72 + c.stringWidth(before, "Helvetica", 11)
        x1 = x0 + c.stringWidth(linked, "Helvetica", 11)
        rect = (x0, y - 2, x1, y + 9)
        c.linkURL("https://example.org/target", rect, relative=0, thickness=0)
        rects.append(rect)
    c.showPage()
    c.save()
    return rects


def uri_links(page):
    return [([float(v) for v in a.get_object()["/Rect"]], a.get_object().get("/QuadPoints"))
            for a in page.get("/Annots") or [] if a.get_object().get("/Subtype") == "/Link"]


def test_links_follow_their_text_in_replace_mode_and_stay_in_overlay(tmp_path, llm_env):
    source = tmp_path / "links.pdf"
    rects = links_fixture(source)
    replaced_path = tmp_path / "replaced.pdf"
    replaced = save(source, replaced_path, None)
    if not cjk_fonts_present(replaced_path):
        pytest.skip("no CJK font on this machine: nothing is replaced")
    kept = uri_links(replaced.pages[0])
    # Every link stays, each over the text that now stands for its words: the
    # URL link on the URL in the translated run (and so moved), the link
    # over translated words on their translation, the link over the URL the
    # line holds twice on the first of the two.
    assert len(kept) == 3, kept

    def text_under(rect):
        words = subprocess.run(["pdftotext", "-x", str(int(rect[0])), "-y", str(int(792 - rect[3])),
                                "-W", str(int(rect[2] - rect[0]) + 1), "-H", str(int(rect[3] - rect[1]) + 1),
                                str(replaced_path), "-"], capture_output=True, text=True, check=True).stdout
        return words.replace(" ", "").replace("\n", "")

    under = [text_under(rect) for rect, _ in kept]
    assert all(quads is None for _, quads in kept)
    url = [k for k, text in enumerate(under) if "example.org/data/set" in text]
    assert len(url) == 1, under
    assert kept[url[0]][0] != pytest.approx(list(rects[0]), abs=0.5), "it moved"
    assert any("example.org/x" in text for text in under), under
    # The link over translated words marks Chinese, not the English it stood on.
    words = [text for text in under if "example.org" not in text]
    assert len(words) == 1 and words[0] and not any(c.isascii() and c.isalpha() for c in words[0]), under

    overlay = save(source, tmp_path / "overlay.pdf", OVERLAY)
    assert len(uri_links(overlay.pages[0])) == 3, "overlay keeps every link over its words"


def wrapped_url_fixture(path, url):
    """A paragraph whose second line holds a long URL under a link."""
    from reportlab.pdfgen import canvas

    before = "the whole data set is kept at "
    lines = ["We measured the concentration of calcium in every cell of the culture",
             before + url + " for",
             "everyone who wants to check the results of this study again later on.",
             "The recording lasted one hour and the bath was changed every ten minutes."]
    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Helvetica", 11)
    for i, line in enumerate(lines):
        y = 700 - 14 * i
        c.drawString(72, y, line)
        if i == 1:
            x0 = 72 + c.stringWidth(before, "Helvetica", 11)
            c.linkURL(url, (x0, y - 2, x0 + c.stringWidth(url, "Helvetica", 11), y + 9), relative=0, thickness=0)
    c.showPage()
    c.save()


def test_a_link_over_a_url_the_translation_wraps_gets_one_annotation_per_line(tmp_path, llm_env):
    # Answers three times as long as the source put the kept URL across a
    # line break of the translated paragraph.
    llm_env.command({"answer_scale": 3})
    url = "https://example.org/" + "a" * 25
    source = tmp_path / "wrapped.pdf"
    wrapped_url_fixture(source, url)
    output = tmp_path / "out.pdf"
    saved = save(source, output, None)
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine: nothing is replaced")
    links = uri_links(saved.pages[0])
    assert len(links) == 2, links
    pieces = []
    for rect, quads in links:
        assert quads is None
        words = subprocess.run(["pdftotext", "-x", str(int(rect[0])), "-y", str(int(792 - rect[3])),
                                "-W", str(int(rect[2] - rect[0]) + 1), "-H", str(int(rect[3] - rect[1]) + 1),
                                str(output), "-"], capture_output=True, text=True, check=True).stdout
        pieces.append("".join(words.split()))
    # Top line first: the two pieces spell the URL.
    assert "".join(pieces) == url, pieces


def hostile_pdf():
    """Source resources with a dangling reference, a reference cycle and a
    100,000-object chain; a root Pages node whose Rotate and CropBox the
    page overrides; a second page whose second content stream is broken
    Flate data."""
    text = (b"BT /F1 12 Tf 72 700 Td (The concentration of calcium changed slowly during the recording.) Tj ET\n"
            b"BT /F1 12 Tf 72 660 Td (The cells were kept in a bath of artificial fluid for one hour.) Tj ET")
    chain_start = 12
    chain = 100000
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Rotate 90 /CropBox [0 0 306 396] /MediaBox [0 0 612 792] >>",
        "<< /Type /Page /Parent 2 0 R /Rotate 0 /CropBox [0 0 612 792] /Contents 5 0 R /Resources 7 0 R >>",
        "<< /Type /Page /Parent 2 0 R /Rotate 0 /CropBox [0 0 612 792] /Contents [5 0 R 6 0 R] /Resources 7 0 R >>",
        stream("", text),
        stream("/Filter /FlateDecode", b"this is not deflated data at all" * 4),
        f"<< /Font << /F1 8 0 R /F9 99999999 0 R >> /Properties << /P1 9 0 R /P2 {chain_start} 0 R >> >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /Extra 10 0 R >>",
        "<< /Next 10 0 R >>",
        "<< /Next 9 0 R /Back 11 0 R >>",
        "[10 0 R 123456 0 R]",
    ]
    for k in range(chain - 1):
        objects.append(f"[{chain_start + k + 1} 0 R]")
    objects.append("(end of the chain)")
    return build_pdf(objects)


@pytest.mark.parametrize("layout", LAYOUTS)
def test_hostile_source_resources_still_save_whole_and_upright(tmp_path, llm_env, layout):
    source = tmp_path / "hostile.pdf"
    source.write_bytes(hostile_pdf())
    output = tmp_path / "out.pdf"
    written = save(source, output, LAYOUTS[layout])
    assert len(written.pages) == (2 if layout == "side-by-side" else 4)
    fonts = subprocess.run(["pdffonts", str(output)], capture_output=True, text=True, check=True).stdout
    assert "Helvetica" in fonts
    for page in range(1, len(written.pages) + 1):
        width, height, rows = render(output, page, tmp_path)
        # Upright and uncut: the page's own Rotate 0 and full media box, not
        # the root's Rotate 90 or its half-size CropBox.
        if layout == "side-by-side":
            assert (width, height) == pytest.approx((2 * 170, 220), abs=2), page
            assert ink(rows, 0, width // 2) > 0 and ink(rows, width // 2, width) > 0, page
        else:
            assert (width, height) == pytest.approx((170, 220), abs=2), page
            assert ink(rows, 0, width) > 0, page


def test_overlay_keeps_the_english_and_adds_the_chinese(tmp_path, llm_env):
    source = tmp_path / "links.pdf"
    links_fixture(source)
    output = tmp_path / "overlay.pdf"
    save(source, output, OVERLAY)
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    text = subprocess.run(["pdftotext", str(output), "-"], capture_output=True, text=True, check=True).stdout
    assert "The concentration of calcium changed" in text
    assert "https://example.org/data/set" in text
    assert any("\u3400" <= ch <= "\u9fff" for ch in text)


def cropped_page_fixture(path):
    """A 700 x 900 media box cut by a crop box to (50, 50, 650, 850), as a
    printer's file is: a paragraph inside, a block of crop marks in the right
    and in the left margin, outside what a viewer shows."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(700, 900), invariant=1)
    c.setCropBox((50, 50, 650, 850))
    c.setFont("Times-Roman", 11)
    c.drawString(90, 780, "The trial enrolled patients in two hospitals over one year.")
    c.rect(655, 300, 40, 300, stroke=0, fill=1)
    c.rect(5, 300, 40, 300, stroke=0, fill=1)
    c.showPage()
    c.save()


@pytest.mark.parametrize("layout", LAYOUTS)
def test_a_cropped_page_is_composed_from_what_a_viewer_shows(tmp_path, llm_env, layout):
    pytest.importorskip("reportlab")
    source = tmp_path / "cropped.pdf"
    cropped_page_fixture(source)
    output = tmp_path / "cropped-out.pdf"
    written = save(source, output, LAYOUTS[layout])
    shown = [(p.cropbox.left, p.cropbox.bottom, p.cropbox.right, p.cropbox.top) for p in written.pages]
    if layout == "side-by-side":
        assert shown == [(50, 50, 1250, 850)]
    else:
        assert shown == [(50, 50, 650, 850)] * 2
    for page in range(1, len(written.pages) + 1):
        width, height, rows = render(output, page, tmp_path)
        # 20 dpi: 600 points are 167 pixels. The marks stood 5 points
        # outside the crop box on either side: no ink of them may reach the
        # edge columns of either half of the page.
        half = round(600 * 20 / 72)
        assert (width, height) == pytest.approx((half * (2 if layout == "side-by-side" else 1), 800 * 20 / 72),
                                                abs=1), page
        # The marks span rows 69..153 (points 250..550 from the crop box's top).
        for start in range(0, width, half):
            for x0, x1 in ((start, start + 3), (start + half - 3, start + half)):
                assert ink(rows[75:150], x0, x1) == 0, (page, x0)
        assert ink(rows, 0, width) > 0, page
