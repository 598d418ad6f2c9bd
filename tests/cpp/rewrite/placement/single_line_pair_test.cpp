#include "rewrite/placement/single_line_pair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "formula_fixture.h"
#include "placement_fixture.h"

namespace zvk::rewrite {
namespace {

using zvk::test::PageGlyphs;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A size whose floor (0.85 of it) is exactly 20 in f32: a text that needs two
// lines is set at 20.
const float kHeadSize = 20.0f / 0.85f;

std::string ideographs(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "字";
    return out;
}

// A head line "Intro" at x 72 on baseline 700 of a 0..612 page, a partner
// line below it, and a CJK font that has 字 (1 em) and the ASCII letters.
struct PairFixture {
    PageGlyphs page;
    ExtractedDocument document;
    TranslationRecord head;
    WrappedTocEntry pair;
    font::SubsetFont font = test::make_font(U"字 abcdefghijklmnopqrstuvwxyz");
    CjkSizeLadder ladder;  // every scale 1: the pair starts at the head's own size

    PairFixture(std::string text, float lead_top, float partner_top) {
        page.write("Intro", 72, 700, kHeadSize);
        page.write("more", 72, partner_top, kHeadSize);
        document.glyphs = page.glyphs;
        document.pages.push_back(PageInfo{0, {}, {0, 0, 612, 792}, 0});
        head.glyph_ids = {0, 1, 2, 3, 4};
        pair.joined_text = std::move(text);
        pair.continuation_glyph_ids = {5, 6, 7, 8};
        pair.continuation_record = 1;
        pair.lead_top = lead_top;
        pair.continuation_top = partner_top;
        pair.page = 0;
    }

