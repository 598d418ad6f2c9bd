// The structure pass over a page that reportlab draws: a paragraph, a
// "Proof." label over its statement, a section number beside its heading, a
// Courier listing with a comment beside its second line, and a contents page;
// extracted, translated by the stand-in service (a short Chinese filler, so
// every block shrinks and the blocks below close up, but for the heading,
// which goes no higher than its source line, and the listing, which keeps
// its place), placed by the rewrite's own
// stages, then respaced. Skips without reportlab or a CJK font.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "api/pdf_files.h"
#include "font/subset_check.h"
#include "rewrite/driver/rewrite_document.h"
#include "rewrite/placement/paragraph_refit.h"
#include "rewrite/placement/run_in_heading_merge.h"
#include "rewrite/placement/document_structure.h"
#include "support/temp_dir.h"
#include "translate/stand_in_translator.h"
#include "translate/translation_run.h"

namespace zvk::rewrite {
namespace {

using font::test::run_command;

const char* const kScript = R"py(
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))
c.setFont('Helvetica', 10)
for i, line in enumerate(['The first paragraph explains what the listing below',
                          'does and why it counts the lines of a file one by',
                          'one instead of reading the whole file at once.']):
    c.drawString(72, 700 - 12 * i, line)
c.setFont('Helvetica-Oblique', 10)
c.drawString(72, 650, 'Proof.')
c.setFont('Helvetica', 10)
c.drawString(84, 638, 'The count is exact because every line ends with a newline.')
c.setFont('Helvetica-Bold', 12)
c.drawString(72, 600, '3.1')
c.drawString(96, 600, 'Results')
c.setFont('Helvetica', 10)
for i, line in enumerate(['The listing below counts the lines of its input file,',
                          'one line at a time, and prints the count once it has',
                          'read the last line of the file to its very end.']):
    c.drawString(72, 580 - 12 * i, line)
c.setFont('Courier', 10)
for i, line in enumerate(['count = 0', 'for line in open(path):', '    count += 1', 'print(count)']):
    c.drawString(72, 526 - 12 * i, line)
c.setFont('Helvetica', 9)
c.drawString(300, 514, 'one pass')
c.showPage()
c.setFont('Helvetica-Bold', 14)
c.drawString(72, 720, 'Contents')
c.setFont('Helvetica', 11)
for i, (title, page) in enumerate([('Introduction', '1'), ('Methods', '3'), ('Results', '7'), ('Discussion', '12')]):
    y = 690 - 20 * i
    c.drawString(72, y, title)
    c.drawString(200, y, '.' * 60)
    c.drawRightString(540, y, page)
c.showPage()
c.save()
)py";

bool make_source(const std::string& path) {
    zvk::test::TempDir dir;
    const std::string script = dir.write("make.py", kScript);
    return run_command(std::string(ZVK_PYTHON3) + " '" + script + "' '" + path + "'").status == 0;
}

// The ids of the glyphs of a page drawn on a baseline from x0 on (to x1).
std::vector<std::uint32_t> glyphs_at(const ExtractedDocument& d, std::uint32_t page, float y, float x0,
                                     float x1 = 1e9f) {
    std::vector<std::uint32_t> ids;
    for (const Glyph& g : d.glyphs) {
        if (g.page_index == page && std::fabs(g.matrix[5] - y) < 0.5f && g.matrix[4] >= x0 && g.matrix[4] < x1) {
            ids.push_back(g.id);
        }
    }
    return ids;
}

// The first run that translates a glyph of `ids`.
std::optional<std::size_t> run_of(const std::vector<TextRun>& runs, const std::vector<std::uint32_t>& ids) {
    for (std::size_t r = 0; r < runs.size(); ++r) {
        for (const std::uint32_t id : runs[r].source_glyph_ids) {
            if (std::ranges::find(ids, id) != ids.end()) return r;
        }
    }
    return std::nullopt;
}

