// The placement passes of the rewrite driver over a hand-made state: the
// style-group pass per loaded font with the wrapped contents entries, and the
// continuation pass that places a wrapped entry's second line on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "rewrite/driver/rewrite_document.h"
#include "rewrite/placement/formula_fixture.h"
#include "rewrite/placement/placement_fixture.h"

namespace zvk::rewrite {
namespace {

const font::SubsetFont kChinese = test::make_font(U"中文字 ");

// A contents title (record 0, "Introduction" on 700) whose second line
// (record 1, "continued" on 676) was joined to it; two loaded fonts, ZVK1
// and the italic ZVK2, the title's group placed in ZVK2.
struct WrappedEntryRewrite {
    zvk::test::PageGlyphs page;
    ExtractedDocument extraction;
    TranslationOutcome outcome;
    RewriteState state;
    RewriteOptions options;

    explicit WrappedEntryRewrite(std::string joined, bool second_line_accepted = true) {
        add_record("Introduction", 700);
        add_record("continued", 676);
        extraction.glyphs = page.glyphs;
        extraction.pages.push_back(PageInfo{0, {}, {0, 0, 612, 792}, 0});
        state.glyph_index = geometry::GlyphIdIndex(extraction.glyphs);
        state.accepted_translations.push_back({0, "中文字"});
        if (second_line_accepted) state.accepted_translations.push_back({1, "文字"});
        WrappedTocEntry entry;
        entry.joined_text = std::move(joined);
        entry.continuation_glyph_ids = outcome.translations[1].glyph_ids;
        entry.continuation_record = 1;
        entry.lead_top = 700;
        entry.continuation_top = 676;
        state.wrapped_toc_entries.emplace(0, entry);
        state.font_entries.push_back(FontEntry{"ZVK1", kChinese});
        state.font_entries.push_back(FontEntry{"ZVK2", kChinese});
        // The second line's own group found no font: it is in no group.
        state.font_groups.push_back(FontGroup{kFontStyleItalic, 1, 0.25f, {state.accepted_translations[0]}});
    }

    void add_record(std::string_view text, float baseline) {
        TranslationRecord record;
        const std::size_t first = page.glyphs.size();
        page.write(text, 72, baseline, 20 / 0.85f);
        for (std::size_t i = first; i < page.glyphs.size(); ++i) {
            record.glyph_ids.push_back(static_cast<std::uint32_t>(i));
        }
        record.source = std::string(text);
        outcome.translations.push_back(std::move(record));
    }

    const std::vector<std::uint32_t>& second_line() const { return outcome.translations[1].glyph_ids; }

    // The second line was tried on its own: placed, or kept with a word.
    bool second_line_tried() const {
        for (const std::uint32_t id : second_line()) {
            if (!state.replaced_glyph_ids.contains(id) && !state.keep_reasons.contains(id)) return false;
        }
        return true;
    }
};

TEST(PlacementPasses, AJoinedEntryPlacesBothLinesOnce) {
    WrappedEntryRewrite rewrite("中文字文字");
    place_translations(rewrite.extraction, rewrite.outcome, rewrite.options, rewrite.state);
    ASSERT_EQ(rewrite.state.page_runs.size(), 1u);
    const TextRun& run = rewrite.state.page_runs[0];
    EXPECT_EQ(run.text, "中文字文字");
    EXPECT_EQ(run.font_resource, "ZVK2");
    EXPECT_EQ(run.skew, 0.25f);
    for (const std::uint32_t id : rewrite.second_line()) {
        EXPECT_TRUE(rewrite.state.replaced_glyph_ids.contains(id)) << id;
        EXPECT_FALSE(rewrite.state.keep_reasons.contains(id)) << id;
    }
    // One line where there were two: the block's shift is handed on.
    ASSERT_EQ(rewrite.state.moved_blocks.size(), 1u);
    EXPECT_EQ(rewrite.state.moved_blocks[0].shift, 676.0f - 700.0f);
    EXPECT_EQ(rewrite.state.moved_blocks[0].y, 676.0f);
}

TEST(PlacementPasses, ASecondLineLeftUndrawnIsPlacedAloneInTheFirstFont) {
    // The font lacks Q: the joined entry is not placed, so the second line
    // goes to the continuation pass, in ZVK1 without slant although its own
    // group had no font.
    WrappedEntryRewrite rewrite("中文字Q文字");
    place_translations(rewrite.extraction, rewrite.outcome, rewrite.options, rewrite.state);
    EXPECT_TRUE(rewrite.second_line_tried());
    for (const TextRun& run : rewrite.state.page_runs) {
        const bool second = std::ranges::find(run.source_glyph_ids, rewrite.second_line().front()) !=
                            run.source_glyph_ids.end();
        if (!second) continue;
        EXPECT_EQ(run.font_resource, "ZVK1");
        EXPECT_EQ(run.skew, 0.0f);
    }
    EXPECT_TRUE(rewrite.state.moved_blocks.empty());
}

TEST(PlacementPasses, TheContinuationPassNeedsATranslationAndAFont) {
    {
        WrappedEntryRewrite rewrite("中文字Q文字", false);
        place_translations(rewrite.extraction, rewrite.outcome, rewrite.options, rewrite.state);
        for (const std::uint32_t id : rewrite.second_line()) {
            EXPECT_FALSE(rewrite.state.replaced_glyph_ids.contains(id)) << "no translation: " << id;
            EXPECT_FALSE(rewrite.state.keep_reasons.contains(id)) << "no translation: " << id;
        }
    }
    {
        WrappedEntryRewrite rewrite("中文字Q文字");
        rewrite.state.font_entries.clear();
        rewrite.state.font_groups.clear();
        place_translations(rewrite.extraction, rewrite.outcome, rewrite.options, rewrite.state);
        EXPECT_TRUE(rewrite.state.page_runs.empty());
        EXPECT_TRUE(rewrite.state.keep_reasons.empty());
        EXPECT_TRUE(rewrite.state.replaced_glyph_ids.empty());
    }
}

}  // namespace
}  // namespace zvk::rewrite
