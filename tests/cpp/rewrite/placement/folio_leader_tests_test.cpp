/*
 * Table-driven checks of two text tests: which strings is_folio_text takes for a page number
 * (digits or Roman numerals, spaces around allowed) and which runs is_dot_leader_run takes for a
 * leader of dot-like characters only.
 */
#include "rewrite/placement/folio_leader_tests.h"

#include <gtest/gtest.h>

namespace zvk::rewrite {
namespace {

TEST(FolioText, DigitsOrRomanNumerals) {
    struct Case {
        const char* text;
        bool folio;
    };
    // These rows mark the edges: four digits, a lone Roman letter, an inner space or a trailing
    // period each make the text no folio.
    const Case cases[] = {
        {"7", true},       {" 123 ", true},  {"1234", false},   {"", false},      {"  ", false},
        {"iv", true},      {"XIV", true},    {"xlviii", true},  {"xlviiii", false},  // 7 letters
        {"v", false},  // one Roman letter: a single numeral, not a folio
        {"12a", false},    {"i v", false},   {"\u216B", false},  // Ⅻ is no ASCII numeral
        {"1.", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_folio_text(c.text), c.folio) << c.text;
}

TEST(DotLeaderRun, LeaderCharactersOnly) {
    struct Case {
        const char* text;
        bool leader;
    };
    // Empty or blank text is no leader, and any other character, even a space between dots,
    // rejects the whole run.
    const Case cases[] = {
        {".....", true},   {" \u2026 ", true}, {"\u00B7\u2022\u2024\u2027\u22C5", true},
        {". . .", false},  // spaces between the dots
        {"\u2025", false}, {"\u2023", false},  {"", false}, {"   ", false}, {"..5", false},
    };
    for (const Case& c : cases) {
        // Only the text is filled in; every other field of the run keeps its default.
        TextRun run;
        run.text = c.text;
        EXPECT_EQ(is_dot_leader_run(run), c.leader) << c.text;
    }
}

}  // namespace
}  // namespace zvk::rewrite
