// Splitting show operations around the glyphs that stay: the arithmetic of
// the pen moves (a glyph's advance as a TJ number, the rebuilt array), the
// codes cut from the strings, and hand-made pages whose split text renders
// (pdftoppm) pixel for pixel as the source outside the replaced glyphs.
// With ZVK_KEEP_RENDERINGS set to a directory, the source and split pages
// are written there for looking at.
#include "rewrite/output/show_split.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "rewrite/output/content_edit.h"
#include "rewrite/output/edit_fixture.h"
#include "support/pdftoppm.h"

namespace zvk::rewrite {
namespace {

using namespace test_support;
using zvk::test::pdf_stream;

// Helvetica with its widths written out, so that extraction and the
// renderer place every glyph alike: space 250, "W" 900, "i" 222, other
// capitals 600, the rest 500.
std::string helvetica_with_widths() {
    std::string widths;
    for (int c = 32; c <= 126; ++c) {
        int w = 500;
        if (c == ' ') w = 250;
        else if (c == 'W') w = 900;
        else if (c == 'i') w = 222;
        else if (c >= 'A' && c <= 'Z') w = 600;
        widths += std::to_string(w) + " ";
    }
    return "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 126 /Widths [" + widths +
           "] >>";
}

// --- The number arithmetic ---------------------------------------------

// A glyph's pen move as a TJ number: its width and spacing over the font
// size, whatever the scaling, rise or transformation, with the TJ numbers
// after it that extraction folds into its advance.
TEST(GlyphPenUnits, TableOfTextStates) {
    struct Case {
        const char* name;
        std::string content;  // the first glyph shown is the one measured
        std::optional<float> units;
    };
    const std::string bt = "BT /F1 10 Tf 72 700 Td ";
    const std::vector<Case> cases = {
        {"width", bt + "(AB) Tj ET", -600.0f},
        {"char_spacing", bt + "1 Tc (AB) Tj ET", -700.0f},
        // TJ numbers scale with Tz as glyph widths do: the figure does not.
        {"horizontal_scaling", bt + "50 Tz (AB) Tj ET", -600.0f},
        {"scaling_and_spacing", bt + "50 Tz 1 Tc (AB) Tj ET", -700.0f},
        {"word_spacing_on_space", bt + "2 Tw ( B) Tj ET", -450.0f},
        {"word_spacing_not_on_a_letter", bt + "2 Tw (AB) Tj ET", -600.0f},
        {"kern_after_is_folded", bt + "[(A) -120 (B)] TJ ET", -720.0f},
        {"kerns_after_an_empty_string", bt + "[(A) 30 () -50 (B)] TJ ET", -620.0f},
        {"kern_before_is_not", bt + "[-300 (A) (B)] TJ ET", -600.0f},
        {"rise", bt + "5 Ts (AB) Tj ET", -600.0f},
        {"larger_size", "BT /F1 20 Tf 1 Tc 72 700 Td (AB) Tj ET", -650.0f},
        {"rotated_and_scaled_page", "q 0 2 -2 0 400 100 cm " + bt + "1 Tc (AB) Tj ET Q", -700.0f},
        {"text_matrix_scale", "BT /F1 1 Tf 10 0 0 10 72 700 Tm 0.1 Tc (AB) Tj ET", -700.0f},
        {"zero_size", "BT /F1 0 Tf 72 700 Td (AB) Tj ET", std::nullopt},
        {"vertical_writing", "BT /F2 10 Tf 72 700 Td <00410042> Tj ET", 1000.0f},
    };
    const std::string vertical =
        "<< /Type /Font /Subtype /Type0 /BaseFont /V /Encoding /Identity-V /DescendantFonts [<< /Type /Font "
        "/Subtype /CIDFontType2 /BaseFont /V /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 "
        ">> /DW 1000 >>] >>";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Extracted e = extract_pdf(pdf_with_pages({"/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> /Contents 4 0 R"},
                                                 {pdf_stream("", c.content), helvetica_with_widths(), vertical}));
        ASSERT_TRUE(e.doc);
        ASSERT_GE(e.extracted.glyphs.size(), 2u);
        const std::optional<float> units = glyph_pen_units(e.extracted.glyphs.front());
        ASSERT_EQ(units.has_value(), c.units.has_value());
        if (units) {
            EXPECT_NEAR(*units, *c.units, 0.01f);
        }
    }
}

ShowElement str(std::string bytes) { return ShowElement{std::nullopt, std::move(bytes)}; }
ShowElement num(float n) { return ShowElement{n, {}}; }

// The array that replaces a show: removed codes become pen moves, kerns
// folded into a removed code are not written twice, the others stay.
TEST(SplitShowArray, TableOfArrays) {
    struct Case {
        const char* name;
        std::vector<ShowElement> elements;
        std::vector<ShownCode> codes;
        std::string removed;  // one '1' per removed code
        std::vector<float> units;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"middle_word", {str("abc")}, {{0, 0, 1}, {0, 1, 1}, {0, 2, 1}}, "010", {0, -500, 0}, "[(a)-500.000(c)]"},
        {"trailing_move_kept", {str("ab")}, {{0, 0, 1}, {0, 1, 1}}, "01", {0, -250.5f}, "[(a)-250.500]"},
        {"leading_moves_join", {num(-300), str("ab")}, {{1, 0, 1}, {1, 1, 1}}, "10", {-600, 0},
         "[-900.000(b)]"},
        // The -120 after "a" is inside a's units; the 40 after "b" stays.
        {"kern_after_removed_dropped", {str("a"), num(-120), str("b"), num(40), str("c")},
         {{0, 0, 1}, {2, 0, 1}, {4, 0, 1}}, "100", {-720, 0, 0}, "[-720.000(b)40.000(c)]"},
        {"kern_between_kept_stays", {str("a"), num(-120), str("b")}, {{0, 0, 1}, {2, 0, 1}}, "00", {0, 0},
         "[(a)-120.000(b)]"},
        {"moves_summed_over_a_run", {str("abcd")}, {{0, 0, 1}, {0, 1, 1}, {0, 2, 1}, {0, 3, 1}}, "0110",
         {0, -500, -250, 0}, "[(a)-750.000(d)]"},
        {"moves_cancelling_leave_one_string", {str("a"), num(500), str("bc")}, {{0, 0, 1}, {2, 0, 1}, {2, 1, 1}},
         "010", {0, -500, 0}, "[(ac)]"},
        {"two_byte_codes", {str(std::string("\x00\x41\x00\x20\x00\x42", 6))}, {{0, 0, 2}, {0, 2, 2}, {0, 4, 2}},
         "010", {0, -1000, 0}, "[(\\000A)-1000.000(\\000B)]"},
        {"escaped_bytes", {str("(a\\)")}, {{0, 0, 1}, {0, 1, 1}, {0, 2, 1}, {0, 3, 1}}, "0100", {0, -500, 0, 0},
         "[(\\()-500.000(\\\\\\))]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char> removed;
        for (const char r : c.removed) removed.push_back(r == '1' ? 1 : 0);
        EXPECT_EQ(split_show_array(c.elements, c.codes, removed, c.units), c.expected);
    }
}

TEST(CutCodes, TableOfStrings) {
    struct Case {
        const char* name;
        std::vector<ShowElement> elements;
        std::vector<std::string> glyph_codes;
        std::optional<std::vector<ShownCode>> codes;
        std::size_t drawings = 0;
    };
    const std::vector<Case> cases = {
        {"one_byte", {str("ab"), num(-20), str("c")}, {"a", "b", "c"}, {{{0, 0, 1}, {0, 1, 1}, {2, 0, 1}}}, 1},
        {"two_bytes", {str(std::string("\x00\x41\x01\x02", 4))}, {std::string("\x00\x41", 2), "\x01\x02"},
         {{{0, 0, 2}, {0, 2, 2}}}, 1},
        {"drawn_twice", {str("ab")}, {"a", "b", "a", "b"}, {{{0, 0, 1}, {0, 1, 1}}}, 2},
        {"code_missing", {str("abc")}, {"a", "b"}, std::nullopt},
        {"code_of_another_length", {str("abc")}, {"ab", "c"}, {{{0, 0, 2}, {0, 2, 1}}}, 1},
        {"other_bytes", {str("abc")}, {"a", "x", "c"}, std::nullopt},
        {"partial_second_drawing", {str("ab")}, {"a", "b", "a"}, std::nullopt},
        {"empty_code", {str("ab")}, {"", "a", "b"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string_view> views(c.glyph_codes.begin(), c.glyph_codes.end());
        const std::optional<CutCodes> cut = cut_codes(c.elements, views);
        ASSERT_EQ(cut.has_value(), c.codes.has_value());
        if (!cut) continue;
        EXPECT_EQ(cut->codes, *c.codes);
        EXPECT_EQ(cut->drawings, c.drawings);
    }
}

// --- Rendered pages ------------------------------------------------------

constexpr int kDpi = 200;

struct PixelBox {
    int x0, y0, x1, y1;  // inclusive
    bool holds(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// A glyph's box in the pixels of a rendered page, widened by `grow` ems.
PixelBox pixel_box(const Glyph& g, float page_height, float grow) {
    const float em = std::fmax(g.font_size, 1.0f) * grow;
    const float scale = kDpi / 72.0f;
    return PixelBox{static_cast<int>(std::floor((g.bbox[0] - em) * scale)),
                    static_cast<int>(std::floor((page_height - g.bbox[3] - em) * scale)),
                    static_cast<int>(std::ceil((g.bbox[2] + em) * scale)),
                    static_cast<int>(std::ceil((page_height - g.bbox[1] + em) * scale))};
}

struct RenderCase {
    const char* name;
    std::string content;
    std::vector<std::string> replaced;  // words, the n-th time each is named its n-th occurrence
    bool needs_truetype = false;
    std::string form = {};  // content of form Fm1, when the page draws one
};

const char* const kTrueType = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// F1: Helvetica with widths; F2: DejaVu Sans embedded as a two-byte
// Identity-H font whose codes are glyph ids, with a ToUnicode that reads
// codes 0x24 to 0x3D as A to Z and 0x44 to 0x5D as a to z (DejaVu's own
// order), 0x0003 as a space and 0x0020 as "=" (a code whose second byte is
// 32, which word spacing must not touch).
std::string render_fixture(const RenderCase& c) {
    std::string truetype;
    if (c.needs_truetype) truetype = zvk::test::read_file(kTrueType);
    const std::string to_unicode =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def "
        "1 begincodespacerange <0000> <FFFF> endcodespacerange "
        "4 beginbfrange <0024> <003D> <0041> <0044> <005D> <0061> <0003> <0003> <0020> <0020> <0020> <003D> "
        "endbfrange "
        "endcmap CMapName currentdict /CMap defineresource pop end end";
    const std::string resources =
        "/Resources << /Font << /F1 5 0 R /F2 6 0 R >> /XObject << /Fm1 11 0 R >> >> /Contents 4 0 R";
    return pdf_with_pages(
        {resources},
        {pdf_stream("", c.content), helvetica_with_widths(),
         "<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding /Identity-H /DescendantFonts [7 0 R] "
         "/ToUnicode 9 0 R >>",
         "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans /CIDSystemInfo << /Registry (Adobe) "
         "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 10 0 R /DW 650 /W [3 [318]] "
         "/CIDToGIDMap /Identity >>",
         pdf_stream("", truetype), pdf_stream("", to_unicode),
         "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] "
         "/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 8 0 R >>",
         pdf_stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >>",
                    c.form.empty() ? "" : c.form)});
}

// Each page is split where some of its words are replaced and the rest
// stay: pdftoppm renders the result exactly as the source outside the
// replaced glyphs, and nothing where only replaced glyphs stood. The text
// starts at odd places: a pen move is exact to about a hundred-thousandth
// of a point, and a glyph whose exact place falls on the rasterizer's
// quarter-pixel step (as round numbers at 200 dpi do) could still change
// its anti-aliasing by that much.
TEST(SplitShows, RenderLikeTheSourceOutsideReplacedGlyphs) {
    if (!zvk::test::have_pdftoppm()) GTEST_SKIP() << "pdftoppm missing";
    const std::string bt = "BT /F1 12 Tf 16 TL 72.37 700.13 Td ";
    const std::vector<RenderCase> cases = {
        {"tj_array_with_kerning", bt + "0.4 Tc 90 Tz [(W)120(ord)-80(s )-30(That)60(Go )-250(And )45(Stay)] TJ ET",
         {"That", "And"}},
        {"word_spacing_on_a_space_code", bt + "4 Tw (Keep these words and drop some here) Tj ET",
         {"these ", "drop some "}},
        {"text_rise_and_quote", bt + "(Line one) Tj 3 Ts (Raised words go away here) ' -2 Ts (after) Tj ET",
         {"words go ", "here"}},
        {"double_quote_spacing", bt + "(Line one) Tj 3 0.5 (Spaced words go away here) \" (after) Tj ET",
         {"words ", "away"}},
        {"two_byte_codes",
         "BT /F2 14 Tf 5 Tw 0.3 Tc 72.37 700.13 Td <002B0048004F004F005200030020005A00520055004700560003004800510047>"
         " Tj ET",
         {"=wor", "end"}, true},
        {"form_used_once", "q 1 0 0 1 30.41 -80.29 cm /Fm1 Do Q BT /F1 12 Tf 72.37 500.13 Td (Page text) Tj ET",
         {"Form words", "away"}, false,
         "BT /F1 12 Tf 0.2 Tc 72.37 650.13 Td [(Kept )-40(Form words)80( stay )(away) -20 (end)] TJ ET"},
        {"form_drawn_twice_alike", "q /Fm1 Do Q q 1 0 0 1 0.41 -200.29 cm /Fm1 Do Q",
         {"middle ", "middle "}, false, "BT /F1 12 Tf 72.37 650.13 Td (Form middle text) Tj ET"},
    };
    for (const RenderCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needs_truetype && !std::filesystem::exists(kTrueType)) {
            std::fprintf(stderr, "skipped %s: %s missing\n", c.name, kTrueType);
            continue;
        }
        const std::string bytes = render_fixture(c);
        zvk::test::TempDir dir;
        const std::string source_path = dir.write("source.pdf", bytes);
        Extracted e = extract_pdf(bytes);
        ASSERT_TRUE(e.doc);
        const std::vector<std::uint32_t> ids = ids_of_words(e.extracted, c.replaced);
        const std::unordered_set<std::uint32_t> replaced(ids.begin(), ids.end());
        GlyphReasons reasons;
        std::vector<TextRun> runs;
        blank_replaced_operations(*e.doc, e.extracted.glyphs, e.index, e.operators, replaced, reasons, runs,
                                  OutputMode::replace());
        // Every replaced glyph went; none had to stay.
        EXPECT_TRUE(reasons.empty()) << reasons.begin()->second;
        const std::string split_path = dir.file("split.pdf");
        ASSERT_TRUE(e.doc->save(split_path));
        if (const char* keep = std::getenv("ZVK_KEEP_RENDERINGS")) {
            std::filesystem::copy_file(source_path, std::string(keep) + "/" + c.name + "-source.pdf",
                                       std::filesystem::copy_options::overwrite_existing);
            std::filesystem::copy_file(split_path, std::string(keep) + "/" + c.name + "-split.pdf",
                                       std::filesystem::copy_options::overwrite_existing);
        }

        const auto before = zvk::test::render_gray_page(source_path, 1, kDpi);
        const auto after = zvk::test::render_gray_page(split_path, 1, kDpi);
        ASSERT_TRUE(before && after);
        ASSERT_EQ(before->width, after->width);
        ASSERT_EQ(before->height, after->height);

        const float page_height = 792.0f;
        std::vector<PixelBox> masked;  // where the replaced glyphs' ink may reach
        std::vector<PixelBox> gone;    // where only replaced glyphs stood
        std::vector<PixelBox> staying;
        for (const Glyph& g : e.extracted.glyphs) {
            if (replaced.contains(g.id)) {
                masked.push_back(pixel_box(g, page_height, 0.3f));
                gone.push_back(pixel_box(g, page_height, -0.05f));
            } else {
                staying.push_back(pixel_box(g, page_height, 0.3f));
            }
        }
        std::size_t differing = 0;
        std::size_t ink_gone = 0;
        std::size_t ink_left = 0;
        for (int y = 0; y < before->height; ++y) {
            for (int x = 0; x < before->width; ++x) {
                const auto in = [&](const std::vector<PixelBox>& boxes) {
                    return std::any_of(boxes.begin(), boxes.end(), [&](const PixelBox& b) { return b.holds(x, y); });
                };
                const bool ink_before = before->at(x, y) < 128;
                const bool ink_after = after->at(x, y) < 128;
                if (!ink_before && !ink_after && before->at(x, y) == after->at(x, y)) continue;
                if (!in(masked)) {
                    differing += before->at(x, y) != after->at(x, y);
                } else if (in(gone) && !in(staying)) {
                    ink_gone += ink_before;
                    ink_left += ink_after;
                }
            }
        }
        EXPECT_EQ(differing, 0u) << "pixels changed outside the replaced glyphs";
        // Finer than pixels (the rasterizer places glyphs to a quarter
        // pixel): read afresh, the glyphs that stay have their source origin
        // to a thousandth of a point, and no other glyph is left.
        const Extracted written = extract_pdf(zvk::test::read_file(split_path));
        ASSERT_TRUE(written.doc);
        std::vector<const Glyph*> kept;
        for (const Glyph& g : e.extracted.glyphs) {
            if (!replaced.contains(g.id)) kept.push_back(&g);
        }
        ASSERT_EQ(written.extracted.glyphs.size(), kept.size());
        for (std::size_t k = 0; k < kept.size(); ++k) {
            const Glyph& now = written.extracted.glyphs[k];
            EXPECT_EQ(now.char_code, kept[k]->char_code) << k;
            EXPECT_NEAR(now.matrix[4], kept[k]->matrix[4], 1e-3f) << k << " " << now.unicode;
            EXPECT_NEAR(now.matrix[5], kept[k]->matrix[5], 1e-3f) << k << " " << now.unicode;
        }
        EXPECT_GT(ink_gone, 20u) << "the replaced glyphs drew nothing in the source";
        EXPECT_EQ(ink_left, 0u) << "the replaced glyphs are still drawn";
    }
}

// A form drawn twice that loses different words in each drawing cannot be
// split exactly: the words that go from one drawing only keep their drawing
// ("shared-operator"); a word that goes from both still goes.
TEST(SplitShows, FormDrawnTwiceLosesOnlyWhatBothLose) {
    RenderCase c{"", "q /Fm1 Do Q q 1 0 0 1 0 -200 cm /Fm1 Do Q", {}, false,
                 "BT /F1 12 Tf 72 650 Td (Form middle text) Tj ET"};
    Extracted e = extract_pdf(render_fixture(c));
    ASSERT_TRUE(e.doc);
    // "middle" from both drawings, "Form" from the first only.
    const std::vector<std::uint32_t> both = ids_of_words(e.extracted, {"middle", "middle"});
    const std::vector<std::uint32_t> first_only = word_ids(e.extracted, "Form", 0);
    std::unordered_set<std::uint32_t> replaced(both.begin(), both.end());
    replaced.insert(first_only.begin(), first_only.end());
    GlyphReasons reasons;
    std::vector<TextRun> runs;
    blank_replaced_operations(*e.doc, e.extracted.glyphs, e.index, e.operators, replaced, reasons, runs,
                              OutputMode::replace());
    for (std::uint32_t id : first_only) EXPECT_EQ(reasons[id], "shared-operator");
    for (std::uint32_t id : both) EXPECT_FALSE(reasons.contains(id));
    EXPECT_EQ(stream_text(*e.doc, 11), "BT /F1 12 Tf 72 650 Td [(Form )-2722.000( text)] TJ ET");
}

}  // namespace
}  // namespace zvk::rewrite
