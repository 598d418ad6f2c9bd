// Monospace lines are code unless they belong to a run of typewriter prose.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "segment/code_lines.h"
#include "segment/line_fixture.h"

namespace zvk {
namespace {

constexpr const char* kMono = "ABCDEF+CMTT10";
constexpr const char* kProse = "this line in a typewriter face reads like prose";

TEST(CodeLines, MonospaceLines) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> words;  // text, font
        bool code;
    } cases[] = {
        {"digits and punctuation of a listing", {{"10: {}", kMono}}, true},
        {"a single monospace letter", {{"x", kMono}}, false},
        {"two monospace letters", {{"xy", kMono}}, true},
        {"a proportional word beside an identifier", {{"call", "Times-Roman"}, {"foo_bar", kMono}}, false},
        {"proportional digits beside code", {{"12", "Times-Roman"}, {"foo", kMono}}, true},
        {"all proportional", {{"words", "Times-Roman"}}, false},
    };
    for (const Case& c : cases) {
        test::LinePool pool;
        std::vector<const Glyph*> glyphs;
        float x = 100;
        for (const auto& [text, font] : c.words) {
            TextLine part = pool.line(text, x, 500, 10, 0, font);
            glyphs.insert(glyphs.end(), part.glyphs.begin(), part.glyphs.end());
            x = part.x1 + 3;
        }
        EXPECT_EQ(is_monospace_line(glyphs), c.code) << c.what;
    }
}

TEST(CodeLines, ProseLikeLines) {
    struct Case {
        const char* text;
        bool prose;
    } cases[] = {
        {kProse, true},
        {"fourwords onlyhere abcdefghijklmnop qrstu", false},        // 4 words
        {"a b c d e f g h i j k l m n o p q r s t u v w x", false},  // 24 letters
        {"if (a) { b = c; } else { d = e; } return (f[g]) ;", false},
        // Words enough, but statements: capitals, dotted names, a comment.
        {"SELECT DISTINCT N1.NAME AS SOURCE, N2.NAME AS TARGET", false},
        {"select distinct n1.name as source, n2.name as target", false},
        {"-- keep only the paths that start at the root node", false},
        {"# keep only the paths that start at the root node", false},
        // One file name among eleven words is still a sentence.
        {"the settings are read from config.txt when the program starts,", true},
        // Comment lines heading a routine in an assembler or in TeX.
        {"; keep only the paths that start at the root node", false},
        {"% keep only the paths that start at the root node", false},
        // A table of commands and what they do, its columns lined up.
        {"definition      show declaration of selected identifier", false},
        // Two blanks after a sentence are no column.
        {"the settings are read.  Then the program starts its work", true},
    };
    for (const Case& c : cases) {
        test::LinePool pool;
        EXPECT_EQ(is_prose_monospace_line(pool.line(c.text, 100, 500, 10, 0, kMono)), c.prose) << c.text;
    }
}

