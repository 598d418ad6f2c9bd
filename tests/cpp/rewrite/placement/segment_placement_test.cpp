#include "base/keep_reasons.h"
#include "rewrite/placement/segment_placement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "formula_fixture.h"
#include "placement_fixture.h"

namespace zvk::rewrite {
namespace {

using zvk::test::PageGlyphs;

// A page of glyphs, the records over them and everything the placement call
// reads and writes, on a 0..612 × 0..792 page.
struct Placement {
    PageGlyphs page;
    std::vector<TranslationRecord> records;
    GlyphReasons keep_reasons;
    GlyphIdSet placed;
    std::vector<TextRun> runs;
    std::vector<BlockShift> pair_shifts;
    std::vector<GlyphShift> formula_moves;
    WrappedTocEntries pairs;
    CjkSizeLadder ladder;

    // A record of the glyphs written for `text` at (x, baseline).
    std::size_t add_record(std::string_view text, float x, float baseline, float size = 10) {
        TranslationRecord record;
        const std::size_t first = page.glyphs.size();
        page.write(text, x, baseline, size);
        for (std::size_t i = first; i < page.glyphs.size(); ++i) {
            record.glyph_ids.push_back(static_cast<std::uint32_t>(i));
        }
        record.source = std::string(text);
        records.push_back(std::move(record));
        return records.size() - 1;
    }

    void run(const std::vector<AcceptedTranslation>& items, const font::SubsetFont& font, bool overlay = false) {
        ExtractedDocument document;
        document.glyphs = page.glyphs;
        document.pages.push_back(PageInfo{0, {}, {0, 0, 612, 792}, 0});
        PageContext context(document);
        const geometry::GlyphIdIndex index(document.glyphs);
        place_translated_segment({.work_items = items, .font = font, .font_resource = "ZVK1", .ladder = ladder,
                                  .skew = 0, .records = records, .context = context, .glyph_index = index,
                                  .overlay = overlay, .pairs = pairs},
                                 placed, runs, keep_reasons, pair_shifts, formula_moves);
    }

