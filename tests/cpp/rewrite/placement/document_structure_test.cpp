#include "rewrite/placement/document_structure.h"

#include <gtest/gtest.h>

#include "rewrite/placement/folio_leader_tests.h"
#include "structure_fixture.h"

namespace zvk::rewrite {
namespace {

using test::StructurePageFixture;
using test::StructureStep;

TEST(DocumentStructure, EmptyRunListReturnsNothing) {
    std::vector<TextRun> runs;
    ExtractedDocument document;
    document.glyphs.resize(3);
    EXPECT_TRUE(analyse_document_structure(runs, document, geometry::GlyphIdIndex(document.glyphs)).empty());
}

TEST(DocumentStructure, RunGroupBounds) {
    StructurePageFixture page;
    const auto para = page.lines({700, 688});
    page.run("\u2022", para, 60, 700, 12, 8);        // 0: a bullet, size 12
    page.run("item text", para, 72, 700, 10, 100);   // 1
    page.run("   ", para, 10, 800, 10, 500);         // 2: blank, in no group
    const auto lone = page.lines({650});
    page.run("\u25AA", lone, 300, 650, 0.5f, 4);      // 3: only a bullet, size below 1
    const auto elsewhere = page.lines({600}, 72, 10, "Times-Roman", 1);
    page.run("on page 0, source on 1", elsewhere, 72, 600);  // 4: no group
    const auto blank = page.text("  ", 72, 590);
    page.run("blank source", blank, 72, 590);         // 5: no group
    StructureStep step(page);
    const auto groups = build_run_groups(step.context);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].run_indices, (std::vector<std::size_t>{0, 1}));
    EXPECT_FLOAT_EQ(groups[0].x_min, 72);    // from the text run only
    EXPECT_FLOAT_EQ(groups[0].x_max, 172);
    EXPECT_FLOAT_EQ(groups[0].size, 12);     // from both
    EXPECT_FLOAT_EQ(groups[0].run_y_max, 700);
    EXPECT_FLOAT_EQ(groups[0].glyph_y_max, 700);
    EXPECT_FLOAT_EQ(groups[0].glyph_y_min, 688);
    EXPECT_EQ(groups[1].run_indices, (std::vector<std::size_t>{3}));
    EXPECT_FLOAT_EQ(groups[1].x_min, 300);
    EXPECT_FLOAT_EQ(groups[1].x_max, 301);   // x + size, the size raised to 1
}

TEST(DocumentStructure, SmallGlyphsDoNotStretchTheSourceExtent) {
    StructurePageFixture page;
    auto ids = page.lines({700, 688});
    ids.push_back(page.source.add("2", 80, 704, 6).id);          // a superscript above the first line
    ids.push_back(page.source.add("\u02C6", 90, 703, 10).id);    // a hat accent
    page.run("text", ids, 72, 700);
    // Below size 1 every glyph is small beside the reference size of 1:
    // then all of them count.
    auto small = page.lines({600, 590}, 72, 0.5f);
    small.push_back(page.source.add("x", 80, 610, 0.4f).id);
    page.run("small", small, 72, 600);
    StructureStep step(page);
    const auto groups = build_run_groups(step.context);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_FLOAT_EQ(groups[0].glyph_y_max, 700);
    EXPECT_FLOAT_EQ(groups[1].glyph_y_max, 610);
    EXPECT_FLOAT_EQ(groups[1].glyph_y_min, 590);
    EXPECT_EQ(large_glyph_baselines(std::vector<const Glyph*>{&step.document.glyphs[2], &step.document.glyphs[0]}, 10),
              std::vector<float>{700});
}

TEST(DocumentStructure, FolioOnlyRuns) {
    StructurePageFixture page;
    const auto digits = page.text("12", 500, 40);
    const auto roman = page.text("xiv", 500, 40);
    const auto word = page.text("ab", 500, 40);
    const auto spaced = page.text(" 7", 500, 40);
    const ExtractedDocument d = page.document();
    const geometry::GlyphIdIndex index(d.glyphs);
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::uint32_t> ids;
        bool folio;
    };
    const Case cases[] = {
        {"digits", "12", digits, true},
        {"roman", "xiv", roman, true},
        {"blank and digit glyphs", "7", spaced, true},
        {"run text no folio", "1234", digits, false},
        {"letters in the source", "12", word, false},
        {"no source", "12", {}, false},
        {"an id the index lacks", "12", {digits[0], 999}, false},
    };
    for (const Case& c : cases) {
        TextRun run;
        run.text = c.text;
        run.source_glyph_ids = c.ids;
        EXPECT_EQ(is_folio_only_run(run, d.glyphs, index), c.folio) << c.name;
    }
    TextRun run;
    run.text = "12";
    run.source_glyph_ids = digits;
    EXPECT_FALSE(is_folio_only_run(run, d.glyphs, geometry::GlyphIdIndex{})) << "an empty index";
}