// Which of a page's lines are recorded as code, by their position.
TEST(CodeLines, ProseRuns) {
    struct Spec {
        const char* text;
        float x0, y;
        std::uint32_t page;
    };
    struct Case {
        const char* what;
        std::vector<Spec> lines;
        std::vector<bool> code;
    } cases[] = {
        {"two prose lines are code", {{kProse, 100, 500, 0}, {kProse, 100, 488, 0}}, {true, true}},
        {"three aligned prose lines are kept",
         {{kProse, 100, 500, 0}, {kProse, 100, 488, 0}, {kProse, 100, 476, 0}},
         {false, false, false}},
        {"a page change breaks the run",
         {{kProse, 100, 500, 0}, {kProse, 100, 488, 0}, {kProse, 100, 700, 1}},
         {true, true, true}},
        {"spacing above 2.4 sizes breaks the run",
         {{kProse, 100, 500, 0}, {kProse, 100, 488, 0}, {kProse, 100, 463, 0}},
         {true, true, true}},
        {"a left shift above 3 sizes breaks the run",
         {{kProse, 100, 500, 0}, {kProse, 100, 488, 0}, {kProse, 131, 476, 0}},
         {true, true, true}},
        {"a lone-letter line between listing lines is code",
         {{"while (i < n)", 100, 500, 0}, {"i++;", 110, 488, 0}, {"return i;", 100, 476, 0}},
         {true, true, true}},
        {"a lone-letter line away from any listing line is not",
         {{"while (i < n)", 100, 500, 0}, {"i++;", 110, 470, 0}, {"i++;", 300, 500, 0}},
         {true, false, false}},
        {"a lone-letter line next to a prose run is not",
         {{kProse, 100, 500, 0}, {kProse, 100, 488, 0}, {kProse, 100, 476, 0}, {"i++;", 100, 464, 0}},
         {false, false, false, false}},
        {"the short last line of a prose run is prose",
         {{kProse, 100, 500, 0}, {kProse, 100, 488, 0}, {kProse, 100, 476, 0}, {"as shown below.", 100, 464, 0}},
         {false, false, false, false}},
        {"a statement after a prose run is code",
         {{kProse, 100, 500, 0}, {kProse, 100, 488, 0}, {kProse, 100, 476, 0}, {"return x;", 100, 464, 0}},
         {false, false, false, true}},
        {"a short line far below a prose run is code",
         {{kProse, 100, 500, 0}, {kProse, 100, 488, 0}, {kProse, 100, 476, 0}, {"as shown below.", 100, 440, 0}},
         {false, false, false, true}},
        {"a code line inside a run breaks it",
         {{kProse, 100, 500, 0}, {"x = y;", 100, 488, 0}, {kProse, 100, 476, 0}, {kProse, 100, 464, 0},
          {kProse, 100, 452, 0}},
         {true, true, false, false, false}},
    };
    for (const Case& c : cases) {
        test::LinePool pool;
        std::vector<TextLine> lines;
        for (const Spec& s : c.lines) lines.push_back(pool.line(s.text, s.x0, s.y, 10, s.page, kMono));
        std::vector<SkippedGlyph> skipped;
        code_lines(lines, skipped);
        std::vector<bool> code;
        std::size_t records = 0;
        for (const TextLine& line : lines) {
            std::size_t n = 0;
            for (const Glyph* g : line.glyphs) {
                for (const SkippedGlyph& s : skipped) n += s.glyph_id == g->id && s.reason == "code" ? 1 : 0;
            }
            code.push_back(n == line.glyphs.size());
            records += n;
        }
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_EQ(records, skipped.size()) << c.what;
    }
}

