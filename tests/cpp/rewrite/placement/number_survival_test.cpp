#include "rewrite/placement/number_survival.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace zvk::rewrite {
namespace {

using Strings = std::vector<std::string>;

struct TextRow {
    const char* name;
    std::string text;
    Strings expected;
};

// The strings a reader compares: a point inside a number stays, a comma, a
// word or a token parts two, a raised note is its own number.
TEST(DigitStrings, ReadsNumbersAsAReaderDoes) {
    const TextRow rows[] = {
        {"decimal and thousands", "grew 1.5 times, 20,2009 and 1,000", {"1.5", "20", "2009", "1", "000"}},
        {"full stop after a number", "in 2019. Then 3..4", {"2019", "3", "4"}},
        {"inside names", "Qwen1.5-72B (Yi-1.5-34B)", {"1.5", "72", "1.5", "34"}},
        {"full-width digits", "\uFF11\uFF12 and \uFF13.\uFF14", {"12", "3.4"}},
        {"placeholder tokens part and hold none", "x\u27E612\u27E7 3\u27E60\u27E74", {"3", "4"}},
        {"raised note after a number", "ref. 45\u00B9\u2079 and H\u2082O", {"45", "19", "2"}},
        {"point before a raised digit", "45.\u00B9", {"45", "1"}},
        {"em space between", "250\u2003 11th", {"250", "11"}},
        {"ideographs between", "\u8BD1250\u6587\u8BD111", {"250", "11"}},
        {"joined", "25011th", {"25011"}},
        {"none", "no digits at all.", {}},
    };
    for (const TextRow& row : rows) {
        EXPECT_EQ(digit_strings(row.text), row.expected) << row.name;
    }
}

// On the baseline alone: raised and lowered digits end a string and are
// none of their own.
TEST(DigitStrings, BaselineNumbersLeaveScriptsOut) {
    const TextRow rows[] = {
        {"notes after a number", "ref. 45\u00B9\u2079, 8 and H\u2082O", {"45", "8"}},
        {"notes run together", "45\u00B9\u2079\u00B9\u2079\u00B9 1", {"45", "1"}},
        {"a note between two numbers", "2\u00B9 3", {"2", "3"}},
    };
    for (const TextRow& row : rows) {
        EXPECT_EQ(baseline_digit_strings(row.text), row.expected) << row.name;
    }
}

TextRun run_at(std::string text, float x, float baseline, float advance, std::uint32_t page = 0) {
    TextRun run;
    run.text = std::move(text);
    run.page_index = page;
    run.x = x;
    run.baseline = baseline;
    run.font_size = 10.0f;
    std::size_t characters = 0;
    for (const unsigned char c : run.text) characters += (c & 0xC0) != 0x80 ? 1 : 0;
    run.advances.assign(characters, advance);
    return run;
}

struct RunsRow {
    const char* name;
    std::vector<TextRun> runs;
    Strings expected;
};

// Runs that touch on one line read as one string: "250" drawn straight
// before "11" is the number 25011 to a reader, whatever the runs were.
TEST(DrawnDigitStrings, JoinsRunsThatTouchOnALine) {
    TextRun marked = run_at("45191", 100, 700, 5);
    marked.marker_flags = {0, 0, 1, 1, 0};
    const RunsRow rows[] = {
        {"touching on a line", {run_at("250", 100, 700, 5), run_at("11", 115, 700, 5)}, {"25011"}},
        {"a point then the rest", {run_at("1.", 100, 700, 5), run_at("5", 110, 700, 5)}, {"1.5"}},
        {"a gap between", {run_at("250", 100, 700, 5), run_at("11", 125, 700, 5)}, {"250", "11"}},
        {"next line", {run_at("250", 100, 700, 5), run_at("11", 115, 688, 5)}, {"250", "11"}},
        {"next page", {run_at("250", 100, 700, 5), run_at("11", 115, 700, 5, 1)}, {"250", "11"}},
        {"raised note marks", {marked}, {"45", "19", "1"}},
        {"an ideograph between", {run_at("1\u8BD15", 100, 700, 5)}, {"1", "5"}},
        // Script digits come as runs of their own after the lines: each is
        // read on the line it stands by, touching its text or apart.
        {"script digits after the lines",
         {run_at("x1.5y", 100, 700, 5), run_at("z 250", 100, 688, 5), run_at("7", 125, 697, 3),
          run_at("9", 130, 685, 3)},
         {"1.5", "7", "250", "9"}},
        {"a run drawn left of the one before", {run_at("11", 115, 700, 5), run_at("250", 100, 700, 5)}, {"25011"}},
        // An index drawn into the room its line's run leaves for it.
        {"script digits inside their line's run",
         {run_at("R R x5", 100, 700, 5), run_at("1", 105, 698, 3), run_at("2", 115, 698, 3)},
         {"1", "2", "5"}},
    };
    for (const RunsRow& row : rows) {
        EXPECT_EQ(drawn_digit_strings(row.runs), row.expected) << row.name;
    }
}

// A paragraph's source over two pages: "In 2019 Alpha¹" at the foot of
// page 0 (the note mark raised and smaller), "goes on in v 7" at the head
// of page 1. Glyphs in text order, one character each.
class PagedSource {
public:
    PagedSource() {
        line("In", 72, 100, 0);
        line("2019", 84, 100, 0);
        line("Alpha", 110, 100, 0);
        mark('1', 134, 104, 0);
        line("goes", 72, 720, 1);
        line("on", 96, 720, 1);
        line("in", 110, 720, 1);
        line("v", 122, 720, 1);
        line("7", 130, 720, 1);
    }
    std::vector<const Glyph*> glyphs() const {
        std::vector<const Glyph*> out;
        for (const Glyph& g : store_) out.push_back(&g);
        return out;
    }

private:
    void add(char c, float x, float y, float size, std::uint32_t page) {
        Glyph& g = store_.emplace_back();
        g.id = static_cast<std::uint32_t>(store_.size() - 1);
        g.page_index = page;
        g.unicode = std::string(1, c);
        g.font_name = "Times-Roman";
        g.font_size = size;
        g.matrix = {size, 0, 0, size, x, y};
        g.bbox = {x, y - 0.2f * size, x + 0.5f * size, y + 0.7f * size};
        g.advance = {0.5f * size, 0};
    }
    void line(std::string_view word, float x, float y, std::uint32_t page) {
        for (const char c : word) {
            add(c, x, y, 10.0f, page);
            x += 5.0f;
        }
    }
    void mark(char c, float x, float y, std::uint32_t page) { add(c, x, y, 7.0f, page); }

