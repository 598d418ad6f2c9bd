#include "rewrite/placement/number_survival.h"

#include <gtest/gtest.h>

#include <string>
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

}  // namespace
}  // namespace zvk::rewrite
