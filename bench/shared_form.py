#!/usr/bin/env python3
"""Times `save` on documents whose every page draws one form XObject holding a
four-line paragraph (a letterhead or a disclaimer), against the same
documents with that paragraph drawn on each page directly:

    python3 bench/shared_form.py [--pages 400,800,1600] [--keep DIR]

Each page also holds a short body paragraph of its own. The documents are
made with reportlab; the translations come from the tests' stand-in service
on 127.0.0.1. Each document is first translated once to fill a checkpoint
file, so the timed save (a fresh process on that warm checkpoint) measures
the rewrite and the file, not HTTP. Printed per document: the pages, the
save's wall time, its time per page, and the ratio of that time per page to
the one of the smallest document of its kind: a save that grows linearly in
pages keeps that ratio near 1 (the form's text must not make each page look
at every other page).

Figures of 2026-12-12, 8 cores shared with other builds (load about 30),
save's wall time, 400 / 800 / 1,600 pages:

  shared form, before the operations' facts were gathered once:
                                       12.6 / 42.6 / 150.5 s  (ratio 1.00 / 1.68 / 2.97)
  shared form, after:                   2.7 /  4.3 /   7.8 s  (ratio 1.00 / 0.81 / 0.73)
  drawn per page, before:               3.2 /  4.5 /   8.4 s
  drawn per page, after:                3.6 /  4.9 /   8.8 s

--keep DIR keeps the generated and saved files there (to compare the saved
bytes of two builds). The module measured is the one `python3` imports: to
measure a build of your own, put its folder first on PYTHONPATH. Run by hand;
never a timed test."""

import json
import os
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
sys.path.insert(0, str(ROOT / "tests" / "support"))

from llm_server import LlmServer  # noqa: E402

FORM_LINES = [
    "This document is provided for information only and carries no warranty of",
    "any kind. The figures reported here were measured on the systems described",
    "in the appendix; results on other systems may differ. Reproduction of this",
    "page is permitted provided that this notice is kept with every copy made.",
]

BODY_LINES = [
    "Section {page} describes how the measurements of this page were taken and",
    "which parts of the test set were used to check them against earlier runs.",
]

RUNNER = """
import sys, time, warnings
import zentavolurmix as z
warnings.simplefilter("ignore")
call, path, output, options = sys.argv[1:5]
start = time.perf_counter()
if call == "translate":
    z.translate(path, options)
else:
    z.save(path, output, options)
print(time.perf_counter() - start)
"""


def make_document(path, pages, shared_form):
    from reportlab.lib.pagesizes import letter
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=letter, pageCompression=0)

    def paragraph(target, lines, top):
        text = target.beginText(72, top)
        text.setFont("Times-Roman", 10)
        for line in lines:
            text.textLine(line)
        target.drawText(text)

    if shared_form:
        c.beginForm("notice")
        paragraph(c, FORM_LINES, 120)
        c.endForm()
    for page in range(pages):
        paragraph(c, [line.format(page=page + 1) for line in BODY_LINES], 700)
        if shared_form:
            c.doForm("notice")
        else:
            paragraph(c, FORM_LINES, 120)
        c.showPage()
    c.save()


def run(call, path, output, options):
    proc = subprocess.run([sys.executable, "-c", RUNNER, call, str(path), str(output), json.dumps(options)],
                          capture_output=True, text=True)
    if proc.returncode != 0:
        raise RuntimeError(f"{call} of {path.name} failed: {proc.stderr.strip()[-500:]}")
    return float(proc.stdout.strip().splitlines()[-1])


def main(argv):
    page_counts = [400, 800, 1600]
    if "--pages" in argv:
        page_counts = [int(n) for n in argv[argv.index("--pages") + 1].split(",")]
    keep = Path(argv[argv.index("--keep") + 1]) if "--keep" in argv else None
    options = {"jobs": 8}
    with LlmServer() as server, tempfile.TemporaryDirectory(prefix="zvk-shared-form-") as scratch:
        directory = keep or Path(scratch)
        directory.mkdir(parents=True, exist_ok=True)
        server.command({"answer_scale": 3})  # answers about as long as real ones
        os.environ["ZVK_LLM_API_KEY"] = "sk-bench"
        os.environ["ZVK_LLM_BASE_URL"] = server.base_url
        print(f"{'document':24} {'pages':>6} {'translate':>10} {'save':>9} {'ms/page':>8} {'ratio':>6}")
        for shared_form in (True, False):
            kind = "shared form" if shared_form else "drawn per page"
            first_per_page = None
            for pages in page_counts:
                stem = f"{'form' if shared_form else 'direct'}-{pages}"
                source = directory / f"{stem}.pdf"
                output = directory / f"{stem}-saved.pdf"
                make_document(source, pages, shared_form)
                os.environ["ZVK_TRANSLATE_CHECKPOINT"] = str(directory / f"{stem}.jsonl")
                translate = run("translate", source, output, options)  # fills the checkpoint
                save = run("save", source, output, options)
                per_page = save * 1000 / pages
                first_per_page = first_per_page or per_page
                print(f"{kind:24} {pages:6d} {translate:9.1f}s {save:8.1f}s {per_page:8.1f} "
                      f"{per_page / first_per_page:6.2f}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
