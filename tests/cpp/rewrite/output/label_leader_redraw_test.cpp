// Large number labels following a moved block, contents pages pressed into
// their band, and page numbers (with their leader dots) set on the baseline
// of their translated titles: tables over the cases and the faults.
#include "rewrite/output/label_leader_redraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "rewrite/placement/formula_fixture.h"
#include "rewrite/placement/placement_fixture.h"

namespace zvk::rewrite {
namespace {

const font::SubsetFont kFont = test::make_font(U"0123456789.中文");

// Builds a black run at size 10 unless size is given. ids are the source glyph ids the run stands
// for.
TextRun run_of(std::string text, float x, float baseline, std::vector<std::uint32_t> ids, float size = 10.0f) {
    return build_text_run(0, make_black_color(), text, kFont, x, baseline, size, 0.0f, "ZVK0", std::move(ids));
}

// The defaults describe a case that is redrawn: a two-digit label at size 18 under a block shifted
// by 9. Each row changes one field, and redrawn states the expected outcome.
struct LabelCase {
    const char* name;
    std::string text = "12";
    float size = 18.0f;
    float shift = 9.0f;
    bool drawn_by_run = false;
    bool invisible = false;
    bool clipped = false;
    bool redrawn = true;
};

TEST(RedrawLargeNumberLabels, LabelsBelowAMovedBlockFollowIt) {
    // The rows show that a shift of 0.4, a size of 15.9, four digits, a run already drawing the
    // label, and an invisible or clipped glyph each stop the redraw. A shift of 9 either way does
    // not.
    const std::vector<LabelCase> cases = {
        {"pushed down by 9"},
        {"pushed up by 9", "12", 18.0f, -9.0f},
        {"shift of 0.4", "12", 18.0f, 0.4f, false, false, false, false},
        {"size 15.9", "12", 15.9f, 9.0f, false, false, false, false},
        {"already drawn by a run", "12", 18.0f, 9.0f, true, false, false, false},
        {"invisible", "12", 18.0f, 9.0f, false, true, false, false},
        {"clipped", "12", 18.0f, 9.0f, false, false, true, false},
        {"four digits", "1234", 18.0f, 9.0f, false, false, false, false},
    };
    const std::vector<FontEntry> entries = {FontEntry{"ZVK0", kFont}};
    for (const LabelCase& c : cases) {
        zvk::test::PageGlyphs page;
        // The label is glyph 0, at x 300 on baseline 400.
        Glyph& label = page.add(c.text, 300, 400, c.size);
        label.invisible = c.invisible;
        label.clipped = c.clipped;
        std::vector<TextRun> runs;
        // This run draws source glyph 0, the label, so the label already has a drawing.
        if (c.drawn_by_run) runs.push_back(run_of("中文", 72, 380, {0}));
        // Only the runs added by the call are counted, not the one pushed above.
        const std::size_t before = runs.size();
        // One block above the label on its page, one below it, one on
        // another page: only the first counts.
        const std::vector<BlockShift> blocks = {
            {{}, 0, 500.0f, c.shift}, {{}, 0, 300.0f, 50.0f}, {{}, 1, 600.0f, 50.0f}};
        GlyphIdSet replaced;
        // Glyph 0 starts with the reason "figure". A redraw moves its id into replaced and drops
        // the reason, so the two checks below are exact complements.
        GlyphReasons reasons{{0, "figure"}};
        redraw_large_number_labels(runs, page.glyphs, blocks, entries, {}, replaced, reasons);
        ASSERT_EQ(runs.size() - before, c.redrawn ? 1u : 0u) << c.name;
        EXPECT_EQ(replaced.contains(0), c.redrawn) << c.name;
        EXPECT_EQ(reasons.contains(0), !c.redrawn) << c.name;
        if (c.redrawn) {
            EXPECT_EQ(runs.back().text, c.text) << c.name;
            // The baseline moves against the shift's sign: a shift of 9 gives 391, and a shift of
            // −9 gives 409.
            EXPECT_FLOAT_EQ(runs.back().baseline, 400.0f - c.shift) << c.name;
            EXPECT_FLOAT_EQ(runs.back().x, 300.0f) << c.name;
        }
    }
}

TEST(CollectTocPages, MoreThanTwoGlyphs) {
    // Reading the pairs as page and glyph count, only pages with more than two glyphs come back,
    // in ascending order. Page 4 (3) and page 0 (9) stay, while page 1 (2) and page 7 (0) drop.
    EXPECT_EQ(collect_toc_pages({{4, 3}, {1, 2}, {0, 9}, {7, 0}}), (std::vector<std::uint32_t>{0, 4}));
}

TEST(CollectRunsInBand, NonBlankRunsOfThePageWithinTheBand) {
    // A NaN baseline fails both edge comparisons, so its row expects it to be left out.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::string text;
        float baseline;
        bool in_band;
    };
    // The band is [32, 764].
    const std::vector<Case> cases = {
        {"inside", "中文", 400, true},
        {"on the low edge", "中文", 32, true},
        {"on the high edge", "中文", 764, true},
        {"just below", "中文", 31.99f, false},
        {"just above", "中文", 764.01f, false},
        {"blank text", " \t", 400, false},
        {"no text", "", 400, false},
        {"NaN baseline", "中文", nan, false},
    };
    std::vector<TextRun> runs;
    std::vector<std::size_t> expected;
    for (const Case& c : cases) {
        // Each row becomes one run on its baseline, and then its text is overwritten so that blank
        // and empty texts can be tested. expected collects the indices of in-band rows in order.
        TextRun r = run_of("中文", 72, c.baseline, {});
        r.text = c.text;
        if (c.in_band) expected.push_back(runs.size());
        runs.push_back(std::move(r));
    }
    // A run inside the band that is not among the page's runs stays out.
    runs.push_back(run_of("中文", 72, 400, {}));
    // Only indices 0 to 7 belong to the page, so the extra run at index 8 is left out although it
    // lies in the band.
    std::vector<std::size_t> page_runs(cases.size());
    for (std::size_t i = 0; i < page_runs.size(); ++i) page_runs[i] = i;
    const std::vector<std::size_t> got = collect_runs_in_band(runs, page_runs, 32, 764);
    EXPECT_EQ(got, expected);
    // Checks each row on its own so a failure names it.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(std::find(got.begin(), got.end(), i) != got.end(), cases[i].in_band) << cases[i].name;
    }
    // The page's order is kept, whatever it is.
    EXPECT_EQ(collect_runs_in_band(runs, std::vector<std::size_t>{2, 8, 0, 1}, 32, 764),
              (std::vector<std::size_t>{2, 8, 0, 1}));
}