TEST(StructurePassPdf, LabelAndNumberMoveWithTheirBlocksListingAndContentsStay) {
    if (run_command(std::string(ZVK_PYTHON3) + " -c 'import reportlab'").status != 0) {
        GTEST_SKIP() << "reportlab missing";
    }
    zvk::test::TempDir dir;
    const std::string source = dir.file("source.pdf");
    ASSERT_TRUE(make_source(source));
    auto document = load_pdf_document(source, LoadOptions{});
    ASSERT_TRUE(document) << document.error().display();
    auto extracted = extract_document_default_limits(*document);
    ASSERT_TRUE(extracted) << extracted.error().display();
    ExtractedDocument& extraction = *extracted;

    test::StandInTranslator stand_in;
    TranslateOptions translate_options;
    translate_options.model = "m";
    const auto outcome = translate_document(extraction, translate_options, stand_in.translator(), 1);
    ASSERT_TRUE(outcome) << outcome.error().display();

    const RewriteOptions options;
    Result<RewriteState> begun = begin_rewrite(extraction, *outcome, options);
    ASSERT_TRUE(begun) << begun.error().display();
    RewriteState& state = *begun;
    load_rewrite_fonts(*document, extraction, *outcome, options, state);
    if (state.font_entries.empty()) GTEST_SKIP() << "no CJK font found";
    place_translations(extraction, *outcome, options, state);
    // The passes before it, as save runs them: the paragraph refit and the
    // run-in heading merge.
    refit_paragraph_line_runs(state.page_runs, extraction.glyphs, state.glyph_index, state.font_entries);
    merge_run_in_headings(state.page_runs, extraction.glyphs, state.glyph_index, state.font_entries,
                          state.placement_shifts);

    std::vector<TextRun>& runs = state.page_runs;
    const std::vector<TextRun> placed = runs;
    const std::vector<GlyphShift> shifts = analyse_document_structure(runs, extraction, state.glyph_index);
    const auto moved = [&](std::size_t r) { return runs[r].baseline - placed[r].baseline; };
    ASSERT_EQ(runs.size(), placed.size());
    EXPECT_TRUE(text_runs_are_finite(runs));

    // The listing keeps its place, though the short translation of the
    // paragraph over it leaves a hole: nothing redraws it elsewhere.
    const std::vector<std::uint32_t> code = glyphs_at(extraction, 0, 526, 72, 290);
    ASSERT_FALSE(code.empty());
    for (const GlyphShift& s : shifts) {
        EXPECT_EQ(std::ranges::find(s.glyph_ids, code.front()), s.glyph_ids.end());
    }

    // The comment stays on its line: its source x and baseline.
    const std::vector<std::uint32_t> comment = glyphs_at(extraction, 0, 514, 290);
    ASSERT_FALSE(comment.empty());
    const auto comment_run = run_of(runs, comment);
    ASSERT_TRUE(comment_run);
    EXPECT_FLOAT_EQ(runs[*comment_run].x, 300);
    EXPECT_FLOAT_EQ(runs[*comment_run].baseline, 514);

    // The label moves as its statement does, the number as its heading; the
    // heading, placed on its source line, is not drawn up into the room the
    // shorter translations above it leave.
    const auto proof = run_of(runs, glyphs_at(extraction, 0, 650, 72));
    const auto statement = run_of(runs, glyphs_at(extraction, 0, 638, 72));
    const auto number = run_of(runs, glyphs_at(extraction, 0, 600, 72, 90));
    const auto heading = run_of(runs, glyphs_at(extraction, 0, 600, 90));
    ASSERT_TRUE(proof && statement && number && heading);
    EXPECT_FLOAT_EQ(moved(*proof), moved(*statement));
    EXPECT_FLOAT_EQ(moved(*number), moved(*heading));
    EXPECT_GT(moved(*proof), 0.4f);
    EXPECT_LE(runs[*heading].baseline, 600.5f);

    // Nothing of the contents page moves.
    std::size_t contents_runs = 0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        if (runs[r].page_index != 1) continue;
        ++contents_runs;
        EXPECT_EQ(runs[r].baseline, placed[r].baseline) << runs[r].text;
        EXPECT_EQ(runs[r].x, placed[r].x) << runs[r].text;
    }
    EXPECT_GT(contents_runs, 0u);
}

}  // namespace
}  // namespace zvk::rewrite
