// Carried glyphs drawn again: the literal strings, the text object lines,
// which glyphs are planned and which keep their drawing, copies only where
// blanking took the source, fonts from a form's own resources, and the
// written file read back by qpdf, pdftotext and pdfminer.six.
#include "rewrite/output/shifted_glyph_redraw.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "font/subset_check.h"
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "content/lexer.h"
#include "rewrite/output/content_edit.h"
#include "rewrite/output/edit_fixture.h"

namespace zvk::rewrite {
namespace {

using namespace test_support;
using zvk::test::pdf_stream;

Glyph glyph_with(std::string unicode, std::string codes) {
    Glyph g;
    g.unicode = std::move(unicode);
    g.char_code = std::move(codes);
    return g;
}

struct LiteralCase {
    const char* name;
    std::vector<Glyph> glyphs;
    std::string expected;
};

TEST(GlyphCodesLiteral, EscapesCodesOrFallsBackToText) {
    const std::vector<LiteralCase> cases = {
        {"plain codes", {glyph_with("a", "a"), glyph_with("b", "b")}, "ab"},
        {"parentheses and backslash", {glyph_with("(", "("), glyph_with(")", ")"), glyph_with("\\", "\\")},
         "\\(\\)\\\\"},
        {"line feed and high byte", {glyph_with("x", "\n"), glyph_with("y", "\xff")}, "\\012\\377"},
        {"two-byte code", {glyph_with("A", std::string("\x00\x41", 2))}, "\\000A"},
        // One glyph without codes: the whole string is written from text.
        {"text when a code is missing", {glyph_with("a", "\x01"), glyph_with("\xc3\xa9", "")}, "a\\351"},
        {"code points from 256 left out", {glyph_with("\xe4\xb8\xad", ""), glyph_with("\xe2\x80\x94", "")}, ""},
    };
    for (const LiteralCase& c : cases) {
        std::vector<const Glyph*> refs;
        for (const Glyph& g : c.glyphs) refs.push_back(&g);
        EXPECT_EQ(glyph_codes_literal(refs), c.expected) << c.name;
    }
}

ShiftedGlyphDraw draw_at(std::uint32_t id, float x, float y, std::string literal, bool joins) {
    ShiftedGlyphDraw d;
    d.glyph_id = id;
    d.font_resource = "F1";
    d.font_size = 10.0f;
    d.fill_color = make_black_color();
    d.x = x;
    d.y = y;
    d.literal = std::move(literal);
    d.joins_previous = joins;
    return d;
}

TEST(ShiftedRedrawText, OneLinePerStringOnlyForDrawnGlyphs) {
    const std::string header = "BT\n0 Tc 0 Tw 100 Tz 0 TL\n";
    const std::vector<ShiftedGlyphDraw> draws = {draw_at(1, 100, 487.5f, "f", false),
                                                 draw_at(2, 106, 487.5f, "o", true),
                                                 draw_at(3, 131.5f, 487.5f, "b", false)};
    EXPECT_EQ(shifted_redraw_text(draws, std::vector<char>{1, 1, 1}),
              header + "/F1 10.000 Tf 0.000 g 1 0 0 1 100.000 487.500 Tm (fo) Tj\n" +
                  "/F1 10.000 Tf 0.000 g 1 0 0 1 131.500 487.500 Tm (b) Tj\nET\n");
    // A glyph left out breaks the string: the next one is placed anew.
    EXPECT_EQ(shifted_redraw_text(draws, std::vector<char>{0, 1, 0}),
              header + "/F1 10.000 Tf 0.000 g 1 0 0 1 106.000 487.500 Tm (o) Tj\nET\n");
    EXPECT_EQ(shifted_redraw_text(draws, std::vector<char>{0, 0, 0}), "");
}

// A page may name its font with any bytes ("/F#201" is "F 1"): the redraw
// writes the name so that it reads back as that one name, not as a name
// and stray operands that leave the strings in the page's previous font.
TEST(ShiftedRedrawText, ResourceNamesReadBackWhole) {
    for (const std::string name : {"F 1", "F(2)", "F#3", "F/4", "F\n5", "F\xc3\xa9" "6", "F%7"}) {
        ShiftedGlyphDraw draw = draw_at(1, 100, 487.5f, "a", false);
        draw.font_resource = name;
        const std::string text = shifted_redraw_text(std::vector<ShiftedGlyphDraw>{draw}, std::vector<char>{1});
        const LexedContent lexed = lex_content(text);
        EXPECT_TRUE(lexed.messages.empty()) << text;
        std::vector<std::string> fonts;
        for (const ContentOperation& op : lexed.operations) {
            if (op.op != OperatorCode::Tf) continue;
            const std::vector<Operand> operands = op.operands.held();
            ASSERT_EQ(operands.size(), 2u) << text;
            ASSERT_TRUE(operands[0].name()) << text;
            fonts.push_back(operands[0].name()->text);
        }
        EXPECT_EQ(fonts, std::vector<std::string>{name}) << text;
    }
}

// The ids of the glyphs whose text is one of `chars`, in glyph order.
std::vector<std::uint32_t> all_ids(const ExtractedDocument& d) {
    std::vector<std::uint32_t> ids;
    for (const Glyph& g : d.glyphs) ids.push_back(g.id);
    return ids;
}

struct Planned {
    Extracted x;
    GlyphIdSet replaced;
    GlyphReasons reasons;
    ShiftedGlyphRedraw plan;
};

std::size_t draw_count(const ShiftedGlyphRedraw& plan) {
    std::size_t n = 0;
    for (const auto& [page, redraw] : plan.structure_pages) n += redraw.draws.size();
    for (const auto& [page, redraw] : plan.placement_pages) n += redraw.draws.size();
    return n;
}

// Courier on the page as F1; `content` is the page's stream.
std::string courier_page(const std::string& content) {
    return pdf_with_pages({"/Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R"},
                          {pdf_stream("", content), "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"});
}

TEST(PlanShiftedGlyphRedraw, SkipsWhatItCannotDrawAndTakesReasonsOfTheRest) {
    Extracted x = extract_pdf(courier_page("BT /F1 10 Tf 72 700 Td (abc) Tj ET"));
    ASSERT_EQ(x.extracted.glyphs.size(), 3u);
    std::vector<Glyph>& g = x.extracted.glyphs;
    g[1].font_object.reset();     // no font to name: skipped
    g[2].font_resource.clear();   // no resource: skipped in pass 2
    GlyphIdSet replaced;
    GlyphReasons reasons{{g[0].id, "formula"}, {g[1].id, "formula"}, {g[2].id, "formula"}};
    ShiftedGlyphRedraw plan;
    const std::vector<GlyphShift> shifts = {{all_ids(x.extracted), 0, 0.0f, -12.5f, 690.0f}};
    plan_shifted_glyph_redraw(*x.doc, shifts, ShiftRedrawKind::OneByOne, g, x.extracted.pages, x.index, replaced,
                              reasons, plan);
    ASSERT_EQ(draw_count(plan), 1u);
    const ShiftedGlyphDraw& d = plan.placement_pages.at(0).draws.at(0);
    EXPECT_EQ(d.glyph_id, g[0].id);
    EXPECT_EQ(d.font_resource, "F1");
    EXPECT_FLOAT_EQ(d.x, 72.0f);
    EXPECT_FLOAT_EQ(d.y, 687.5f);
    EXPECT_EQ(replaced, (GlyphIdSet{g[0].id}));
    EXPECT_FALSE(reasons.contains(g[0].id));
    EXPECT_EQ(reasons.at(g[1].id), "formula");
    EXPECT_EQ(reasons.at(g[2].id), "formula");
    EXPECT_EQ(plan.taken_reasons.at(g[0].id), "formula");

    // A glyph in a second record is drawn once.
    plan_shifted_glyph_redraw(*x.doc, shifts, ShiftRedrawKind::Grouped, g, x.extracted.pages, x.index, replaced,
                              reasons, plan);
    EXPECT_EQ(draw_count(plan), 1u);
}

// The copy stands in a text object of its own, outside any clip of the
// source: a glyph the source clips away or draws invisibly would show there.
TEST(PlanShiftedGlyphRedraw, WhatTheSourceDoesNotShowIsNeverDrawn) {
    Extracted x = extract_pdf(courier_page("q 0 0 10 10 re W n BT /F1 10 Tf 72 700 Td (a) Tj ET Q "
                                           "BT /F1 10 Tf 3 Tr 80 700 Td (b) Tj ET "
                                           "BT /F1 10 Tf 0 Tr 88 700 Td (c) Tj ET"));
    ASSERT_EQ(x.extracted.glyphs.size(), 3u);
    const std::vector<Glyph>& g = x.extracted.glyphs;
    ASSERT_TRUE(g[0].clipped);
    ASSERT_TRUE(g[1].invisible);
    for (const ShiftRedrawKind kind : {ShiftRedrawKind::OneByOne, ShiftRedrawKind::Grouped}) {
        SCOPED_TRACE(kind == ShiftRedrawKind::OneByOne ? "one by one" : "grouped");
        GlyphIdSet replaced;
        GlyphReasons reasons{{g[0].id, "clipped"}, {g[1].id, "kept"}, {g[2].id, "kept"}};
        ShiftedGlyphRedraw plan;
        const std::vector<GlyphShift> shifts = {{all_ids(x.extracted), 0, 0.0f, -12.5f, 690.0f}};
        plan_shifted_glyph_redraw(*x.doc, shifts, kind, g, x.extracted.pages, x.index, replaced, reasons, plan);
        ASSERT_EQ(draw_count(plan), 1u);
        EXPECT_EQ(replaced, (GlyphIdSet{g[2].id}));
        EXPECT_EQ(reasons.at(g[0].id), "clipped");
        EXPECT_EQ(reasons.at(g[1].id), "kept");
    }
}

TEST(PlanShiftedGlyphRedraw, EachGlyphLandsAtItsOwnOriginMoved) {
    // "ab" set solid, "c" after a TJ kern, "d" on a baseline 0.8 lower, "e"
    // in another font on the first line.
    Extracted x = extract_pdf(pdf_with_pages(
        {"/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> /Contents 4 0 R"},
        {pdf_stream("", "BT /F1 10 Tf 72 700 Td [(ab) -400 (c)] TJ ET BT /F1 10 Tf 72 699.2 Td (d) Tj ET "
                        "BT /F2 10 Tf 200 700 Td (e) Tj ET"),
         "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
    ASSERT_EQ(x.extracted.glyphs.size(), 5u);
    GlyphIdSet replaced;
    GlyphReasons reasons;
    ShiftedGlyphRedraw plan;
    const std::vector<GlyphShift> shifts = {{all_ids(x.extracted), 0, 0.0f, -20.0f, NAN}};
    plan_shifted_glyph_redraw(*x.doc, shifts, ShiftRedrawKind::Grouped, x.extracted.glyphs, x.extracted.pages,
                              x.index, replaced, reasons, plan);
    const std::vector<ShiftedGlyphDraw>& draws = plan.structure_pages.at(0).draws;
    struct Expected {
        std::string literal;
        float x, y;
        bool joins;
        std::string font;
    };
    // Top line first, left to right; the kerned "c" and the lower "d" start
    // strings of their own instead of riding after "b".
    const std::vector<Expected> expected = {{"a", 72.0f, 680.0f, false, "F1"},
                                            {"b", 78.0f, 680.0f, true, "F1"},
                                            {"c", 88.0f, 680.0f, false, "F1"},
                                            {"e", 200.0f, 680.0f, false, "F2"},
                                            {"d", 72.0f, 699.2f - 20.0f, false, "F1"}};
    ASSERT_EQ(draws.size(), expected.size());
    for (std::size_t i = 0; i < draws.size(); ++i) {
        EXPECT_EQ(draws[i].literal, expected[i].literal) << i;
        EXPECT_NEAR(draws[i].x, expected[i].x, 1e-3) << i;
        EXPECT_NEAR(draws[i].y, expected[i].y, 1e-3) << i;
        EXPECT_EQ(draws[i].joins_previous, expected[i].joins) << i;
        EXPECT_EQ(draws[i].font_resource, expected[i].font) << i;
    }
    EXPECT_EQ(replaced.size(), 5u);
}

// dvips sets its bitmap fonts at 0.24 under a text matrix that turns y over,
// and the font's matrix [1 0 0 -1 0 0] turns it back; the glyph's size is its
// em's, ten points. A copy is drawn as the source drew it: at 0.24, turned
// over, not at ten points upright (a glyph forty times its size, upside down).
TEST(PlanShiftedGlyphRedraw, Type3GlyphIsDrawnAtItsOwnFontSizeAndTurn) {
    Extracted x = extract_pdf(pdf_with_pages(
        {"/Resources << /Font << /R1 5 0 R >> >> /Contents 4 0 R"},
        {pdf_stream("", "BT /R1 0.24 Tf 1 0 0 -1 72 700 Tm (12) Tj ET"),
         "<< /Type /Font /Subtype /Type3 /FontMatrix [1 0 0 -1 0 0] /FontBBox [0 0 1000 1000] /Resources << >> "
         "/FirstChar 49 /LastChar 50 /Widths [21 21] /Encoding << /Differences [49 /one /two] >> "
         "/CharProcs << /one 6 0 R /two 7 0 R >> >>",
         pdf_stream("", "21 0 2 0 18 28 d1 2 0 16 28 re f"), pdf_stream("", "21 0 1 0 19 28 d1 1 0 18 28 re f")}));
    ASSERT_EQ(x.extracted.glyphs.size(), 2u);
    EXPECT_NEAR(x.extracted.glyphs[0].font_size, 10.0f, 0.5f);
    GlyphIdSet replaced;
    GlyphReasons reasons;
    ShiftedGlyphRedraw plan;
    const std::vector<GlyphShift> shifts = {{all_ids(x.extracted), 0, 0.0f, -20.0f, NAN}};
    plan_shifted_glyph_redraw(*x.doc, shifts, ShiftRedrawKind::Grouped, x.extracted.glyphs, x.extracted.pages,
                              x.index, replaced, reasons, plan);
    const std::vector<ShiftedGlyphDraw>& draws = plan.structure_pages.at(0).draws;
    ASSERT_EQ(draws.size(), 2u);
    for (const ShiftedGlyphDraw& d : draws) {
        EXPECT_FLOAT_EQ(d.font_size, 0.24f);
        EXPECT_TRUE(d.mirrored);
    }
    EXPECT_EQ(shifted_redraw_text(draws, std::vector<char>{1, 0}),
              "BT\n0 Tc 0 Tw 100 Tz 0 TL\n/R1 0.240 Tf 0.000 g 1 0 0 -1 72.000 680.000 Tm (1) Tj\nET\n");
}

// Plans the records, blanks what may go, attaches the copies: the order
// the driver runs them in.
void redraw_through_blanking(Extracted& x, const std::vector<GlyphShift>& structure,
                             const std::vector<GlyphShift>& placement, GlyphReasons& reasons,
                             GlyphIdSet* drawn = nullptr) {
    GlyphIdSet replaced;
    ShiftedGlyphRedraw plan;
    plan_shifted_glyph_redraw(*x.doc, structure, ShiftRedrawKind::Grouped, x.extracted.glyphs, x.extracted.pages,
                              x.index, replaced, reasons, plan);
    plan_shifted_glyph_redraw(*x.doc, placement, ShiftRedrawKind::OneByOne, x.extracted.glyphs, x.extracted.pages,
                              x.index, replaced, reasons, plan);
    std::vector<TextRun> runs;
    blank_replaced_operations(*x.doc, x.extracted.glyphs, x.index, x.operators, replaced, reasons, runs,
                              OutputMode::replace());
    const GlyphIdSet blanked = collect_blanked_glyph_ids(replaced, reasons);
    ASSERT_TRUE(attach_shifted_glyph_redraw(*x.doc, x.extracted.pages, plan, blanked, reasons, drawn));
}

// Runs a command line of this test's own making.
font::test::CommandResult run(const std::string& command) { return font::test::run_command(command); }

// Every character pdfminer.six finds: text, origin and font name.
struct MinedChar {
    std::string text;
    double x = 0, y = 0;
    std::string font;
};

const char* const kMineScript = R"py(
import sys
from pdfminer.high_level import extract_pages
from pdfminer.layout import LTChar, LTContainer
def walk(o):
    if isinstance(o, LTChar):
        print("%s\t%.4f\t%.4f\t%s" % (o.get_text(), o.matrix[4], o.matrix[5], o.fontname))
    elif isinstance(o, LTContainer):
        for c in o:
            walk(c)
for page in extract_pages(sys.argv[1]):
    walk(page)
)py";

std::optional<std::vector<MinedChar>> mine_chars(const std::string& pdf, const zvk::test::TempDir& dir) {
    const std::string script = dir.write("mine.py", kMineScript);
    const auto ran = run("python3 '" + script + "' '" + pdf + "'");
    if (ran.status != 0) return std::nullopt;
    std::vector<MinedChar> out;
    std::istringstream lines(ran.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        MinedChar c;
        std::string x, y;
        if (!std::getline(fields, c.text, '\t') || !std::getline(fields, x, '\t') || !std::getline(fields, y, '\t') ||
            !std::getline(fields, c.font)) {
            continue;
        }
        c.x = std::stod(x);
        c.y = std::stod(y);
        out.push_back(c);
    }
    return out;
}

bool tools_missing() {
    return run("command -v qpdf && command -v pdftotext && python3 -c 'import pdfminer'").status != 0;
}

// Each glyph of `moved` is found once, at its origin + (dx, dy) within
// 0.1, and no other character has its text there.
void expect_moved_once(const std::vector<MinedChar>& chars, const std::vector<const Glyph*>& moved, float dx,
                       float dy, const std::string& font) {
    for (const Glyph* g : moved) {
        int found = 0;
        for (const MinedChar& c : chars) {
            if (c.text == g->unicode && std::fabs(c.x - (g->matrix[4] + dx)) <= 0.1 &&
                std::fabs(c.y - (g->matrix[5] + dy)) <= 0.1) {
                ++found;
                EXPECT_NE(c.font.find(font), std::string::npos) << g->unicode << " drawn in " << c.font;
            }
            // The source drawing is gone.
            EXPECT_FALSE(c.text == g->unicode && std::fabs(c.x - g->matrix[4]) <= 0.1 &&
                         std::fabs(c.y - g->matrix[5]) <= 0.1)
                << g->unicode << " still drawn at its source";
        }
        EXPECT_EQ(found, 1) << g->unicode;
    }
}

TEST(AttachShiftedGlyphRedraw, KernedListingKeepsItsSpaceAndEveryGlyphPlace) {
    if (tools_missing()) GTEST_SKIP() << "qpdf, pdftotext or pdfminer.six missing";
    Extracted x = extract_pdf(courier_page("BT /F1 10 Tf 72 700 Td [(foo)-525(bar)] TJ ET "
                                           "BT /F1 10 Tf 72 600 Td (keep) Tj ET"));
    ASSERT_EQ(x.extracted.glyphs.size(), 10u);
    const std::vector<std::uint32_t> listing = word_ids(x.extracted, "foobar");
    GlyphReasons reasons;
    for (const std::uint32_t id : listing) reasons[id] = "code";
    redraw_through_blanking(x, {{listing, 0, 0.0f, -50.0f, NAN}}, {}, reasons);
    for (const std::uint32_t id : listing) EXPECT_FALSE(reasons.contains(id));

    zvk::test::TempDir dir;
    const std::string pdf = dir.file("out.pdf");
    ASSERT_TRUE(x.doc->save(pdf));
    const auto check = run("qpdf --check '" + pdf + "'");
    EXPECT_EQ(check.status, 0) << check.output;
    const auto text = run("pdftotext '" + pdf + "' -");
    EXPECT_NE(text.output.find("foo bar"), std::string::npos) << text.output;
    const auto chars = mine_chars(pdf, dir);
    ASSERT_TRUE(chars);
    std::vector<const Glyph*> moved;
    for (std::size_t i = 0; i < 6; ++i) moved.push_back(&x.extracted.glyphs[i]);
    expect_moved_once(*chars, moved, 0.0f, -50.0f, "Courier");
    EXPECT_EQ(chars->size(), 10u);
}

TEST(AttachShiftedGlyphRedraw, GlyphsOfAFormAreDrawnInTheFormsOwnFont) {
    if (tools_missing()) GTEST_SKIP() << "qpdf, pdftotext or pdfminer.six missing";
    // The page's F1 is Helvetica; the form's own F1 is Courier.
    Extracted x = extract_pdf(pdf_with_pages(
        {"/Resources << /Font << /F1 5 0 R >> /XObject << /Fm1 6 0 R >> >> /Contents 4 0 R"},
        {pdf_stream("", "q /Fm1 Do Q BT /F1 12 Tf 100 400 Td (xyz) Tj ET"),
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
         pdf_stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 7 0 R >> >>",
                    "BT /F1 12 Tf 100 500 Td (abc) Tj ET"),
         "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"}));
    ASSERT_EQ(x.extracted.glyphs.size(), 6u);
    const std::vector<std::uint32_t> carried = word_ids(x.extracted, "abc");
    GlyphReasons reasons;
    redraw_through_blanking(x, {}, {{carried, 0, 5.0f, -40.0f, 460.0f}}, reasons);

    zvk::test::TempDir dir;
    const std::string pdf = dir.file("out.pdf");
    ASSERT_TRUE(x.doc->save(pdf));
    if (const char* keep = std::getenv("ZVK_KEEP_RENDERINGS")) {
        run("pdftoppm -r 72 -png '" + pdf + "' '" + std::string(keep) + "/form-glyphs-carried'");
    }
    const auto check = run("qpdf --check '" + pdf + "'");
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
    const auto chars = mine_chars(pdf, dir);
    ASSERT_TRUE(chars);
    std::vector<const Glyph*> moved;
    for (const Glyph& g : x.extracted.glyphs) {
        if (g.unicode == "a" || g.unicode == "b" || g.unicode == "c") moved.push_back(&g);
    }
    expect_moved_once(*chars, moved, 5.0f, -40.0f, "Courier");
    // The page's own text stays where it was, in its own font.
    EXPECT_EQ(chars->size(), 6u);
    for (const MinedChar& c : *chars) {
        if (c.text == "x") {
            EXPECT_NE(c.font.find("Helvetica"), std::string::npos);
        }
    }
}

TEST(AttachShiftedGlyphRedraw, CopyOnlyWhereTheSourceDrawingWent) {
    struct Case {
        const char* name;
        std::string content;
        bool copied;
        std::string stream_after;
    };
    const std::vector<Case> cases = {
        // "b" shares the operation and is not carried: the operation is
        // split around it, and "a" is drawn where it was carried.
        {"split_operation", "BT /F1 10 Tf 72 700 Td (ab) Tj ET", true, "BT /F1 10 Tf 72 700 Td [-600.000(b)] TJ ET"},
        // An operation read after an inline image the lexer gave up on
        // cannot be edited: "a" keeps its drawing and its reason, no copy.
        {"operation_that_stays", "BT /F1 10 Tf 72 700 Td BI /W 1 (ab) Tj ET", false,
         "BT /F1 10 Tf 72 700 Td BI /W 1 (ab) Tj ET"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Extracted x = extract_pdf(courier_page(c.content));
        ASSERT_EQ(x.extracted.glyphs.size(), 2u);
        const std::uint32_t a = x.extracted.glyphs[0].id;
        GlyphReasons reasons{{a, "formula"}};
        GlyphIdSet drawn;
        redraw_through_blanking(x, {}, {{{a}, 0, 0.0f, -30.0f, 670.0f}}, reasons, &drawn);
        EXPECT_EQ(reasons.contains(a), !c.copied);
        // What the redraw says it drew is what the page got: the copy of
        // "a", or nothing when its drawing stayed.
        EXPECT_EQ(drawn, c.copied ? GlyphIdSet{a} : GlyphIdSet{});
        if (!c.copied) {
            EXPECT_EQ(reasons.at(a), "formula");
        }
        const pdf::Object contents = x.doc->object(x.extracted.pages[0].object_id).get("Contents");
        EXPECT_EQ(contents.is_array(), c.copied) << "whether a stream was attached";
        EXPECT_EQ(stream_text(*x.doc, 4), c.stream_after);
    }
}

TEST(AttachShiftedGlyphRedraw, PlacementStreamComesLast) {
    Extracted x = extract_pdf(courier_page("BT /F1 10 Tf 72 700 Td (a) Tj ET BT /F1 10 Tf 72 600 Td (b) Tj ET"));
    ASSERT_EQ(x.extracted.glyphs.size(), 2u);
    GlyphReasons reasons;
    redraw_through_blanking(x, {{{x.extracted.glyphs[0].id}, 0, 0.0f, -10.0f, NAN}},
                            {{{x.extracted.glyphs[1].id}, 0, 0.0f, -10.0f, 590.0f}}, reasons);
    const pdf::Object contents = x.doc->object(x.extracted.pages[0].object_id).get("Contents");
    ASSERT_TRUE(contents.is_array());
    const std::size_t n = contents.array_size();
    ASSERT_GE(n, 2u);
    const auto last = x.doc->decode_stream(contents.array_at(n - 1).follow(), 1 << 20);
    ASSERT_TRUE(last);
    EXPECT_NE(last->find("72.000 590.000 Tm (b) Tj"), std::string::npos) << *last;
    bool structure_stream_found = false;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const auto s = x.doc->decode_stream(contents.array_at(i).follow(), 1 << 20);
        if (s && s->find("72.000 690.000 Tm (a) Tj") != std::string::npos) structure_stream_found = true;
    }
    EXPECT_TRUE(structure_stream_found);
}

}  // namespace
}  // namespace zvk::rewrite