// A contents page: `toc_glyphs` glyphs kept as "toc" on page 0 and runs on
// the given baselines and sizes.
struct TocCase {
    // Glyphs marked as contents glyphs on page 0. Two of them are too few to make it a contents
    // page.
    const char* name;
    int toc_glyphs;
    // The rows are listed top down, and the first baseline is the top the others are pressed
    // toward.
    std::vector<std::pair<float, float>> runs;  // baseline, size
    float factor;  // expected; 1 leaves the page alone
};

TEST(FitTocPages, PressesRunsThatReachBelowTheMargin) {
    const float s1 = 668.0f / 676.0f;
    // The second row shows that the factor does not go below 0.72. With only three runs, two
    // contents glyphs, or the lowest run at 40, nothing changes.
    const std::vector<TocCase> cases = {
        {"reaches below", 3, {{700, 10}, {500, 10}, {300, 10}, {34, 40}}, 0.0f},
        {"factor held at 0.72", 3, {{100, 10}, {90, 10}, {80, 10}, {40, 400}}, 0.72f},
        {"only three runs", 3, {{700, 10}, {500, 10}, {34, 10}}, 1.0f},
        {"only two contents glyphs", 2, {{700, 10}, {500, 10}, {300, 10}, {34, 10}}, 1.0f},
        {"clear of the margin", 3, {{700, 10}, {500, 10}, {300, 10}, {40, 10}}, 1.0f},
    };
    for (const TocCase& c : cases) {
        zvk::test::PageGlyphs page;
        // Contents glyphs 20 apart from y 700, each marked kept as "toc".
        for (int i = 0; i < c.toc_glyphs; ++i) {
            page.add("7", 500, 700 - 20.0f * i).disposition = GlyphDisposition::kept_original("toc");
        }
        std::vector<TextRun> runs;
        for (const auto& [baseline, size] : c.runs) runs.push_back(run_of("中文", 72, baseline, {}, size));
        // A running head above the band: never measured or moved.
        runs.push_back(run_of("中文", 72, 770, {}));
        const std::vector<TextRun> before = runs;
        fit_toc_pages(runs, page.glyphs, std::vector<PageInfo>{PageInfo{0, {}, {0, 0, 612, 792}, 0}});
        const float expected_factor = std::string(c.name) == "reaches below" ? s1 : c.factor;
        const float top = c.runs.front().first;
        for (std::size_t i = 0; i + 1 < runs.size(); ++i) {
            // Baselines are pressed toward the top run while x stays put. For example, with factor
            // 0.72 and top 100, a run at 80 goes to 100 − 20 × 0.72 = 85.6. Sizes and advances
            // scale by the same factor.
            EXPECT_NEAR(runs[i].baseline, top - (top - before[i].baseline) * expected_factor, 1e-3) << c.name << i;
            EXPECT_NEAR(runs[i].font_size, before[i].font_size * expected_factor, 1e-4) << c.name << i;
            EXPECT_NEAR(runs[i].advances[0], before[i].advances[0] * expected_factor, 1e-4) << c.name << i;
            EXPECT_EQ(runs[i].x, before[i].x) << c.name << i;
        }
        EXPECT_EQ(runs.back().baseline, 770.0f) << c.name;
        EXPECT_EQ(runs.back().font_size, 10.0f) << c.name;
    }
}

