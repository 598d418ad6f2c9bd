/*
 * Tests find_wrapped_toc_entries, which pairs a contents-page lead record with an indented
 * continuation record below it and joins their accepted texts into one entry keyed by the lead's
 * record index. TocPage builds a Doc of records and glyphs, stores each line's final text as an
 * accepted translation, and marks page-number glyphs as kept "toc". find() builds a fresh
 * GlyphIdIndex and runs the search over all of it. Each test builds a page, may change one thing,
 * and checks which leads appear in the result and what each entry holds. The last test covers
 * summarize_single_line_segment on its own.
 */
#include "rewrite/placement/wrapped_toc_entries.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "rewrite/record_fixture.h"

namespace zvk::rewrite {
namespace {

using test::Doc;

// A contents page: records are accepted with the given final texts; page
// numbers are glyphs kept as "toc" at the right margin.
struct TocPage {
    // Holds every record and glyph of the page; record indices are the values line() returns.
    Doc doc;
    // One accepted translation per line() call, in call order, so every line is a candidate lead
    // or continuation.
    std::vector<AcceptedTranslation> accepted;

    // Adds a Times-Roman size-10 record at the given top and left x and accepts it with
    // final_text, returning the record index.
    std::size_t line(std::string source, std::string final_text, float top, float x, std::uint32_t page = 0) {
        const std::size_t r = doc.add(std::move(source), final_text, top, x, "Times-Roman", 10, page);
        accepted.push_back(AcceptedTranslation{r, std::move(final_text)});
        return r;
    }
    // Places a digit 500 to 505 wide on the given baseline, at the right margin, tagged "toc", the
    // kind the join cases vary.
    void page_number(float baseline, std::string digit = "7", std::uint32_t page = 0) {
        const std::uint32_t id = doc.add_glyph({.text = digit, .x0 = 500, .x1 = 505, .baseline = baseline}, page);
        doc.glyphs[id].disposition = GlyphDisposition::kept_original("toc");
    }
    // The index is built on each call, so glyphs added after an earlier find() are seen by the
    // next one.
    WrappedTocEntries find() const {
        const geometry::GlyphIdIndex index(doc.glyphs);
        return find_wrapped_toc_entries(accepted, doc.records, doc.glyphs, index);
    }
};

// The lead "Introduction to the methods" at 700 and its continuation "and
// the results" at 688, indented by 10, with the entry's page number beside
// the continuation; each case changes one thing.
TEST(WrappedTocEntries, HangingContinuationJoinsItsLead) {
    // adjust may be empty; when set it runs after the page number is placed and changes one thing
    // about the plain case.
    struct Case {
        const char* name;
        std::function<void(TocPage&)> adjust;
        std::string continuation;
        bool joined;
    };
    const std::vector<Case> cases = {
        {"the plain case", {}, "and the results", true},
        {"upper-case start", {}, "And the results", false},
        {"five words", {}, "and the results of everything", false},
        {"four words", {}, "and the results here", true},
        {"a bullet in the text", {}, "and \u2022 results", false},
        {"no page number beside it", [](TocPage& p) { p.doc.glyphs.back().matrix[5] = 650; }, "and the results",
         false},
        {"the page number on another page", [](TocPage& p) { p.doc.glyphs.back().page_index = 1; },
         "and the results", false},
        {"a page number of another kind",
         [](TocPage& p) { p.doc.glyphs.back().disposition = GlyphDisposition::kept_original("margin"); },
         "and the results", false},
        {"the lead has a page number of its own", [](TocPage& p) { p.page_number(700, "3"); }, "and the results",
         false},
        {"a bullet glyph beside it",
         [](TocPage& p) { p.doc.add_glyph({.text = "\u2022", .x0 = 60, .x1 = 64, .baseline = 690}); },
         "and the results", false},
        {"a bullet glyph on another page",
         [](TocPage& p) { p.doc.add_glyph({.text = "\u2022", .x0 = 60, .x1 = 64, .baseline = 690}, 1); },
         "and the results", true},
    };
    // Every case starts from a fresh page: lead at top 700 and x 72, continuation at top 688 and x
    // 82, a rise of 12 and an indent of 10.
    for (const Case& c : cases) {
        TocPage p;
        const std::size_t lead = p.line("Introduction to the methods", "方法介绍", 700, 72);
        const std::size_t cont = p.line(c.continuation, "与结果", 688, 82);
        p.page_number(688);
        // Cases that edit glyphs.back() rely on the page-number glyph being the last one added
        // before this call.
        if (c.adjust) c.adjust(p);
        const WrappedTocEntries entries = p.find();
        // A rejected case must leave the whole result empty, not merely without the lead.
        if (!c.joined) {
            EXPECT_TRUE(entries.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(entries.size(), 1u) << c.name;
        ASSERT_TRUE(entries.contains(lead)) << c.name;
        const WrappedTocEntry& e = entries.at(lead);
        EXPECT_EQ(e.joined_text, "方法介绍与结果") << c.name;  // ideographs meet without a space
        EXPECT_EQ(e.continuation_record, cont) << c.name;
        // The entry carries the continuation record's own glyph ids, in the same order.
        EXPECT_EQ(e.continuation_glyph_ids, p.doc.records[cont].glyph_ids) << c.name;
        EXPECT_EQ(e.lead_top, 700.0f) << c.name;
        EXPECT_EQ(e.continuation_top, 688.0f) << c.name;
        EXPECT_EQ(e.page, 0u) << c.name;
    }
}

// Rise is 700 minus the continuation's top and indent is its x minus 72; for example top 681 gives
// a rise of 19 and x 74.9 gives an indent of 2.9, both out of reach.
TEST(WrappedTocEntries, IndentAndRiseBounds) {
    struct Case {
        float top;  // of the continuation; the lead is at 700, size 10
        float x;    // of the continuation; the lead starts at 72
        bool joined;
    };
    const std::vector<Case> cases = {
        {688, 82, true},  {693.5f, 82, true}, {694, 82, false},  // rise at least 6.5
        {681.5f, 82, true}, {681, 82, false},                    // at most 18.5
        {688, 75, true},  {688, 74.9f, false},                  // indent at least 3
        {688, 90.5f, true}, {688, 91, false},                    // at most 18.5
    };
    for (const Case& c : cases) {
        TocPage p;
        p.line("Introduction to the methods", "Introduction", 700, 72);
        p.line("and the results", "and more", c.top, c.x);
        // The page number follows the continuation so that only rise and indent change between
        // cases.
        p.page_number(c.top);
        const WrappedTocEntries entries = p.find();
        EXPECT_EQ(entries.size(), c.joined ? 1u : 0u) << c.top << " " << c.x;
        // Guarded so that an empty result after a failed size check is never dereferenced; Latin
        // final texts are joined with a space.
        if (c.joined && !entries.empty()) {
            EXPECT_EQ(entries.begin()->second.joined_text, "Introduction and more");
        }
    }
}

// Both leads lie within reach of the continuation at 688: the far one rises 16 and the near one
// rises 8.
TEST(WrappedTocEntries, NearestLeadWinsAndALeadIsUsedOnce) {
    TocPage p;
    const std::size_t far = p.line("Background of the study", "研究背景", 704, 72);
    const std::size_t near = p.line("Introduction to the methods", "方法介绍", 696, 72);
    const std::size_t first = p.line("and the results", "与结果", 688, 82);
    p.page_number(688);
    // Reassigned below after a second continuation is added, since find() reads the page as it is
    // at each call.
    WrappedTocEntries entries = p.find();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries.contains(near));
    EXPECT_EQ(entries.at(near).continuation_record, first);

    // A second continuation below: the nearer lead is taken, so it gets the
    // other one, which lies within reach too.
    const std::size_t second = p.line("and the rest", "与其余", 686, 82);
    // A different digit on baseline 686 gives the second continuation its own page number.
    p.page_number(686, "8");
    entries = p.find();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.at(near).continuation_record, first);
    EXPECT_EQ(entries.at(far).continuation_record, second);
}

// Two continuations under one lead, rising 12 and 14, each with its own page number; the lead is
// paired once, with the record at 688, and the one at 686 stays unjoined.
TEST(WrappedTocEntries, ALeadServesOneContinuationOnly) {
    TocPage p;
    const std::size_t lead = p.line("Introduction to the methods", "方法介绍", 700, 72);
    const std::size_t first = p.line("and the results", "与结果", 688, 82);
    p.line("and the rest", "与其余", 686, 82);
    p.page_number(688);
    p.page_number(686, "8");
    const WrappedTocEntries entries = p.find();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.at(lead).continuation_record, first);
}

// Four single-line records starting in one column make the continuation's
// column an aligned one: no hanging indent there, only a numbered lead.
TEST(WrappedTocEntries, AlignedColumnNeedsANumberedLead) {
    // The three extra records at x 82 (tops 600, 580, 560) and the continuation make four records
    // starting in one column.
    for (const bool numbered : {false, true}) {
        TocPage p;
        const std::size_t lead =
            p.line(numbered ? "2.1 Introduction to the methods" : "Introduction to the methods", "方法介绍", 700, 72);
        p.line("and the results", "与结果", 688, 82);
        for (int k = 0; k < 3; ++k) p.line("Another entry", "另一条", 600.0f - 20.0f * static_cast<float>(k), 82);
        p.page_number(688);
        const WrappedTocEntries entries = p.find();
        // Only the lead that opens with the section number "2.1" is joined.
        EXPECT_EQ(entries.contains(lead), numbered) << numbered;
    }
}

// Each lead fails for one reason: a single word, a bare leading number, or a bullet; the rest
// matches the plain join case.
TEST(WrappedTocEntries, ShortLeadsAndNumberedListItemsAreNoLeads) {
    for (const std::string lead_text : {"Methods", "12 Introduction to it", "\u2022 Introduction to the methods"}) {
        TocPage p;
        p.line(lead_text, "引言", 700, 72);
        p.line("and the results", "与结果", 688, 82);
        p.page_number(688);
        EXPECT_TRUE(p.find().empty()) << lead_text;
    }
}

// Glyph 1 lowered to 695.5 sits 4.5 below the first glyph, which still counts as one line, so the
// summary is returned.
TEST(WrappedTocEntries, MultiLineRecordsHaveNoSummary) {
    Doc doc;
    const std::size_t r = doc.add("two lines", "两行", 700);
    doc.glyph_of(r, 1).matrix[5] = 695.4f;  // 4.6 below: more than 0.45 × 10
    const geometry::GlyphIdIndex index(doc.glyphs);
    EXPECT_FALSE(summarize_single_line_segment({r, "两行"}, doc.records, doc.glyphs, index));
    doc.glyph_of(r, 1).matrix[5] = 695.5f;
    const auto s = summarize_single_line_segment({r, "两行"}, doc.records, doc.glyphs, index);
    ASSERT_TRUE(s);
    // The top of 700 is the record's first line and the left of 72 is the fixture's default x.
    EXPECT_EQ(s->top, 700.0f);
    EXPECT_EQ(s->left, 72.0f);
}

}  // namespace
}  // namespace zvk::rewrite