    std::optional<std::string> word(std::uint32_t id) const {
        const auto it = keep_reasons.find(id);
        if (it == keep_reasons.end()) return std::nullopt;
        return it->second;
    }
};

const font::SubsetFont kChinese = test::make_font(U"中文字 ");
const font::SubsetFont kLatinOnly = test::make_font(U"abcdefghijklmnopqrstuvwxyz ");

TEST(SegmentPlacement, PassedOverFormulaGlyphsKeepTheirWordAndAreNeverPlaced) {
    struct Case {
        const char* name;
        const char* source;
        float baseline;
        std::string_view word;  // of the other glyphs
    };
    const std::vector<Case> cases = {
        {"a failed fit", "abcdefghijklmn", 400, keep_word(KeepReason::MissingGlyph)},
        {"a page number at the page top", "12", 780, keep_word(KeepReason::Folio)},
    };
    for (const Case& c : cases) {
        Placement p;
        const std::size_t r = p.add_record(c.source, 72, c.baseline);
        // A display-formula glyph the driver keeps, at the end of the record.
        p.page.add("x", 150, c.baseline);
        p.records[r].glyph_ids.push_back(static_cast<std::uint32_t>(p.page.glyphs.size() - 1));
        const std::uint32_t formula = p.records[r].glyph_ids.back();
        p.keep_reasons[formula] = std::string(keep_word(KeepReason::MathBlock));
        p.run({{r, "中文"}}, kLatinOnly);
        EXPECT_EQ(p.word(formula), std::string(keep_word(KeepReason::MathBlock))) << c.name;
        for (const std::uint32_t id : p.records[r].glyph_ids) {
            if (id != formula) {
                EXPECT_EQ(p.word(id), std::string(c.word)) << c.name << " glyph " << id;
            }
        }
        EXPECT_TRUE(p.placed.empty()) << c.name;
        EXPECT_TRUE(p.runs.empty()) << c.name;
    }
}

// Overlay leaves the source drawn. A final text that is only the source
// again, ends trimmed (a name put back over its translation), would stand
// as a second copy above it: the record keeps its source. Replacing the
// source, the same text is still set.
TEST(SegmentPlacement, InOverlayASourceTextGivenBackIsNotDrawnTwice) {
    struct Case {
        const char* name;
        std::string final_text;
        bool overlay;
        bool placed;
    };
    const std::vector<Case> cases = {
        {"overlay, the source trimmed", "abcdefg hijk", true, false},
        {"overlay, the source with other spaces at its ends", " abcdefg hijk  ", true, false},
        {"overlay, another text", "abcdefg hij", true, true},
        {"replace, the source trimmed", "abcdefg hijk", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Placement p;
        const std::size_t r = p.add_record("abcdefg hijk", 72, 400);
        p.records[r].source += " ";  // the record's text ends in the space after the line
        p.run({{r, c.final_text}}, kLatinOnly, c.overlay);
        EXPECT_EQ(!p.runs.empty(), c.placed);
        for (const std::uint32_t id : p.records[r].glyph_ids) {
            EXPECT_EQ(p.placed.contains(id), c.placed) << id;
            if (!c.placed) {
                EXPECT_EQ(p.word(id), std::optional<std::string>("unchanged")) << id;
            }
        }
    }
}

// Overlay sets a paragraph's translation in the gaps between its English
// lines. Where those gaps (half the pitch at most) only take Chinese below
// 6 points, in a page of 10-point text, it would touch the lines above and
// below and neither language would read: the paragraph keeps its English,
// with a word the coverage warning names. Replacing the source, the same
// paragraph is set on its lines.
TEST(SegmentPlacement, InOverlayAParagraphWithoutReadableRoomBetweenItsLinesKeepsItsEnglish) {
    struct Case {
        const char* name;
        float leading;
        std::size_t chars;
        bool overlay;
        bool placed;
    };
    const std::vector<Case> cases = {
        {"10 pt leading: 5 pt at most", 10, 30, true, false},
        {"11 pt leading: 5.5 pt at most", 11, 30, true, false},
        {"12 pt leading: 6 pt", 12, 30, true, true},
        {"20 pt leading", 20, 30, true, true},
        {"20 pt leading, more than 6 pt lines take", 20, 70, true, false},
        {"10 pt leading, replacing the source", 10, 30, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Placement p;
        // Three lines of 115 points from 72, 10-point type.
        const std::size_t r = p.add_record("abcdefghij abcdefghij", 72, 700);
        for (int line = 1; line < 3; ++line) {
            const std::size_t first = p.page.glyphs.size();
            p.page.write("abcdefghij abcdefghij", 72, 700 - static_cast<float>(line) * c.leading);
            for (std::size_t i = first; i < p.page.glyphs.size(); ++i) {
                p.records[r].glyph_ids.push_back(static_cast<std::uint32_t>(i));
            }
            p.records[r].source += " abcdefghij abcdefghij";
        }
        std::string text;
        for (std::size_t i = 0; i < c.chars; ++i) text += i % 3 == 0 ? "中" : i % 3 == 1 ? "文" : "字";
        p.run({{r, text}}, kChinese, c.overlay);
        EXPECT_EQ(!p.runs.empty(), c.placed);
        if (c.overlay) {
            for (const TextRun& run : p.runs) EXPECT_GE(run.font_size, 6.0f);
        }
        for (const std::uint32_t id : p.records[r].glyph_ids) {
            EXPECT_EQ(p.placed.contains(id), c.placed) << id;
            EXPECT_EQ(p.word(id), c.placed ? std::nullopt : std::optional<std::string>("no room between the lines"))
                << id;
        }
    }
}

// The fits worked out ahead on worker threads place exactly what working each
// out in order does, over several pages and two fonts, with the keep words
// an earlier step changed after they were worked out: a fit whose segment
// lost a glyph since is worked out again, not taken.
TEST(SegmentPlacement, FitsWorkedOutAheadPlaceWhatFittingInOrderPlaces) {
    struct Outcome {
        std::vector<TextRun> runs;
        GlyphReasons keep_reasons;
        GlyphIdSet placed;
    };
    struct Case {
        const char* name;
        bool overlay;
        bool change_after_preparing;  // a glyph gains "math-block" between preparing and placing
    };
    const std::vector<Case> cases = {
        {"replace", false, false},
        {"overlay", true, false},
        {"replace, a keep word changed after preparing", false, true},
        {"overlay, a keep word changed after preparing", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Placement p;
        // Per page: a paragraph that fits, a page number near the top, a
        // line the Latin-only font cannot set.
        for (std::uint32_t page = 0; page < 3; ++page) {
            for (const auto& [text, baseline] : {std::pair<std::string, float>{"abcdefghij abcdefghij", 600},
                                                 {"12", 780},
                                                 {"klmnopqrst uvw", 400}}) {
                TranslationRecord record;
                const std::size_t first = p.page.glyphs.size();
                p.page.write(text, 72, baseline, 10, page);
                for (std::size_t i = first; i < p.page.glyphs.size(); ++i) {
                    record.glyph_ids.push_back(static_cast<std::uint32_t>(i));
                }
                record.source = text;
                p.records.push_back(std::move(record));
            }
        }
        std::vector<AcceptedTranslation> chinese, latin;
        for (std::size_t r = 0; r < p.records.size(); ++r) {
            (r % 3 == 2 ? latin : chinese).push_back(AcceptedTranslation{r, r % 3 == 2 ? "中文" : "中文字中文字中文"});
        }
        ExtractedDocument document;
        document.glyphs = p.page.glyphs;
        for (std::uint32_t page = 0; page < 3; ++page) document.pages.push_back(PageInfo{page, {}, {0, 0, 612, 792}, 0});
        const geometry::GlyphIdIndex index(document.glyphs);
        // The second paragraph's first glyph.
        const std::uint32_t changed = p.records[3].glyph_ids.front();

        auto place = [&](bool prepare) {
            Outcome out;
            out.keep_reasons = p.keep_reasons;
            PageContext context(document);
            std::vector<std::vector<SegmentFit>> fits;
            if (prepare) {
                const std::vector<FitGroup> groups = {{chinese, &kChinese, "ZVK1", 0.0f},
                                                      {latin, &kLatinOnly, "ZVK2", 0.0f}};
                fits = prepare_segment_fits(groups, p.ladder, p.records, context, index, c.overlay,
                                            out.keep_reasons, p.pairs);
                EXPECT_TRUE(fits[0][0].ready);
            }
            if (c.change_after_preparing) out.keep_reasons[changed] = std::string(keep_word(KeepReason::MathBlock));
            std::vector<BlockShift> shifts;
            std::vector<GlyphShift> moves;
            place_translated_segment({.work_items = chinese, .font = kChinese, .font_resource = "ZVK1",
                                      .ladder = p.ladder, .skew = 0, .records = p.records, .context = context,
                                      .glyph_index = index, .overlay = c.overlay, .pairs = p.pairs,
                                      .prepared = prepare ? std::span<SegmentFit>(fits[0]) : std::span<SegmentFit>()},
                                     out.placed, out.runs, out.keep_reasons, shifts, moves);
            place_translated_segment({.work_items = latin, .font = kLatinOnly, .font_resource = "ZVK2",
                                      .ladder = p.ladder, .skew = 0, .records = p.records, .context = context,
                                      .glyph_index = index, .overlay = c.overlay, .pairs = p.pairs,
                                      .prepared = prepare ? std::span<SegmentFit>(fits[1]) : std::span<SegmentFit>()},
                                     out.placed, out.runs, out.keep_reasons, shifts, moves);
            return out;
        };
        const Outcome in_order = place(false);
        const Outcome ahead = place(true);
        // Something of each kind happened: runs on every page, words kept.
        std::set<std::uint32_t> pages;
        for (const TextRun& run : in_order.runs) pages.insert(run.page_index);
        EXPECT_EQ(pages.size(), 3u);
        EXPECT_EQ(in_order.keep_reasons.at(p.records[1].glyph_ids.front()), keep_word(KeepReason::Folio));
        EXPECT_EQ(in_order.keep_reasons.at(p.records[2].glyph_ids.front()), keep_word(KeepReason::MissingGlyph));

        ASSERT_EQ(ahead.runs.size(), in_order.runs.size());
        for (std::size_t i = 0; i < in_order.runs.size(); ++i) {
            const TextRun& a = ahead.runs[i];
            const TextRun& b = in_order.runs[i];
            EXPECT_EQ(a.text, b.text) << i;
            EXPECT_EQ(a.source_glyph_ids, b.source_glyph_ids) << i;
            EXPECT_EQ(a.page_index, b.page_index) << i;
            EXPECT_EQ(a.x, b.x) << i;
            EXPECT_EQ(a.baseline, b.baseline) << i;
            EXPECT_EQ(a.font_size, b.font_size) << i;
            EXPECT_EQ(a.font_resource, b.font_resource) << i;
            EXPECT_EQ(a.advances, b.advances) << i;
        }
        EXPECT_EQ(ahead.keep_reasons, in_order.keep_reasons);
        EXPECT_EQ(ahead.placed, in_order.placed);
    }
}

TEST(SegmentPlacement, APageNumberNearTheTopIsKeptBeforeAnyFitting) {
    struct Case {
        const char* name;
        float baseline;
        const font::SubsetFont& font;
        std::string_view word;
    };
    const std::vector<Case> cases = {
        {"780 on a 0..792 page, the font covering the text", 780, kChinese, keep_word(KeepReason::Folio)},
        {"780 with the text missing from the font", 780, kLatinOnly, keep_word(KeepReason::Folio)},
        // Mid-page the fit is tried; it fails, and a missing glyph is named
        // before the page number.
        {"mid-page with the text missing from the font", 400, kLatinOnly, keep_word(KeepReason::MissingGlyph)},
    };
    for (const Case& c : cases) {
        Placement p;
        const std::size_t r = p.add_record("12", 300, c.baseline);
        p.run({{r, "中文"}}, c.font);
        EXPECT_EQ(p.word(0), std::string(c.word)) << c.name;
        EXPECT_EQ(p.word(1), std::string(c.word)) << c.name;
        EXPECT_TRUE(p.runs.empty()) << c.name;
        EXPECT_TRUE(p.placed.empty()) << c.name;
    }
}

TEST(SegmentPlacement, ARecordOfFormulaGlyphsOnlyYieldsNothing) {
    Placement p;
    const std::size_t r = p.add_record("xyz", 72, 400);
    for (const std::uint32_t id : p.records[r].glyph_ids) {
        p.keep_reasons[id] = std::string(keep_word(KeepReason::MathBlock));
    }
    const GlyphReasons before = p.keep_reasons;
    p.run({{r, "中文"}}, kLatinOnly);
    EXPECT_EQ(p.keep_reasons, before);
    EXPECT_TRUE(p.runs.empty());
    EXPECT_TRUE(p.placed.empty());
}

// A contents title (record 0) and its wrapped second line (record 1).
Placement wrapped_entry(std::string joined) {
    Placement p;
    p.add_record("Introduction", 72, 700, 20 / 0.85f);
    p.add_record("continued", 72, 676, 20 / 0.85f);
    WrappedTocEntry entry;
    entry.joined_text = std::move(joined);
    entry.continuation_glyph_ids = p.records[1].glyph_ids;
    entry.continuation_record = 1;
    entry.lead_top = 700;
    entry.continuation_top = 676;
    p.pairs.emplace(0, entry);
    return p;
}

TEST(SegmentPlacement, ASecondLineWaitsForAnEmptyPairMap) {
    // The joined text does not fit the font: the pair fails, the head goes on
    // alone and fails too; the second line is passed over in this call.
    Placement p = wrapped_entry("中文Q");
    p.run({{0, "中文Q"}, {1, "文Q"}}, kChinese);
    for (const std::uint32_t id : p.records[0].glyph_ids) {
        EXPECT_EQ(p.word(id), std::string(keep_word(KeepReason::MissingGlyph)));
    }
    for (const std::uint32_t id : p.records[1].glyph_ids) EXPECT_EQ(p.word(id), std::nullopt);
    // The last call of the driver has no pairs and places it alone.
    p.pairs.clear();
    p.run({{1, "文Q"}}, kChinese);
    for (const std::uint32_t id : p.records[1].glyph_ids) {
        EXPECT_EQ(p.word(id), std::string(keep_word(KeepReason::MissingGlyph)));
    }
}

TEST(SegmentPlacement, APlacedPairMarksOnlyTheGlyphsItPlaced) {
    Placement p = wrapped_entry("中文字中文字");
    // The head's last glyph is a display-formula glyph the driver keeps.
    const std::uint32_t formula = p.records[0].glyph_ids.back();
    p.keep_reasons[formula] = std::string(keep_word(KeepReason::MathBlock));
    p.run({{0, "中文字"}, {1, "中文字"}}, kChinese);
    ASSERT_EQ(p.runs.size(), 1u);
    EXPECT_EQ(p.runs[0].text, "中文字中文字");
    EXPECT_EQ(p.runs[0].baseline, 700.0f);
    GlyphIdSet expected;
    for (const TranslationRecord& record : p.records) expected.insert(record.glyph_ids.begin(), record.glyph_ids.end());
    expected.erase(formula);
    EXPECT_EQ(p.placed, expected);
    EXPECT_EQ(p.word(formula), std::string(keep_word(KeepReason::MathBlock)));
    // One line where there were two: the block ends 24 above the second line.
    ASSERT_EQ(p.pair_shifts.size(), 1u);
    EXPECT_EQ(p.pair_shifts[0].shift, 676.0f - 700.0f);
}

TEST(SegmentPlacement, AFormulaMovedIntoItsSlotLosesItsKeepWord) {
    test::FormulaSegment seg(1);
    // Words that carry the line on to the fixture's far "e", without a gap.
    for (float x = 212; x < 350; x += 6) seg.add("e", x, 700, 10, "Times-Roman");
    const std::vector<const Glyph*>& refs = seg.refs();
    Placement p;
    TranslationRecord record;
    for (const Glyph* g : refs) {
        p.page.glyphs.push_back(*g);
        if (g->matrix[5] > 690) record.glyph_ids.push_back(g->id);  // the formula's line
    }
    // The text sent to the translator, its formula a placeholder.
    record.source = "\u27E60\u27E7 eeeeeeeeeeeeeeeeeeeeeee e";
    p.records.push_back(record);
    const std::vector<std::uint32_t> formula = seg.formula(0);
    for (const std::uint32_t id : formula) p.keep_reasons[id] = "formula";
    const font::SubsetFont font = test::make_font(U"0123456789\u3000 \u7532\u4E59\u4E2D\u6587");
    p.run({AcceptedTranslation{0, "\u7532\u4E2D\u27E60\u27E7\u6587\u4E59"}}, font);
    ASSERT_FALSE(p.runs.empty()) << "the translation is placed: " << p.word(0).value_or("-");
    ASSERT_EQ(p.formula_moves.size(), 1u);
    EXPECT_EQ(p.formula_moves[0].glyph_ids, formula);
    for (const std::uint32_t id : formula) EXPECT_EQ(p.word(id), std::nullopt) << id;
    for (const TextRun& run : p.runs) EXPECT_EQ(run.text.find("\u27E6"), std::string::npos) << run.text;
}

// A listing beside a paragraph numbers its lines in small type in the
// gutter, a little under the paragraph's baselines; the paragraph took two
// of the numbers in as formulas (here in a math face). Beside its first lines they read as the
// paragraph going on in a next column, beside its last ones they widen its
// box over the gutter: either way the translation had no place. The numbers
// stay where they stand, and the paragraph is set in its own column.
TEST(SegmentPlacement, LineNumbersBesideAParagraphStayAndTheParagraphIsPlaced) {
    struct Case {
        const char* name;
        int first_numbered_line;
    };
    const std::vector<Case> cases = {{"beside the first lines", 0}, {"beside the last lines", 4}};
    const font::SubsetFont font = test::make_font(U"0123456789\u3000 \u4E2D\u6587\u5B57");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Placement p;
        TranslationRecord record;
        float right = 0;
        for (int line = 0; line < 6; ++line) {
            const std::size_t first = p.page.glyphs.size();
            right = std::max(right, p.page.write("abcdefgh ijklmnop qrstuvw xyzabcd efghijk lmnopq", 72,
                                                 700 - 12.0f * static_cast<float>(line)));
            for (std::size_t i = first; i < p.page.glyphs.size(); ++i) {
                record.glyph_ids.push_back(static_cast<std::uint32_t>(i));
            }
        }
        std::vector<std::uint32_t> numbers;
        for (int k = 0; k < 2; ++k) {
            const std::size_t first = p.page.glyphs.size();
            p.page.write(std::to_string(131 + k), right + 6.5f,
                         700 - 12.0f * static_cast<float>(c.first_numbered_line + k) - 1.4f, 5);
            for (std::size_t i = first; i < p.page.glyphs.size(); ++i) {
                p.page.glyphs[i].font_name = "CMMI5";
                record.glyph_ids.push_back(static_cast<std::uint32_t>(i));
                numbers.push_back(static_cast<std::uint32_t>(i));
            }
        }
        for (int line = 0; line < 6; ++line) record.source += "abcdefgh ijklmnop qrstuvw xyzabcd efghijk lmnopq ";
        record.source += "\u27E60\u27E7 \u27E61\u27E7";
        p.records.push_back(record);
        std::string translation;
        for (int i = 0; i < 40; ++i) translation += "\u4E2D\u6587\u5B57";
        p.run({AcceptedTranslation{0, translation + " \u27E60\u27E7 \u27E61\u27E7"}}, font);
        ASSERT_FALSE(p.runs.empty()) << "kept: " << p.word(0).value_or("-");
        for (const std::uint32_t id : numbers) {
            EXPECT_FALSE(p.placed.contains(id)) << id;
            EXPECT_EQ(p.word(id), std::optional<std::string>("math-block")) << id;
        }
        for (const std::uint32_t id : record.glyph_ids) {
            if (std::find(numbers.begin(), numbers.end(), id) == numbers.end()) EXPECT_TRUE(p.placed.contains(id)) << id;
        }
        EXPECT_TRUE(p.formula_moves.empty());
        for (const TextRun& run : p.runs) {
            EXPECT_LE(text_run_right_end(run), right + 0.5f) << run.text;
            EXPECT_EQ(run.text.find("\u27E6"), std::string::npos) << run.text;
        }
    }
}

}  // namespace
}  // namespace zvk::rewrite