// A page in the shape of a paper: a paragraph whose translation is short
// (a hole of 16 below it), then a "Proof." label and a section number
// "3.1" each beside their blocks, a Courier listing with a comment beside
// its first line, all placed on their source lines but for the hole.
TEST(DocumentStructure, LabelsAndNumbersMoveWithTheirBlocksAndCodeStays) {
    StructurePageFixture page;
    page.block({720}, {720});
    const auto para = page.block({706}, {690}, 72, 10, 300);  // placed 16 low
    const std::size_t proof = page.run("Proof.", page.text("Proof.", 72, 682), 72, 666, 10, 25);
    const auto proof_body = page.block({680}, {664}, 105, 10, 250);
    const std::size_t number = page.run("3.1", page.text("3.1", 72, 646, 12, "Times-Bold"), 72, 630, 12, 15);
    const std::size_t heading =
        page.run("Results", page.text("Results", 92, 646, 12, "Times-Bold"), 92, 630, 12, 60);
    page.text("x = 1", 72, 630, 10, "Courier");
    page.text("y = 2", 72, 618, 10, "Courier");
    const std::size_t comment = page.run("comment", page.text("# ok", 120, 630), 300, 500, 10, 20);
    const std::vector<GlyphShift> shifts = page.pass();

    EXPECT_FLOAT_EQ(page.runs[para[0]].baseline, 706);
    EXPECT_FLOAT_EQ(page.runs[proof].baseline, 682);
    EXPECT_FLOAT_EQ(page.runs[proof_body[0]].baseline, 680);
    EXPECT_FLOAT_EQ(page.runs[number].baseline, 646);
    EXPECT_FLOAT_EQ(page.runs[heading].baseline, 646);
    // The listing keeps its place (no redraw of it anywhere); the comment,
    // placed away from it, is put back on its line.
    EXPECT_TRUE(shifts.empty());
    EXPECT_FLOAT_EQ(page.runs[comment].x, 120);
    EXPECT_FLOAT_EQ(page.runs[comment].baseline, 630);
}

TEST(DocumentStructure, WithoutAnIndexNothingMoves) {
    StructurePageFixture page;
    page.block({700}, {700});
    const auto below = page.block({686}, {660});
    page.text("x = 1", 72, 650, 10, "Courier");
    ExtractedDocument d = page.document();
    const std::vector<GlyphShift> shifts = analyse_document_structure(page.runs, d, geometry::GlyphIdIndex{});
    EXPECT_FLOAT_EQ(page.runs[below[0]].baseline, 660);
    EXPECT_TRUE(shifts.empty());  // the code is the first group: nothing to close
}

TEST(DocumentStructure, PagesAreIndependent) {
    // The same hole on page 1 moves page 1's block; page 0 is untouched.
    StructurePageFixture page;
    const auto p0 = page.block({700}, {700});
    const auto a = page.lines({700}, 72, 10, "Times-Roman", 1);
    const auto b = page.lines({686}, 72, 10, "Times-Roman", 1);
    page.run("a", a, 72, 700, 10, 200, 1);
    const std::size_t moved = page.run("b", b, 72, 660, 10, 200, 1);
    page.pass();
    EXPECT_FLOAT_EQ(page.runs[p0[0]].baseline, 700);
    EXPECT_FLOAT_EQ(page.runs[moved].baseline, 686);
}

TEST(DocumentStructure, GlyphOfAHugePageNumberSizesNothing) {
    // Page lists are kept for the pages that have runs only: a glyph that
    // claims page 4294967290 neither allocates a list per page up to it nor
    // takes part.
    StructurePageFixture page;
    page.block({700}, {700});
    const auto below = page.block({686}, {660});
    page.source.add("x", 72, 672).page_index = 4294967290u;
    page.pass();
    EXPECT_FLOAT_EQ(page.runs[below[0]].baseline, 686);
}

}  // namespace
}  // namespace zvk::rewrite
