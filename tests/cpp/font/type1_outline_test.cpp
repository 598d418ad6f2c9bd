/*
 * Tests the Type 1 reader against programs built by the test builder: `read_type1_glyphs` takes a
 * whole program to named ink boxes in em, and its built-in encoding and glyph table, while
 * `read_type1_program` parses a program once so that `read_type1_outline` can run single clear
 * charstrings against its Subrs. `outline_box` measures those outlines in glyph units, not em.
 * Well-formed programs in each embedding must give the radical's exact box. Malformed, cut or
 * randomly changed input must either give no outline or give boxes with finite, ordered corners.
 */
#include "font/type1_outline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "font/type1_builder.h"

namespace zvk::font {
namespace {

using namespace test;


// Compares a named box corner by corner within 1e-9 em; a missing name fails the ASSERT, which
// ends only this helper, so the caller's loop goes on to its next case.
void expect_box(const ProgramGlyphs& glyphs, const std::string& name, GlyphBar want, const std::string& label) {
    auto it = glyphs.boxes.find(name);
    ASSERT_NE(it, glyphs.boxes.end()) << label << ": no box for " << name;
    EXPECT_NEAR(it->second.x0, want.x0, 1e-9) << label;
    EXPECT_NEAR(it->second.y0, want.y0, 1e-9) << label;
    EXPECT_NEAR(it->second.x1, want.x1, 1e-9) << label;
    EXPECT_NEAR(it->second.y1, want.y1, 1e-9) << label;
}

// The radical's ink, whatever form the program is embedded in.
TEST(Type1Outline, HangingGlyphHasItsInkBoxInEveryForm) {
    // Each case changes one knob of the builder from the radical's defaults; `subrs_count` empty
    // keeps the true count, and `subrs_last` moves Subrs after CharStrings.
    const struct {
        const char* label;
        Form form;
        int len_iv;
        const char *rd, *nd, *np;
        const char* subrs_count = "";
        bool subrs_last = false;
    } cases[] = {
        {"binary", Form::Binary, 4, "RD", "ND", "NP"},
        {"hex", Form::Hex, 4, "RD", "ND", "NP"},
        {"pfb", Form::Pfb, 4, "RD", "ND", "NP"},
        {"plain charstrings", Form::Binary, -1, "RD", "ND", "NP"},
        {"lenIV 0", Form::Binary, 0, "RD", "ND", "NP"},
        {"bar names", Form::Binary, 4, "-|", "|-", "|"},
        {"subrs count past belief", Form::Binary, 4, "RD", "ND", "NP", "2000000000"},
        {"subrs after the charstrings", Form::Binary, 4, "RD", "ND", "NP", "", true},
    };
    // The radical draws from x 20 to 853 and y -960 to 40 in glyph units; the 0.001 matrix scales
    // that to the em box checked below. Code 86 is named by the spec's default encoding line `dup
    // 86 /radical put`.
    for (const auto& c : cases) {
        ProgramSpec spec = radical_spec();
        spec.form = c.form;
        spec.len_iv = c.len_iv;
        spec.rd = c.rd;
        spec.nd = c.nd;
        spec.np = c.np;
        spec.subrs_count = c.subrs_count;
        spec.subrs_after_char_strings = c.subrs_last;
        const ProgramGlyphs glyphs = read_type1_glyphs(type1_program(spec));
        expect_box(glyphs, "radical", {0.020, -0.960, 0.853, 0.040}, c.label);
        EXPECT_EQ(glyphs.builtin_names[86], "radical") << c.label;
        // The builder's .notdef charstring is only hsbw then endchar, so it is listed among the
        // glyphs yet draws no ink.
        EXPECT_TRUE(glyphs.by_name.contains(".notdef")) << c.label;
        EXPECT_FALSE(glyphs.boxes.contains(".notdef")) << c.label;  // draws nothing
    }
}

// The flex's curves pass through its points, and end where setcurrentpoint
// puts the pen.
TEST(Type1Outline, FlexIsDrawnAsItsTwoCurves) {
    const ProgramSpec spec = radical_spec();
    const auto program = read_type1_program(type1_program(spec));
    ASSERT_TRUE(program.has_value());
    // The charstring is passed in clear because `read_type1_outline` takes it unencrypted,
    // whatever the program's lenIV.
    const auto contours = read_type1_outline(*program, radical_charstring());
    ASSERT_TRUE(contours.has_value());
    ASSERT_EQ(contours->size(), 1u);
    const OutlineContour& c = contours->front();
    // The first flex curve ends at (50, -950), the second at (40, -960);
    // then the line to (20, -960).
    std::vector<std::pair<double, double>> ends = {{50, -950}, {40, -960}, {20, -960}};
    // `at` only moves forward and stays on each match, so the three ends must appear in this
    // order. The check after the loop makes (20, -960) the contour's last point.
    std::size_t at = 0;
    for (const auto& [x, y] : ends) {
        while (at < c.size() && (std::abs(c[at].x - x) > 1e-9 || std::abs(c[at].y - y) > 1e-9)) ++at;
        EXPECT_LT(at, c.size()) << "misses (" << x << ", " << y << ")";
    }
    EXPECT_EQ(at + 1, c.size());
}

// Each operator, from hsbw's point (100, 0) on: the box of what it draws.
TEST(Type1Outline, OperatorsDrawWhereTheyShould) {
    // hsbw with side bearing 100 puts the pen at (100, 0). For example, in "div" 300 2 div leaves
    // 150, and rlineto 150 0 runs the line to x 250.
    const std::string start = t1({100, 600}, kHsbw);
    const struct {
        const char* label;
        std::string charstring;
        GlyphBar box;  // glyph units
    } cases[] = {
        {"lines", start + t1({0, 10}, kRmoveto) + t1({50}, kHlineto) + t1({-30}, kVlineto) + t1({-50, 0}, kRlineto),
         {100, -20, 150, 10}},
        {"vh and hv curves", start + t1({0}, kHmoveto) + t1({10, 20, 30, 40}, kVhcurveto) +
             t1({5, 5, 5, 5}, kHvcurveto),
         {100, 0, 170, 50}},
        {"sbw", t1({100, 200, 600, 0}, kSbw) + t1({0, 0}, kRmoveto) + t1({10, 10}, kRlineto), {100, 200, 110, 210}},
        {"div", start + t1({0, 0}, kRmoveto) + t1({300, 2}, kDiv) + t1({0}, kRlineto), {100, 0, 250, 0}},
        {"hints and dotsection", start + t1({0, 50}, kHstem) + t1({0, 50}, kVstem) + t1({}, kDotsection) +
             t1({0, 0}, kRmoveto) + t1({0, 70}, kRlineto),
         {100, 0, 100, 70}},
        {"subroutine with return", start + t1({0, 0}, kRmoveto) + t1({4}, kCallsubr) + t1({0, -5}, kRlineto),
         {100, 0, 110, 10}},
        {"setcurrentpoint", start + t1({0, 0}, kRmoveto) + t1({20, 0}, kRlineto) +
             t1({500, 500}, kSetcurrentpoint) + t1({10, 0}, kRlineto),
         {100, 0, 510, 500}},
        {"closepath, then a line", start + t1({0, 0}, kRmoveto) + t1({20, 0}, kRlineto) + t1({}, kClosepath) +
             t1({0, -40}, kRlineto),
         {100, -40, 120, 0}},
        {"vmoveto", start + t1({-30}, kVmoveto) + t1({5, 0}, kRlineto), {100, -30, 105, -30}},
    };
    // Subroutine 4 comes after the four standard ones. It draws (10, 10), so the "subroutine with
    // return" case goes from (100, 0) to (110, 10), then down to (110, 5).
    ProgramSpec spec = radical_spec();
    spec.subrs.push_back(t1({10, 10}, kRlineto) + t1({}, kReturn));  // subroutine 4
    const auto program = read_type1_program(type1_program(spec));
    ASSERT_TRUE(program.has_value());
    for (const auto& c : cases) {
        // Endchar is appended to every case, since a charstring without it gives no outline.
        const auto contours = read_type1_outline(*program, c.charstring + t1({}, kEndchar));
        ASSERT_TRUE(contours.has_value()) << c.label;
        const auto box = outline_box(*contours);
        ASSERT_TRUE(box.has_value()) << c.label;
        EXPECT_NEAR(box->x0, c.box.x0, 1e-9) << c.label;
        EXPECT_NEAR(box->y0, c.box.y0, 1e-9) << c.label;
        EXPECT_NEAR(box->x1, c.box.x1, 1e-9) << c.label;
        EXPECT_NEAR(box->y1, c.box.y1, 1e-9) << c.label;
    }
}

// seac: the base glyph and the accent over it, the accent's origin moved by
// (adx, ady) and its side bearing lined up with the base's.
TEST(Type1Outline, AccentedGlyphComposesBaseAndAccent) {
    // The base draws a triangle from its side bearing 20. The Aacute seac passes asb 30, adx 150,
    // ady 700, then the base's and accent's StandardEncoding codes.
    ProgramSpec spec = radical_spec();
    const std::string base = t1({20, 500}, kHsbw) + t1({0, 0}, kRmoveto) + t1({400, 0}, kRlineto) +
                             t1({0, 600}, kRlineto) + t1({}, kClosepath) + t1({}, kEndchar);
    const std::string accent = t1({30, 300}, kHsbw) + t1({0, 0}, kRmoveto) + t1({100, 50}, kRlineto) +
                               t1({}, kClosepath) + t1({}, kEndchar);
    spec.glyphs.push_back({"A", base});        // StandardEncoding 65
    spec.glyphs.push_back({"acute", accent});  // StandardEncoding 194
    spec.glyphs.push_back({"Aacute", t1({20, 500}, kHsbw) + t1({30, 150, 700, 65, 194}, kSeac)});
    // An accent that is itself accented is refused.
    spec.glyphs.push_back({"grave", t1({0, 300}, kHsbw) + t1({30, 150, 700, 65, 194}, kSeac)});
    // Code 193 is grave in StandardEncoding, and grave is itself a seac glyph, so Agrave must get
    // no box even though grave has one.
    spec.glyphs.push_back({"Agrave", t1({20, 500}, kHsbw) + t1({30, 150, 700, 65, 193}, kSeac)});
    const ProgramGlyphs glyphs = read_type1_glyphs(type1_program(spec));
    // Base from (20, 0) to (420, 600); accent origin at 150 - 30 + 20 = 140,
    // its ink from x 170, y 700 to x 270, y 750.
    expect_box(glyphs, "Aacute", {0.020, 0.0, 0.420, 0.750}, "seac");
    EXPECT_TRUE(glyphs.boxes.contains("grave"));
    EXPECT_FALSE(glyphs.boxes.contains("Agrave"));
}

// Hostile charstrings end, and give no outline rather than a wrong one.
TEST(Type1Outline, MalformedCharstringsGiveNoOutline) {
    const std::string move = t1({0, 500}, kHsbw) + t1({0, 0}, kRmoveto);
    const struct {
        const char* label;
        std::string charstring;
    } cases[] = {
        {"no endchar", move + t1({10, 0}, kRlineto)},
        {"subroutine calls itself", move + t1({4}, kCallsubr) + t1({}, kEndchar)},
        {"subroutine out of range", move + t1({99}, kCallsubr) + t1({}, kEndchar)},
        {"negative subroutine", move + t1({-1}, kCallsubr) + t1({}, kEndchar)},
        {"missing operands", move + t1({10}, kRlineto) + t1({}, kEndchar)},
        {"stack overflow", move + std::string(60, static_cast<char>(140)) + t1({}, kEndchar)},
        {"division by zero", move + t1({1, 0}, kDiv) + t1({0}, kRlineto) + t1({}, kEndchar)},
        {"pop with no result", move + t1({}, kPop) + t1({}, kEndchar)},
        {"othersubr count past the stack", move + t1({1, 5, 3}, kCallothersubr) + t1({}, kEndchar)},
        {"flex end without its points", move + t1({0, 1}, kCallothersubr) + t1({50, 0, 0, 3, 0}, kCallothersubr) +
             t1({}, kEndchar)},
        {"seac of missing glyphs", t1({0, 500}, kHsbw) + t1({0, 0, 0, 200, 201}, kSeac)},
        {"seac inside a subroutine", t1({0, 500}, kHsbw) + t1({5}, kCallsubr)},
        {"cut number", move + std::string(1, static_cast<char>(255)) + "\x01"},
        {"cut escape", move + std::string(1, static_cast<char>(12))},
        {"unknown operator", move + t1({}, 0x0C1F) + t1({}, kEndchar)},
        {"huge loop of calls", move + t1({6}, kCallsubr) + t1({}, kEndchar)},
    };
    // Subrs 0 to 3 are the standard ones, so the indices pushed here start at 4, matching the
    // calls in the cases above. "subroutine out of range" calls 99, past index 15.
    ProgramSpec spec = radical_spec();
    spec.subrs.push_back(t1({4}, kCallsubr) + t1({}, kReturn));                                   // 4: itself
    spec.subrs.push_back(t1({0, 0, 0, 65, 194}, kSeac) + t1({}, kReturn));                      // 5: seac
    // 6 to 14 each call the next three times, nine deep: 3^9 calls of the
    // line in 15, within the nesting limit but past any glyph's work.
    for (int i = 6; i < 15; ++i) {
        // Each of 6 to 14 calls the next three times, so a call to 6 runs 3^9 = 19683 copies of
        // subroutine 15's line.
        spec.subrs.push_back(t1({i + 1}, kCallsubr) + t1({i + 1}, kCallsubr) + t1({i + 1}, kCallsubr) +
                             t1({}, kReturn));
    }
    // Subroutine 15 draws one line of (1, 0); only the number of times it runs matters here.
    spec.subrs.push_back(t1({1, 0}, kRlineto) + t1({}, kReturn));  // 15
    const auto program = read_type1_program(type1_program(spec));
    ASSERT_TRUE(program.has_value());
    for (const auto& c : cases) {
        // Every case must end and give no outline. "stack overflow" pushes sixty copies of byte
        // 140, each the number 1, and "cut number" gives byte 255 only one of the four bytes it
        // needs.
        EXPECT_FALSE(read_type1_outline(*program, c.charstring).has_value()) << c.label;
    }
}

// A program that cannot be read has no glyphs, and reading it ends.
TEST(Type1Outline, MalformedProgramsHaveNoGlyphs) {
    const std::string good = type1_program(radical_spec());
    // `eexec + 6` keeps the word and its newline, so "clear text only" holds the clear part but no
    // encrypted bytes.
    const std::size_t eexec = good.find("eexec");
    ProgramSpec slanted = radical_spec();
    // The program differs from the good one only in this shear term of its matrix; the test
    // expects it to give no boxes.
    slanted.matrix = "[0.001 0 0.0002 0.001 0 0]";
    ProgramSpec bad_matrix = radical_spec();
    bad_matrix.matrix = "[0.001 0 0 zero 0 0]";
    const struct {
        const char* label;
        std::string program;
    } cases[] = {
        {"empty", ""},
        {"clear text only", good.substr(0, eexec + 6)},
        {"cut in the private part", good.substr(0, eexec + 200)},
        {"no eexec", "%!PS-AdobeFont-1.0\n/FontMatrix [0.001 0 0 0.001 0 0] def\n"},
        {"slanted matrix", type1_program(slanted)},
        {"unreadable matrix", type1_program(bad_matrix)},
        {"cut pfb", type1_program([] {
             ProgramSpec s = radical_spec();
             s.form = Form::Pfb;
             return s;
         }()).substr(0, 300)},
    };
    for (const auto& c : cases) {
        // Each of these programs must read to the end and give no boxes at all.
        const ProgramGlyphs glyphs = read_type1_glyphs(c.program);
        EXPECT_TRUE(glyphs.boxes.empty()) << c.label;
    }
    // Every cut of a whole program reads without fault, and a radical read
    // from a cut program has its whole ink or none.
    for (std::size_t cut = 0; cut < good.size(); cut += 7) {
        // Cuts step by 7 bytes through the whole program, so some fall in the clear text, some in
        // the eexec part and some in the trailer.
        const ProgramGlyphs glyphs = read_type1_glyphs(good.substr(0, cut));
        if (glyphs.boxes.contains("radical")) expect_box(glyphs, "radical", {0.020, -0.960, 0.853, 0.040}, "cut");
    }
}

// Programs and charstrings with bytes changed at random read to the end,
// and whatever boxes they give are whole boxes of finite numbers.
TEST(Type1Outline, ChangedBytesGiveWholeBoxesOrNone) {
    ProgramSpec spec = radical_spec();
    // The builder still encrypts the eexec section, so changed program bytes below reach the
    // reader after eexec decryption.
    spec.len_iv = -1;  // changed charstring bytes reach the reader as they are
    const std::string good = type1_program(spec);
    const auto program = read_type1_program(good);
    ASSERT_TRUE(program.has_value());
    const std::string glyph = radical_charstring();
    // A fixed seed of 7 makes every run change the same bytes, so a failing round can be
    // reproduced.
    std::mt19937 random(7);
    // A box passes only if all four corners are finite and x0 <= x1 and y0 <= y1.
    const auto check = [](const GlyphBar& box, const std::string& label) {
        EXPECT_TRUE(std::isfinite(box.x0) && std::isfinite(box.y0) && std::isfinite(box.x1) && std::isfinite(box.y1))
            << label;
        EXPECT_TRUE(box.x0 <= box.x1 && box.y0 <= box.y1) << label;
    };
    for (int round = 0; round < 2000; ++round) {
        std::string changed = glyph;
        // Rounds change one to four bytes in turn (1 + round % 4), and the same position can be
        // hit twice.
        for (int k = 0; k < 1 + round % 4; ++k) {
            changed[random() % changed.size()] = static_cast<char>(random() % 256);
        }
        if (const auto contours = read_type1_outline(*program, changed)) {
            if (const auto box = outline_box(*contours)) check(*box, "charstring " + std::to_string(round));
        }
    }
    for (int round = 0; round < 300; ++round) {
        std::string changed = good;
        // Program rounds change one to eight bytes (1 + round % 8), and every box a changed
        // program still gives is checked.
        for (int k = 0; k < 1 + round % 8; ++k) changed[random() % changed.size()] = static_cast<char>(random() % 256);
        for (const auto& [name, box] : read_type1_glyphs(changed).boxes) check(box, "program " + std::to_string(round));
    }
}

}  // namespace
}  // namespace zvk::font