// A listing line with a few letters in other faces (a keyword in a bold
// text face, as in a listing whose "if" and "goto" are set bold) or one the
// contents pass trimmed for the number that ends it ("6 goto 2") is a line
// of the listing it sits in; one with several keywords in the bold face is
// too, between two listing lines. Alone, or with the text face's letters
// outnumbering the monospace ones, or under a line of text, it is not.
TEST(CodeLines, LinesInsideAListing) {
    using Piece = test::LinePool::Piece;
    const std::vector<Piece> bold_keyword = {{"3 ", kMono}, {"if", "Times-Bold"}, {" n is lowest znode in C, exit", kMono}};
    const std::vector<Piece> bold_keywords = {{"if", "Times-Bold"}, {" (s.pending ", kMono}, {"and", "Times-Bold"},
                                              {" s.id <= i ", kMono}, {"and", "Times-Bold"}, {" !CAS(c))", kMono}};
    const std::vector<Piece> text_face_words = {{"we call ", "Times-Roman"}, {"foo_bar", kMono}, {" twice", "Times-Roman"}};
    const std::vector<Piece> name_ending_a_sentence = {{"call ", "Times-Roman"}, {"parse_args(argv).", kMono}};
    const std::vector<Piece> goto_line = {{"6 goto", kMono}};
    struct Case {
        const char* what;
        std::vector<Piece> line;
        bool trimmed;
        bool listing_above, listing_below;
        bool code;
    } cases[] = {
        {"a bold keyword in a listing line", bold_keyword, false, true, false, true},
        {"a bold keyword in a line alone", bold_keyword, false, false, false, false},
        {"bold keywords between listing lines", bold_keywords, false, true, true, true},
        {"bold keywords over a listing line", bold_keywords, false, false, true, false},
        {"a text face line naming a code word in a listing", text_face_words, false, true, true, false},
        {"a sentence ending on a name over a listing", name_ending_a_sentence, false, false, true, false},
        {"a listing line trimmed as a contents entry", goto_line, true, true, false, true},
        {"a trimmed monospace line alone", goto_line, true, false, false, false},
    };
    for (const Case& c : cases) {
        test::LinePool pool;
        std::vector<TextLine> lines;
        if (c.listing_above) lines.push_back(pool.line("1 n = create(l)", 100, 512, 10, 0, kMono));
        lines.push_back(pool.styled_line(c.line, 100, 500));
        lines.back().toc_trimmed = c.trimmed;
        const std::size_t at = lines.size() - 1;
        if (c.listing_below) lines.push_back(pool.line("4 p = znode(n)", 100, 488, 10, 0, kMono));
        std::vector<SkippedGlyph> skipped;
        code_lines(lines, skipped);
        std::size_t n = 0;
        for (const SkippedGlyph& s : skipped) {
            for (const Glyph* g : lines[at].glyphs) n += s.glyph_id == g->id && s.reason == "code" ? 1 : 0;
        }
        EXPECT_EQ(n == lines[at].glyphs.size(), c.code) << c.what;
        EXPECT_EQ(n == 0, !c.code) << c.what;
    }
}

// A note's web address set in the typewriter face and broken at the end of
// a line of text (P14-1059.pdf's notes: "Available at
// https://code.google.com/p/" over "word2vec/") goes on in the line under
// it: that line is the rest of the note, not a listing.
TEST(CodeLines, RestOfABrokenAddress) {
    using Piece = test::LinePool::Piece;
    struct Case {
        const char* what;
        std::vector<Piece> above;
        float below_x0, below_gap;  // where the monospace line under it starts, and how far down
        const char* below;
        bool code;
    } cases[] = {
        {"the rest of an address after a slash",
         {{"Available at", "Times-Roman"}, {" https://code.google.com/p/", kMono}}, 100, 10, "word2vec/", false},
        {"the rest of an address after a dot, then another",
         {{"Corpus sources:", "Times-Roman"}, {" http://wacky.sslmit.unibo.", kMono}}, 100, 10,
         "it, http://www.natcorp.ox.ac.uk", false},
        {"a line under text that ends in no address",
         {{"The program reads", "Times-Roman"}, {" main.c", kMono}}, 100, 10, "return 0;", true},
        {"a line under an address set in the text face",
         {{"Available at https://code.google.com/p/", "Times-Roman"}}, 100, 10, "word2vec/", true},
        {"a line far under the address", {{"Available at", "Times-Roman"}, {" https://code.google.com/p/", kMono}},
         100, 40, "word2vec/", true},
        {"a line under a listing line", {{"x = http://example.org/", kMono}}, 100, 10, "word2vec/", true},
    };
    for (const Case& c : cases) {
        test::LinePool pool;
        std::vector<TextLine> lines;
        lines.push_back(pool.styled_line(c.above, 100, 500));
        lines.push_back(pool.line(c.below, c.below_x0, 500 - c.below_gap, 10, 0, kMono));
        std::vector<SkippedGlyph> skipped;
        code_lines(lines, skipped);
        std::size_t below = 0;
        for (const SkippedGlyph& s : skipped) {
            for (const Glyph* g : lines[1].glyphs) below += s.glyph_id == g->id && s.reason == "code" ? 1 : 0;
        }
        EXPECT_EQ(below == lines[1].glyphs.size(), c.code) << c.what;
        EXPECT_EQ(below == 0, !c.code) << c.what;
    }
}

}  // namespace
}  // namespace zvk
