#!/bin/sh
# Writes seed inputs for the fuzz targets from the shared corpus, one folder
# per target under the seed directory:
#   lexer/     decoded content streams (page contents and form XObjects)
#   cmap/      decoded ToUnicode and embedded encoding CMaps
#   sfnt/      embedded TrueType and OpenType programs, and their bare cmap tables
#   document/  the smaller corpus files themselves, and a few small pages
#              made here with reportlab (uncompressed, so that mutations
#              reach their text): the rewrite target starts from these too
# The seeds are derived from other people's files: they stay under build/ and
# are never committed.
#   fuzz/make_seeds.sh [corpus-dir] [seed-dir]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
corpus=${1:-"$here/../shared/corpus"}
seeds=${2:-"$here/build/fuzz-seeds"}
mkdir -p "$seeds/lexer" "$seeds/cmap" "$seeds/sfnt" "$seeds/document"
python3 - "$corpus" "$seeds" <<'PY'
import hashlib, logging, pathlib, struct, sys
logging.disable(logging.CRITICAL)
from pypdf import PdfReader

corpus, seeds = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
MAX_SEED = 64 * 1024        # longer streams are cut: the fuzzer mutates small inputs best
MAX_FONT = 256 * 1024       # font programs are kept whole (cutting breaks their offsets)
MAX_DOCUMENT = 96 * 1024    # whole files: only the small ones
MAX_PER_FILE = 4
counts = {"lexer": 0, "cmap": 0, "sfnt": 0, "document": 0}


def write(target, data):
    if not data:
        return
    name = hashlib.sha1(data).hexdigest()[:16]
    path = seeds / target / name
    if not path.exists():
        path.write_bytes(data)
        counts[target] += 1


def cmap_table(program):
    """The bare cmap table of an sfnt program, or None."""
    if len(program) < 12:
        return None
    count = struct.unpack_from(">H", program, 4)[0]
    for k in range(count):
        at = 12 + 16 * k
        if at + 16 > len(program):
            return None
        tag, _, offset, length = struct.unpack_from(">4sIII", program, at)
        if tag == b"cmap":
            return program[offset:offset + length] or None
    return None


def font_dicts(resources, seen):
    fonts = resources.get("/Font") if resources else None
    if not fonts:
        return
    for name in list(fonts):
        font = fonts[name].get_object()
        if id(font) in seen:
            continue
        seen.add(id(font))
        yield font
        for descendant in font.get("/DescendantFonts", []) or []:
            yield descendant.get_object()


for path in sorted(corpus.rglob("*.pdf")):
    if path.stat().st_size <= MAX_DOCUMENT:
        write("document", path.read_bytes())
    try:
        reader = PdfReader(str(path), strict=False)
        contents, seen = [], set()
        for page in reader.pages[:2]:
            data = page.get_contents()
            if data is not None:
                contents.append(data.get_data())
            resources = page.get("/Resources")
            xobjects = resources.get("/XObject", {}) if resources else {}
            for name in list(xobjects)[:2]:
                x = xobjects[name].get_object()
                if x.get("/Subtype") == "/Form":
                    contents.append(x.get_data())
            for font in font_dicts(resources, seen):
                for key in ("/ToUnicode", "/Encoding"):
                    value = font.get(key)
                    if value is not None and hasattr(value.get_object(), "get_data"):
                        write("cmap", value.get_object().get_data()[:MAX_SEED])
                descriptor = font.get("/FontDescriptor")
                descriptor = descriptor.get_object() if descriptor is not None else {}
                for key in ("/FontFile2", "/FontFile3"):
                    if key in descriptor:
                        program = descriptor[key].get_object().get_data()
                        if len(program) <= MAX_FONT:
                            write("sfnt", program)
                        table = cmap_table(program)
                        if table:
                            write("sfnt", table[:MAX_SEED])
        for data in contents[:MAX_PER_FILE]:
            write("lexer", data[:MAX_SEED])
    except Exception:
        continue


def made_pages():
    """Small uncompressed pages of English text: a heading and paragraph, a
    list, a framed label, two columns, a link, several pages."""
    import io
    try:
        from reportlab.pdfgen import canvas
    except ImportError:
        return
    words = ("The results show that the proposed method improves the accuracy of the "
             "model on every data set we tried, while the cost stays the same.")

    def page(draw, pages=1):
        out = io.BytesIO()
        c = canvas.Canvas(out, pagesize=(612, 792), pageCompression=0)
        for n in range(pages):
            draw(c, n)
            c.showPage()
        c.save()
        return out.getvalue()

    def heading_paragraph(c, n):
        c.setFont("Helvetica-Bold", 14)
        c.drawString(72, 720, f"{n + 1} Introduction")
        c.setFont("Helvetica", 10)
        for i in range(6):
            c.drawString(72, 700 - 12 * i, words[i * 10:i * 10 + 70])

    def bullets(c, n):
        c.setFont("Times-Roman", 11)
        for i, item in enumerate(["First, the data are cleaned.", "Second, the model is trained.",
                                  "Third, the results are checked."]):
            c.drawString(72, 700 - 14 * i, "\u2022")
            c.drawString(84, 700 - 14 * i, item)

    def framed_label(c, n):
        c.saveState()
        c.rect(70, 696, 60, 16)
        c.setFont("Helvetica", 10)
        c.drawString(74, 700, "Figure 1")
        c.restoreState()
        c.setFont("Helvetica", 10)
        c.drawString(72, 670, "A caption that explains what the figure shows.")

    def two_columns(c, n):
        c.setFont("Helvetica", 9)
        for i in range(8):
            c.drawString(72, 700 - 11 * i, words[i * 8:i * 8 + 40])
            c.drawString(320, 700 - 11 * i, words[i * 6:i * 6 + 40])

    def link(c, n):
        c.setFont("Helvetica", 10)
        c.drawString(72, 700, "See https://example.org/paper for the code.")
        c.linkURL("https://example.org/paper", (90, 696, 250, 710))
        c.setFont("Courier", 10)
        c.drawString(72, 680, "x = f(y) + 2")

    for draw, pages in ((heading_paragraph, 1), (bullets, 1), (framed_label, 1), (two_columns, 1),
                        (link, 1), (heading_paragraph, 3)):
        write("document", page(draw, pages))


made_pages()
print(" ".join(f"{target}: {n}" for target, n in counts.items()), f"new seeds in {seeds}")
PY