    std::vector<const Glyph*> head_glyphs() const {
        std::vector<const Glyph*> out;
        for (std::size_t i = 0; i < 5; ++i) out.push_back(&document.glyphs[i]);
        return out;
    }
};

struct PairOutput {
    bool placed = false;
    GlyphIdSet placed_ids;
    std::vector<TextRun> runs;
    std::vector<BlockShift> shifts;
};

PairOutput place(PairFixture& f, std::span<const Glyph* const> segment) {
    PairOutput out;
    PageContext context(f.document);
    out.placed = place_single_line_pair(f.pair, f.head, segment, f.font, "ZVK3", f.ladder, 0.25f, context,
                                        out.placed_ids, out.runs, out.shifts);
    return out;
}

TEST(SingleLinePair, LinesAreSetAtAPitchClampedToTheReachedSize) {
    struct Case {
        const char* name;
        int chars;
        float partner_top;
        std::vector<float> baselines;
        float size;
        std::optional<float> shift;  // none: no shift record
    };
    const std::vector<Case> cases = {
        // 30 ideographs do not fit one line down to the floor: two lines at 20.
        {"30 apart at 20: pitch 1.45 × 20 = 29", 30, 670, {700, 671}, 20, 670.0f - 671.0f},
        {"10 apart at 20: pitch 0.92 × 20 = 18.4", 30, 690, {700, 700 - 0.92f * 20}, 20,
         690 - (700 - 0.92f * 20)},
        {"25 apart lies within the bounds: ends on the partner, no shift", 30, 675, {700, 675}, 20, std::nullopt},
        // Eight ideographs fit on one line at the first size, on the head's baseline.
        {"one line: the shift is the partner's distance", 8, 688, {700}, kHeadSize, 688.0f - 700.0f},
        {"one line 0.375 from the partner: no shift", 8, 699.625f, {700}, kHeadSize, std::nullopt},
    };
    for (const Case& c : cases) {
        PairFixture f(ideographs(c.chars), 700, c.partner_top);
        const std::vector<const Glyph*> segment = f.head_glyphs();
        const PairOutput out = place(f, segment);
        ASSERT_TRUE(out.placed) << c.name;
        ASSERT_EQ(out.runs.size(), c.baselines.size()) << c.name;
        std::string joined;
        for (std::size_t i = 0; i < out.runs.size(); ++i) {
            EXPECT_FLOAT_EQ(out.runs[i].baseline, c.baselines[i]) << c.name << " line " << i;
            EXPECT_EQ(out.runs[i].font_size, c.size) << c.name;
            EXPECT_EQ(out.runs[i].x, 72.0f) << c.name;
            EXPECT_EQ(out.runs[i].skew, 0.25f) << c.name;
            EXPECT_EQ(out.runs[i].font_resource, "ZVK3") << c.name;
            joined += out.runs[i].text;
        }
        EXPECT_EQ(joined, ideographs(c.chars)) << c.name;
        if (c.shift) {
            ASSERT_EQ(out.shifts.size(), 1u) << c.name;
            EXPECT_FLOAT_EQ(out.shifts[0].shift, *c.shift) << c.name;
            EXPECT_EQ(out.shifts[0].y, c.partner_top) << c.name;
            EXPECT_EQ(out.shifts[0].page_index, 0u) << c.name;
            EXPECT_EQ(out.shifts[0].glyph_ids, (GlyphIdSet{0, 1, 2, 3, 4, 5, 6, 7, 8})) << c.name;
        } else {
            EXPECT_TRUE(out.shifts.empty()) << c.name;
        }
    }
}

TEST(SingleLinePair, EveryRunCarriesTheHeadAndPartnerIdsSortedOnce) {
    PairFixture f(ideographs(30), 700, 670);
    f.pair.continuation_glyph_ids = {8, 5, 6, 7, 4};  // 4 also a head glyph
    std::vector<const Glyph*> segment = f.head_glyphs();
    std::ranges::reverse(segment);
    const PairOutput out = place(f, segment);
    ASSERT_TRUE(out.placed);
    ASSERT_EQ(out.runs.size(), 2u);
    for (const TextRun& run : out.runs) {
        EXPECT_EQ(run.source_glyph_ids, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    }
}

TEST(SingleLinePair, OnlyTheGlyphsOfTheBlockAreMarkedPlaced) {
    // Glyph 4 of the head is a display-formula glyph that placement left out
    // of the segment: it keeps its source drawing and is never marked placed.
    PairFixture f(ideographs(8), 700, 688);
    std::vector<const Glyph*> segment = f.head_glyphs();
    segment.pop_back();
    const PairOutput out = place(f, segment);
    ASSERT_TRUE(out.placed);
    EXPECT_EQ(out.placed_ids, (GlyphIdSet{0, 1, 2, 3, 5, 6, 7, 8}));
}

TEST(SingleLinePair, FailedPairsLeaveEveryOutputUntouched) {
    struct Case {
        const char* name;
        std::string text;
        float lead_top = 700;
        float partner_top = 670;
        float glyph_x = 72;     // every head glyph's origin and box
        float glyph_size = 0;   // 0: the fixture's size
    };
    const std::vector<Case> cases = {
        {"blank text", " \u3000 "},
        {"a character the font lacks", ideographs(3) + "Q"},
        {"five lines at the floor size", ideographs(23 * 4 + 1)},
        {"NaN head baseline", ideographs(8), kNaN},
        {"infinite head baseline", ideographs(8), kInf},
        {"NaN partner baseline", ideographs(8), 700, kNaN},
        {"infinite partner baseline", ideographs(8), 700, -kInf},
        {"no finite left edge", ideographs(8), 700, 670, kNaN},
        {"NaN glyph sizes", ideographs(8), 700, 670, 72, kNaN},
        {"infinite glyph sizes", ideographs(8), 700, 670, 72, kInf},
    };
    for (const Case& c : cases) {
        PairFixture f(c.text, c.lead_top, c.partner_top);
        for (std::size_t i = 0; i < 5; ++i) {
            Glyph& g = f.document.glyphs[i];
            if (c.glyph_x != 72) g.matrix[4] = g.bbox[0] = g.bbox[2] = c.glyph_x;
            if (c.glyph_size != 0) g.font_size = c.glyph_size;
        }
        PairOutput out;
        out.placed_ids = {99};
        out.runs.push_back(TextRun{});
        out.shifts.push_back(BlockShift{});
        PageContext context(f.document);
        const std::vector<const Glyph*> segment = f.head_glyphs();
        EXPECT_FALSE(place_single_line_pair(f.pair, f.head, segment, f.font, "ZVK3", f.ladder, 0, context,
                                            out.placed_ids, out.runs, out.shifts))
            << c.name;
        EXPECT_EQ(out.placed_ids, GlyphIdSet{99}) << c.name;
        EXPECT_EQ(out.runs.size(), 1u) << c.name;
        EXPECT_EQ(out.shifts.size(), 1u) << c.name;
    }
}

TEST(SingleLinePair, TheRightLimitIsThePageOfTheHead) {
    // On a page 300 wide the 30 ideographs at the floor size 20 take 7 to a
    // line (avail = 300 − 72 − 3 × 23.53 = 157.4), so 5 lines: no pair; on
    // the default 0..612 page they take two.
    PairFixture f(ideographs(30), 700, 670);
    f.document.pages[0].media_box = {0, 0, 300, 792};
    const std::vector<const Glyph*> segment = f.head_glyphs();
    EXPECT_FALSE(place(f, segment).placed);
    f.document.pages[0].index = 4;  // no record for page 0: the default 612 wide
    EXPECT_EQ(place(f, segment).runs.size(), 2u);
}

}  // namespace
}  // namespace zvk::rewrite
