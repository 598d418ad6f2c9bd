"""What the by-hand corpus tools share: saving papers against the tests'
stand-in service (in replace mode, the default) and reading the characters a
PDF draws with pdfminer.six, an independent reader.

The module used is the one `python3` imports: put a build first on
PYTHONPATH."""

import json
import logging
import os
import sys
import tempfile
import warnings
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
CORPUS = ROOT.parent / "shared" / "corpus"
sys.path.insert(0, str(ROOT / "tests" / "support"))

# pdfminer logs every font it cannot fully read.
logging.disable(logging.CRITICAL)
from pdfminer.high_level import extract_pages  # noqa: E402
from pdfminer.converter import PDFPageAggregator  # noqa: E402
from pdfminer.layout import LTChar, LTContainer  # noqa: E402
from pdfminer.pdfinterp import PDFPageInterpreter, PDFResourceManager  # noqa: E402
from pdfminer.pdfpage import PDFPage  # noqa: E402

# The options of every save and translate the tools make: replace mode, as
# many workers as a call takes.
OPTIONS = json.dumps({"jobs": 8})


class Saver:
    """Saves each input against the stand-in service into `keep` (or a
    temporary folder), or, given `outputs`, reads what is already there.
    After each save, `warnings` holds the texts of the warnings it gave."""

    def __init__(self, keep, outputs):
        self.keep, self.outputs = keep, outputs
        self.warnings = []

    def __enter__(self):
        if self.outputs is None:
            import zentavolurmix
            from llm_server import LlmServer
            self.module = zentavolurmix
            self.server = LlmServer().__enter__()
            self.server.command({"answer_scale": 2})
            os.environ["ZVK_LLM_API_KEY"] = "sk-check"
            os.environ["ZVK_LLM_BASE_URL"] = self.server.base_url
            self.directory = tempfile.TemporaryDirectory(prefix="zvk-overlaps-")
        return self

    def __exit__(self, *exc):
        if self.outputs is None:
            self.directory.cleanup()
            self.server.__exit__(*exc)

    def output(self, path):
        if self.outputs is not None:
            return self.outputs / path.name
        output = (self.keep or Path(self.directory.name)) / (path.stem + ".pdf")
        output.parent.mkdir(parents=True, exist_ok=True)
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            self.module.save(str(path), str(output), OPTIONS)
        self.warnings = [str(w.message) for w in caught]
        return output

    def translate(self, path):
        """The translate JSON of `path` (as a dict), with the options and
        the answers its save gets."""
        return json.loads(self.module.translate(str(path), OPTIONS))


# The checks read one source and its output several times over; pdfminer's
# layout of the last few files read is kept (keyed by path, size and time, so
# a file written anew is read anew).
_LAYOUTS = {}
_LAYOUTS_KEPT = 6


def layout_pages(path, analysed=False):
    """pdfminer's LTPage of every page of `path`, in order. Analysed, its
    characters are grouped into lines and boxes (LTTextLine, ...); else they
    stand as drawn: the same characters, without the grouping, which costs
    minutes on a page of many small lines."""
    stat = os.stat(path)
    key = (str(path), stat.st_size, stat.st_mtime_ns, analysed)
    if key not in _LAYOUTS:
        if len(_LAYOUTS) >= _LAYOUTS_KEPT:
            del _LAYOUTS[next(iter(_LAYOUTS))]
        _LAYOUTS[key] = list(extract_pages(str(path)) if analysed else raw_pages(path))
    return _LAYOUTS[key]


def raw_pages(path):
    """pdfminer's pages without layout analysis."""
    with open(path, "rb") as f:
        manager = PDFResourceManager(caching=True)
        device = PDFPageAggregator(manager, laparams=None)
        interpreter = PDFPageInterpreter(manager, device)
        for page in PDFPage.get_pages(f, caching=True):
            interpreter.process_page(page)
            yield device.get_result()


def chars_by_page(path):
    """[(page box, [LTChar ...]) ...] as pdfminer reads the file."""
    pages = []
    for layout in layout_pages(path):
        found = []

        def walk(item):
            if isinstance(item, LTChar):
                found.append(item)
            elif isinstance(item, LTContainer):
                for child in item:
                    walk(child)
        walk(layout)
        pages.append((layout.bbox, found))
    return pages


def is_ours(char):
    """Whether pdfminer's character is drawn in one of our CJK fonts."""
    return "ZVKCJK" in char.fontname