    std::deque<Glyph> store_;
};

constexpr const char* kPagedText = "In 2019 Alpha\u00B9 goes on in v 7";

// Each source digit goes to the page of its glyph, the raised mark too
// (though a line lists it after its words); a token's digits are no
// glyph's, and a source whose digits the glyphs do not hold has no pages.
TEST(SourceDigitStringsByPage, TellsEachNumberItsPage) {
    using ByPage = std::vector<std::pair<std::uint32_t, Strings>>;
    const PagedSource source;
    const std::vector<const Glyph*> glyphs = source.glyphs();
    EXPECT_EQ(source_digit_strings_by_page(kPagedText, glyphs),
              (ByPage{{0, {"2019", "1"}}, {1, {"7"}}}));
    EXPECT_EQ(source_digit_strings_by_page("In 2019 Alpha\u00B9 \u27E612\u27E7 goes on in v 7", glyphs),
              (ByPage{{0, {"2019", "1"}}, {1, {"7"}}}));
    EXPECT_EQ(source_digit_strings_by_page("In 2019 Alpha\u00B9 goes on in v 7 and 8", glyphs), std::nullopt);
    EXPECT_EQ(source_digit_strings_by_page("In 2019 Alpha goes on in v 7", glyphs), std::nullopt);
}

struct PagedRunsRow {
    const char* name;
    std::vector<TextRun> runs;
    bool kept_to_pages;
};

// A translation split over the break keeps each number on its source's
// page, or the check fails: the mark or the year set after the break, the
// page-1 number set before it.
TEST(NumbersKeepToTheirPages, HoldsEachNumberToItsSourcePage) {
    const PagedSource source;
    const std::vector<const Glyph*> glyphs = source.glyphs();
    TextRun marked = run_at("\u8BD12019\u8BD1\u8BD11", 72, 100, 5);
    marked.marker_flags = {0, 0, 0, 0, 0, 0, 0, 1};
    TextRun moved_mark = run_at("1\u8BD1\u8BD17", 72, 720, 5, 1);
    moved_mark.marker_flags = {1, 0, 0, 0};
    const PagedRunsRow rows[] = {
        {"each on its page", {marked, run_at("\u8BD1\u8BD17", 72, 720, 5, 1)}, true},
        {"the mark after the break", {run_at("\u8BD12019\u8BD1", 72, 100, 5), moved_mark}, false},
        {"the year after the break",
         {run_at("\u8BD1\u8BD1", 72, 100, 5), run_at("\u8BD12019\u8BD1 1\u8BD17", 72, 720, 5, 1)}, false},
        {"the page-1 number before the break",
         {run_at("\u8BD12019\u8BD1 1\u8BD17", 72, 100, 5), run_at("\u8BD1\u8BD1", 72, 720, 5, 1)}, false},
        {"a number on a page the source is not on",
         {marked, run_at("\u8BD1\u8BD1", 72, 720, 5, 1), run_at("7", 72, 720, 5, 2)}, false},
    };
    for (const PagedRunsRow& row : rows) {
        EXPECT_EQ(numbers_keep_to_their_pages(kPagedText, glyphs, row.runs), row.kept_to_pages) << row.name;
    }
}

// A segment on one page, or one whose digits cannot be told to pages, is
// left to the whole-segment check.
TEST(NumbersKeepToTheirPages, LeavesWhatCannotBeToldToPages) {
    const PagedSource source;
    const std::vector<const Glyph*> glyphs = source.glyphs();
    const std::vector<TextRun> moved = {run_at("\u8BD1", 72, 100, 5), run_at("2019 1 7", 72, 720, 5, 1)};
    EXPECT_TRUE(numbers_keep_to_their_pages("In 2019 Alpha\u00B9 goes on in v 7 8", glyphs, moved));
    const std::vector<const Glyph*> first_page(glyphs.begin(), glyphs.begin() + 12);
    EXPECT_TRUE(numbers_keep_to_their_pages("In 2019 Alpha\u00B9", first_page, moved));
}

}  // namespace
}  // namespace zvk::rewrite