// One contents line on page 0 at y 700: title glyphs "Intro" from 72, a
// leader of dots from `leader_from` to `leader_to` (none when equal), and
// the page number's glyphs from `number_x`, each digit its own glyph.
struct ContentsLine {
    // Glyph ids of each part, in the order the parts were written.
    std::vector<std::uint32_t> title, leader, number;
};

ContentsLine write_line(zvk::test::PageGlyphs& page, float title_x, float leader_from, float leader_to,
                        float number_x, std::string_view number) {
    ContentsLine line;
    // Returns the ids of the glyphs added since index first, which is how each part's ids are
    // taken after it is written.
    auto ids_from = [&](std::size_t first) {
        std::vector<std::uint32_t> ids;
        for (std::size_t i = first; i < page.glyphs.size(); ++i) ids.push_back(page.glyphs[i].id);
        return ids;
    };
    std::size_t first = page.glyphs.size();
    page.write("Intro", title_x, 700);
    line.title = ids_from(first);
    first = page.glyphs.size();
    // Dots go every 5 while the next one still fits before leader_to. For example, 150..300 gives
    // dots at 150, 155, …, 295.
    for (float x = leader_from; x + 5 <= leader_to; x += 5) page.add(".", x, 700, 10, 2);
    line.leader = ids_from(first);
    first = page.glyphs.size();
    page.write(number, number_x, 700);
    line.number = ids_from(first);
    return line;
}

TEST(AlignFolioRuns, NumberBehindALeaderTakesTheTitlesBaselineAndTheLeaderFollows) {
    zvk::test::PageGlyphs page;
    const ContentsLine line = write_line(page, 72, 150, 300, 500, "7");
    std::vector<TextRun> runs = {run_of("中文", 72, 695, line.title), run_of(".....", 150, 700, line.leader),
                                 run_of("7", 500, 700, line.number)};
    // The last argument lists the indices of the runs that draw page numbers.
    align_folio_runs(runs, page.glyphs, geometry::GlyphIdIndex(page.glyphs), std::vector<std::size_t>{2});
    EXPECT_EQ(runs[2].x, 500.0f);
    // The number keeps its x behind its leader and takes the title run's baseline, 695. The leader
    // follows it.
    EXPECT_EQ(runs[2].baseline, 695.0f);
    EXPECT_EQ(runs[1].baseline, 695.0f);
    EXPECT_EQ(runs[0].baseline, 695.0f);
}

