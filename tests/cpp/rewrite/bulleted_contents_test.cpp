// A bulleted list of contents on a reportlab page (a bullet, then entries
// each with a title and its page number, one title wrapped onto a second
// line), through
// extraction and translation against the stand-in service: the rewrite's
// block analysis sees one block with the entries top-down and their
// numbers, the wrapped entry one item, and the output font then covers the
// items' characters and the marks a re-flow may set between items.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "api/pdf_files.h"
#include "base/utf8.h"
#include "font/subset_check.h"
#include "rewrite/driver/rewrite_document.h"
#include "rewrite/placement/bullet_reflow.h"
#include "rewrite/structure/segment_blocks.h"
#include "support/temp_dir.h"
#include "translate/stand_in_translator.h"
#include "translate/translation_run.h"

namespace zvk::rewrite {
namespace {

using font::test::run_command;

struct Entry {
    std::vector<std::string> lines;  // the title's lines
    std::string number;
};

const std::vector<Entry> kEntries = {
    {{"Introduction and motivation"}, "3"},
    {{"Related work on document translation"}, "7"},
    {{"The layout engine that sets translated text back into", "the lines of its source paragraphs"}, "12"},
    {{"Evaluation on scholarly papers"}, "25"},
};

// Helvetica 11 on a 14 pitch; one bullet at 72 before the first entry, the
// titles at 86, each number 13 after its entry's last line.
bool make_source(const std::string& path) {
    std::string script =
        "from reportlab.pdfgen import canvas\n"
        "c = canvas.Canvas('" + path + "', pagesize=(612, 792))\n"
        "c.setFont('Helvetica-Bold', 16)\n"
        "c.drawString(72, 720, 'Contents')\n"
        "c.setFont('Helvetica', 11)\n"
        "y = 680\n";
    script += "c.drawString(72, y, '\\u2022')\n";
    for (const Entry& e : kEntries) {
        for (std::size_t i = 0; i < e.lines.size(); ++i) {
            script += "c.drawString(86, y, '" + e.lines[i] + "')\n";
            if (i + 1 == e.lines.size()) {
                // The number a little more than a size after the title.
                script += "c.drawString(86 + c.stringWidth('" + e.lines[i] + "', 'Helvetica', 11) + 13, y, '" +
                          e.number + "')\n";
            }
            script += "y -= 14\n";
        }
    }
    script += "c.showPage()\nc.save()\n";
    zvk::test::TempDir dir;
    const std::string script_path = dir.write("make.py", script);
    return run_command(std::string(ZVK_PYTHON3) + " '" + script_path + "'").status == 0;
}

bool have_reportlab() { return run_command(std::string(ZVK_PYTHON3) + " -c 'import reportlab'").status == 0; }

TEST(BulletedContents, OneBlockWhoseItemsTheOutputFontCovers) {
    if (!have_reportlab()) GTEST_SKIP() << "reportlab missing";
    zvk::test::TempDir dir;
    const std::string source_path = dir.file("contents.pdf");
    ASSERT_TRUE(make_source(source_path));
    auto document = load_pdf_document(source_path, LoadOptions{});
    ASSERT_TRUE(document) << document.error().display();
    auto extraction = extract_document_default_limits(*document);
    ASSERT_TRUE(extraction) << extraction.error().display();

    test::StandInTranslator stand_in;
    TranslateOptions translate_options;
    translate_options.model = "m";
    const auto outcome = translate_document(*extraction, translate_options, stand_in.translator(), 1);
    ASSERT_TRUE(outcome) << outcome.error().display();

    const geometry::GlyphIdIndex index(extraction->glyphs);
    const std::vector<SegmentBlock> blocks = analyse_segment_blocks(outcome->translations, extraction->glyphs, index, {});
    ASSERT_EQ(blocks.size(), 1u);
    const SegmentBlock& block = blocks.front();
    EXPECT_EQ(block.bullet_glyph_ids.size(), 1u);
    ASSERT_EQ(block.items.size(), kEntries.size());
    float last_top = 1e9f;
    for (std::size_t i = 0; i < kEntries.size(); ++i) {
        const BlockItem& item = block.items[i];
        SCOPED_TRACE(kEntries[i].lines.front());
        EXPECT_LT(item.top_y, last_top);  // top-down
        last_top = item.top_y;
        EXPECT_EQ(item.run_text, kEntries[i].number);
        EXPECT_EQ(item.run_glyph_ids.size(), kEntries[i].number.size());
        EXPECT_FALSE(item.text.empty());
        EXPECT_FALSE(item.text.starts_with("\u2022"));
        // Every title glyph of the entry, both lines of the wrapped one.
        std::size_t letters = 0;
        for (const std::string& line : kEntries[i].lines) {
            letters += static_cast<std::size_t>(std::count_if(line.begin(), line.end(), [](char c) { return c != ' '; }));
        }
        std::size_t item_letters = 0;
        for (const std::uint32_t id : item.glyph_ids) {
            const std::string& text = extraction->glyphs[*index.position(id)].unicode;
            item_letters += !text.empty() && text != " " && text != "\u2022";
        }
        EXPECT_EQ(item_letters, letters);
    }

    // The output font of the entries covers the items and the three marks.
    const RewriteOptions options;
    Result<RewriteState> begun = begin_rewrite(*extraction, *outcome, options);
    ASSERT_TRUE(begun) << begun.error().display();
    load_rewrite_fonts(*document, *extraction, *outcome, options, *begun);
    if (begun->font_entries.empty()) GTEST_SKIP() << "no CJK font found";
    for (const BlockItem& item : block.items) {
        const std::string drawn = item.text + item.run_text;
        const FontEntry* covering = nullptr;
        for (const FontEntry& entry : begun->font_entries) {
            bool all = true;
            for (const Utf8Step step : Utf8Range(drawn)) {
                all = all && (step.scalar == ' ' || entry.font.glyphs.contains(static_cast<std::uint32_t>(step.scalar)));
            }
            if (all) covering = &entry;
        }
        EXPECT_NE(covering, nullptr) << item.text;
    }
    for (const char32_t mark : {U'\u25A0', U'\u2022', U'\u25AA'}) {
        EXPECT_TRUE(std::ranges::any_of(begun->font_entries, [&](const FontEntry& entry) {
            return entry.font.glyphs.contains(static_cast<std::uint32_t>(mark));
        })) << static_cast<std::uint32_t>(mark);
    }
}

// The same page placed, analysed again and re-flowed: the block's glyphs
// are all drawn anew, its placed runs give way to one set of runs that
// carry the whole block, the items come in order with squares between them
// inside the block's width, and the page's other text stays.
TEST(BulletedContents, ReflowSetsTheItemsAgainInsideTheBlock) {
    if (!have_reportlab()) GTEST_SKIP() << "reportlab missing";
    zvk::test::TempDir dir;
    const std::string source_path = dir.file("contents.pdf");
    ASSERT_TRUE(make_source(source_path));
    auto document = load_pdf_document(source_path, LoadOptions{});
    ASSERT_TRUE(document) << document.error().display();
    auto extraction = extract_document_default_limits(*document);
    ASSERT_TRUE(extraction) << extraction.error().display();
    test::StandInTranslator stand_in;
    TranslateOptions translate_options;
    translate_options.model = "m";
    const auto outcome = translate_document(*extraction, translate_options, stand_in.translator(), 1);
    ASSERT_TRUE(outcome) << outcome.error().display();

    const RewriteOptions options;
    Result<RewriteState> begun = begin_rewrite(*extraction, *outcome, options);
    ASSERT_TRUE(begun) << begun.error().display();
    RewriteState& state = *begun;
    load_rewrite_fonts(*document, *extraction, *outcome, options, state);
    if (state.font_entries.empty()) GTEST_SKIP() << "no CJK font found";
    place_translations(*extraction, *outcome, options, state);

    const std::vector<SegmentBlock> blocks =
        analyse_segment_blocks(outcome->translations, extraction->glyphs, state.glyph_index, {});
    ASSERT_EQ(blocks.size(), 1u);
    const SegmentBlock& block = blocks.front();
    GlyphIdSet set(block.bullet_glyph_ids.begin(), block.bullet_glyph_ids.end());
    std::string expected_text;
    for (const BlockItem& item : block.items) {
        set.insert(item.glyph_ids.begin(), item.glyph_ids.end());
        set.insert(item.run_glyph_ids.begin(), item.run_glyph_ids.end());
        expected_text += item.text + item.run_text;
    }
    const auto touches_block = [&](const TextRun& run) {
        return std::ranges::any_of(run.source_glyph_ids, [&](std::uint32_t id) { return set.contains(id); });
    };
    const auto others_before = std::ranges::count_if(state.page_runs, [&](const TextRun& r) { return !touches_block(r); });
    ASSERT_GT(others_before, 0);  // the heading's translation

    BulletReflowState reflow{state.page_runs, state.keep_reasons, state.replaced_glyph_ids, state.toc_redraw_ids};
    reflow_bullet_blocks(blocks, state.font_entries, state.font_styles, state.size_ladder.k0, reflow);

    for (const std::uint32_t id : set) {
        EXPECT_TRUE(state.replaced_glyph_ids.contains(id)) << id;
        EXPECT_FALSE(state.keep_reasons.contains(id)) << id;
    }
    std::vector<std::uint32_t> all_ids(set.begin(), set.end());
    std::ranges::sort(all_ids);
    std::string drawn;
    std::size_t squares = 0;
    for (const TextRun& run : state.page_runs) {
        if (!touches_block(run)) continue;
        EXPECT_EQ(run.source_glyph_ids, all_ids) << run.text;
        EXPECT_GE(run.x, block.x_min - 0.01f) << run.text;
        EXPECT_LE(text_run_right_end(run), block.x_max + 0.5f) << run.text;
        if (run.text == "\u25A0") {
            ++squares;
        } else {
            drawn += run.text;
        }
    }
    EXPECT_EQ(drawn, expected_text);
    EXPECT_GE(squares, 1u);
    EXPECT_LT(squares, block.items.size());
    EXPECT_EQ(std::ranges::count_if(state.page_runs, [&](const TextRun& r) { return !touches_block(r); }),
              others_before);
}

}  // namespace
}  // namespace zvk::rewrite
