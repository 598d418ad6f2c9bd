// Text set flush right with ragged left edges: the lines of such a block are
// one group and run on as one paragraph; justified and left-aligned text
// is not read as such a block.
#include <gtest/gtest.h>

#include "segment/line_fixture.h"
#include "segment/line_groups.h"
#include "segment/paragraph_merge.h"
#include "segment/ragged_left_lines.h"

namespace zvk {
namespace {

// A line of `text` at size 10 that ends at `right`.
TextLine ending_at(test::LinePool& pool, const std::string& text, float right, float y) {
    const TextLine probe = pool.line(text, 0, y);
    return pool.line(text, right - probe.x1, y);
}

TEST(RaggedLeftLines, FlushRightParagraphIsOneGroupThatRunsOn) {
    test::LinePool pool;
    struct Case {
        const char* name;
        std::vector<TextLine> lines;
        // Whether each line after the first runs on from the line above it.
        std::vector<bool> runs_on;
    };
    std::vector<Case> cases;
    cases.push_back({"a paragraph set flush right with ragged left edges",
                     {ending_at(pool, "In my old days, long ago, the land was all bogs and", 555, 700),
                      ending_at(pool, "black pools where the little rivers ran", 555, 687),
                      ending_at(pool, "away here and there like long lizards trying", 555, 674),
                      ending_at(pool, "to escape from their tails, and every", 555, 661),
                      ending_at(pool, "tuft would squirt.", 555, 648)},
                     {true, true, true, true}});
    // Each web address of a list of image sources opens an entry, the rest
    // of one broken at a slash goes on with it.
    cases.push_back({"a flush-right list of web addresses",
                     {ending_at(pool, "http://www.gutenberg.org/files/25513/25513-h/images/i006.jpg", 555, 700),
                      ending_at(pool, "http://upload.wikimedia.org/wikipedia/commons/thumb/0d/Hia-", 555, 689),
                      ending_at(pool, "_Eakins.jpg", 555, 678),
                      ending_at(pool, "https://commons.wikimedia.org/wiki/File:Peale.jpg", 555, 667)},
                     {false, true, false}});
    // A justified column shares its right edge too, but its lines start at
    // one left edge: a full last line and the indented opening of the next
    // paragraph stay apart.
    cases.push_back({"a justified column",
                     {ending_at(pool, "the measured values of the waves were larger than", 340, 700),
                      ending_at(pool, "the measured values of the waves were larger than", 340, 688),
                      ending_at(pool, "the measured values of the waves were larger than", 340, 676),
                      ending_at(pool, "the measured values of the waves were larger now.", 340, 664),
                      ending_at(pool, "The measured values of waves were larger than", 340, 652),
                      ending_at(pool, "the measured values of the waves were larger than", 340, 640)},
                     {true, true, true, false, true}});
    for (Case& c : cases) {
        const std::vector<LineGroup> groups = group_lines(c.lines);
        ASSERT_EQ(groups.size(), 1u) << c.name;
        const std::vector<TextLine>& lines = groups.front().lines;
        ASSERT_EQ(lines.size(), c.runs_on.size() + 1) << c.name;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            EXPECT_EQ(should_merge_lines(lines[i - 1], lines[i], 0.0f), c.runs_on[i - 1]) << c.name << " line " << i;
        }
    }
}

TEST(RaggedLeftLines, MarksOnlyBlocksWhoseLeftEdgesVary) {
    test::LinePool pool;
    struct Case {
        const char* name;
        std::vector<TextLine> lines;
        std::vector<bool> marked;
    };
    std::vector<Case> cases;
    cases.push_back({"flush right, ragged left",
                     {ending_at(pool, "In my old days, long ago, the land was all bogs and", 555, 700),
                      ending_at(pool, "black pools where the little rivers ran", 555, 687),
                      ending_at(pool, "away here and there", 555, 674)},
                     {true, true, true}});
    // A left-aligned paragraph whose lines end where their words do, the
    // last one short.
    cases.push_back({"left aligned",
                     {pool.line("In my old days, long ago, the land was all bogs and", 72, 700),
                      pool.line("black pools where the little rivers ran", 72, 687),
                      pool.line("away here and there", 72, 674)},
                     {false, false, false}});
    // Three short labels flush right in a table column, no line of running
    // text among them.
    cases.push_back({"a column of numbers",
                     {ending_at(pool, "1.5", 400, 700), ending_at(pool, "12345.25", 400, 687),
                      ending_at(pool, "3", 400, 674)},
                     {false, false, false}});
    for (Case& c : cases) {
        mark_ragged_left_lines(c.lines);
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(c.lines[i].ragged_left, c.marked[i]) << c.name << " line " << i;
        }
    }
}

}  // namespace
}  // namespace zvk