TEST(AlignFolioRuns, NumberRightAfterItsTitleMovesBehindTheTranslation) {
    zvk::test::PageGlyphs page;
    // "Intro" ends at 99.5; the number 20 further on (under 3 sizes).
    const ContentsLine line = write_line(page, 72, 0, 0, 119.5f, "7");
    std::vector<TextRun> runs = {run_of("中文", 72, 695, line.title), run_of("7", 119.5f, 700, line.number)};
    align_folio_runs(runs, page.glyphs, geometry::GlyphIdIndex(page.glyphs), std::vector<std::size_t>{1});
    // The number moves to 5 past the right end of the translated title.
    EXPECT_FLOAT_EQ(runs[1].x, text_run_right_end(runs[0]) + 5.0f);
    EXPECT_EQ(runs[1].baseline, 695.0f);
}

TEST(AlignFolioRuns, DigitRunsOfOneNumberMoveTogether) {
    zvk::test::PageGlyphs page;
    const ContentsLine line = write_line(page, 72, 0, 0, 119.5f, "12");
    std::vector<TextRun> runs = {run_of("中文", 72, 695, line.title), run_of("1", 119.5f, 700, {line.number[0]}),
                                 run_of("2", 125.0f, 700, {line.number[1]})};
    align_folio_runs(runs, page.glyphs, geometry::GlyphIdIndex(page.glyphs), std::vector<std::size_t>{1, 2});
    const float end = text_run_right_end(runs[0]);
    EXPECT_FLOAT_EQ(runs[1].x, end + 5.0f);
    // The second digit keeps its 5.5 offset (125 − 119.5) from the first.
    EXPECT_FLOAT_EQ(runs[2].x, end + 5.0f + 5.5f);
    EXPECT_EQ(runs[1].baseline, 695.0f);
    EXPECT_EQ(runs[2].baseline, 695.0f);
}

TEST(AlignFolioRuns, EachLeaderMovesOnceWithTheNumberOnItsRight) {
    // Two columns on one line, each title moved its own way.
    zvk::test::PageGlyphs page;
    const ContentsLine left = write_line(page, 72, 150, 250, 260, "7");
    const ContentsLine right = write_line(page, 320, 400, 500, 510, "9");
    std::vector<TextRun> runs = {run_of("中文", 72, 695, left.title),     run_of("....", 150, 700, left.leader),
                                 run_of("7", 260, 700, left.number),      run_of("中文", 320, 703, right.title),
                                 run_of("....", 400, 700, right.leader), run_of("9", 510, 700, right.number)};
    // Each number takes its own title's baseline, 695 or 703, and only the leader to its left
    // follows it. Both numbers keep their x.
    align_folio_runs(runs, page.glyphs, geometry::GlyphIdIndex(page.glyphs), std::vector<std::size_t>{2, 5});
    EXPECT_EQ(runs[2].baseline, 695.0f);
    EXPECT_EQ(runs[5].baseline, 703.0f);
    EXPECT_EQ(runs[1].baseline, 695.0f);
    EXPECT_EQ(runs[4].baseline, 703.0f);
    EXPECT_EQ(runs[2].x, 260.0f);
    EXPECT_EQ(runs[5].x, 510.0f);
}

TEST(AlignFolioRuns, NumberWithoutATitleOnItsLineStays) {
    zvk::test::PageGlyphs page;
    const ContentsLine line = write_line(page, 72, 0, 0, 119.5f, "7");
    // The only other run draws glyphs of another line.
    const std::size_t other = page.glyphs.size();
    page.write("Other", 72, 600);
    // This run draws a glyph of "Other" at y 600, so no run draws a title on the number's line.
    std::vector<TextRun> runs = {run_of("中文", 72, 595, {page.glyphs[other].id}),
                                 run_of("7", 119.5f, 700, line.number)};
    align_folio_runs(runs, page.glyphs, geometry::GlyphIdIndex(page.glyphs), std::vector<std::size_t>{1});
    EXPECT_EQ(runs[1].x, 119.5f);
    EXPECT_EQ(runs[1].baseline, 700.0f);
}

struct LabelShiftCase {
    const char* name;
    float run_baseline;
    bool has_stream;
    bool shifted;
};

TEST(DetectLabelShifts, ShortNoteBesideAMovedCodeLine) {
    const std::vector<LabelShiftCase> cases = {
        {"moved up by 3", 503.0f, true, true},
        {"moved down by 3", 497.0f, true, true},
        {"moved by 0.39", 500.39f, true, false},
        {"no stream reference", 503.0f, false, false},
    };
    for (const LabelShiftCase& c : cases) {
        ExtractedDocument document;
        zvk::test::PageGlyphs page;
        // The code line is in Courier at 500, and "note" sits beside it on the same baseline in
        // the default font.
        page.write("int x;", 72, 500);
        for (Glyph& g : page.glyphs) g.font_name = "Courier";
        const std::size_t first_note = page.glyphs.size();
        page.write("note", 200, 500);
        std::vector<std::uint32_t> code_ids;
        std::vector<std::uint32_t> note_ids;
        for (std::size_t i = 0; i < page.glyphs.size(); ++i) {
            (i < first_note ? code_ids : note_ids).push_back(page.glyphs[i].id);
            // Only glyphs with an object id can be tied to a content stream. Each glyph gets its
            // own byte offset, 100 + i.
            if (c.has_stream) page.glyphs[i].source.object_id = pdf::ObjectId{4, 0};
            page.glyphs[i].source.byte_start = 100 + i;
        }
        document.glyphs = page.glyphs;
        const geometry::GlyphIdIndex index(document.glyphs);
        // A shift over the code glyphs on page 0. Whether the note counts as shifted rests on its
        // run's baseline against 500.
        const std::vector<GlyphShift> structure = {{code_ids, 0, 0.0f, 3.0f, NAN}};
        const std::vector<TextRun> runs = {run_of("中文", 72, 503, code_ids), run_of("中", 200, c.run_baseline, note_ids)};
        LabelShiftsByStream shifts;
        detect_label_shifts(structure, runs, document, index, shifts);
        // A move of 0.39 and a missing stream both leave the result empty.
        if (!c.shifted) {
            EXPECT_TRUE(shifts.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(shifts.size(), 1u) << c.name;
        const std::vector<LabelShift>& list = shifts.at(pdf::ObjectId{4, 0});
        ASSERT_EQ(list.size(), 1u) << c.name;
        // The shift points at the first note glyph's offset, and dy is the run's move. For
        // example, 503 gives 3 and 497 gives −3.
        EXPECT_EQ(list[0].byte_start, 100u + first_note) << c.name;
        EXPECT_NEAR(list[0].dy, c.run_baseline - 500.0f, 1e-4) << c.name;
        EXPECT_EQ(list[0].glyph_ids, note_ids) << c.name;
    }
}

TEST(CollectCodeLineBoxes, OneBoxPerMonospaceLine) {
    zvk::test::PageGlyphs page;
    page.write("ab", 72, 500);
    // This line lies 1 below "ab", more than 0.8, so it forms a box of its own.
    page.write("cd", 72, 499.0f);  // a line of its own
    page.write("e", 90, 500.5f);   // within 0.8 of the line above
    page.write("x", 300, 500);     // proportional: no part of any box
    // Glyphs 0 to 4 are "ab", "cd" and "e". Glyph 5, "x", keeps its proportional font.
    for (std::size_t i = 0; i < 5; ++i) page.glyphs[i].font_name = "Courier";
    std::vector<std::uint32_t> ids;
    for (const Glyph& g : page.glyphs) ids.push_back(g.id);
    const std::vector<PageCodeLineBox> boxes =
        collect_code_line_boxes(std::vector<GlyphShift>{{ids, 3, 0.0f, 1.0f, NAN}}, page.glyphs,
                                geometry::GlyphIdIndex(page.glyphs));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].page, 3u);
    // "ab" and "e", 0.5 apart, share one box from 72 to 95 (the e at 90 plus 5), with 500.5 in its
    // first field. The page, 3, is taken from the shift.
    EXPECT_EQ(boxes[0].box, (CodeLineBox{500.5f, 72.0f, 95.0f, 10.0f}));
    EXPECT_EQ(boxes[1].box, (CodeLineBox{499.0f, 72.0f, 82.5f, 10.0f}));
}

}  // namespace
}  // namespace zvk::rewrite
