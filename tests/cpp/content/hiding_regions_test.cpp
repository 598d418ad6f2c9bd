// What a painted region tells about the text around it: whether it hides
// what lies under it, the colour it is filled with, and how many glyphs were
// drawn before it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/document_fixture.h"

namespace zvk {
namespace {

using test::extract_objects;
using test::float_text;
using test::one_page;
using test::pdf_stream;

// "kind opaque|clear glyphs-before fill;" per region, in order.
std::string hiding_of(const ExtractedDocument& doc) {
    // Regions are written in the order they were recorded, so each expected string also checks
    // that order; a region without a fill colour, such as a stroke or an image in the cases below,
    // writes "-" where the space and components would go.
    std::string out;
    for (const Region& r : doc.regions) {
        // glyphs_before is written as a plain count, for example 2 for a region painted after the
        // two glyphs of kTwoGlyphs.
        out += r.kind + (r.opaque ? " opaque " : " clear ") + std::to_string(r.glyphs_before);
        if (r.fill_color) {
            out += " " + std::string(color_space_word(r.fill_color->space));
            // Each component is printed through float_text, so "0 0 1 rg" appears as "DeviceRGB 0
            // 0 1".
            for (float v : r.fill_color->components) out += " " + float_text(v);
        } else {
            out += " -";
        }
        out += ";";
    }
    return out;
}

// Shared by every case: one font, three image XObjects (plain, with a soft mask, and a stencil
// mask), and graphics states that halve the fill alpha, set Multiply, list Normal ahead of
// Multiply, attach a luminosity soft mask, or set the soft mask to none.
const std::string kResources =
    "<< /Font << /F1 6 0 R >> /XObject << /Im 7 0 R /Masked 8 0 R /Stencil 9 0 R >> "
    "/ExtGState << /Half << /ca 0.5 >> /Multiply << /BM /Multiply >> /NormalFirst << /BM [/Normal /Multiply] >> "
    "/SoftMask << /SMask << /S /Luminosity /G 7 0 R >> >> /NoMask << /SMask /None >> >> >>";

// kResources refers to these as 6 0 R through 9 0 R, so their order matters; the masked image and
// the soft mask's group both point at the plain image, object 7.
const std::vector<std::string> kObjects = {
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    pdf_stream("/Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", "x"),
    pdf_stream("/Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /SMask 7 0 R", "x"),
    pdf_stream("/Subtype /Image /Width 1 /Height 1 /ImageMask true", "x"),
};

// Draws two glyphs with F1, so any region painted after it reports 2 glyphs before it.
const std::string kTwoGlyphs = "BT /F1 10 Tf 10 10 Td (ab) Tj ET ";

TEST(HidingRegions, OpacityOrderAndFill) {
    struct Case {
        const char* name;
        std::string content;
        std::string expected;
    };
    // A region is expected clear for a stroke, a fill alpha below 1, a non-Normal blend mode, a
    // soft mask, a stencil or soft-masked image, or a clip that does not wholly contain the fill;
    // a blend-mode array counts as Normal when Normal comes first, and a clip rectangle that
    // encloses the fill leaves it opaque.
    const Case cases[] = {
        {"a fill after two glyphs", kTwoGlyphs + "1 g 0 0 100 100 re f", "path opaque 2 DeviceGray 1;"},
        {"a fill before the text", "0 0 1 rg 0 0 100 100 re f " + kTwoGlyphs, "path opaque 0 DeviceRGB 0 0 1;"},
        {"a stroke hides nothing", kTwoGlyphs + "0 0 100 100 re S", "path clear 2 -;"},
        {"a half-transparent fill", kTwoGlyphs + "/Half gs 0 0 100 100 re f", "path clear 2 DeviceGray 0;"},
        {"a highlighter's blend mode", kTwoGlyphs + "/Multiply gs 0 0 100 100 re f", "path clear 2 DeviceGray 0;"},
        {"Normal first among blend modes", "/NormalFirst gs 0 0 100 100 re f", "path opaque 0 DeviceGray 0;"},
        {"a soft mask", "/SoftMask gs 0 0 100 100 re f", "path clear 0 DeviceGray 0;"},
        {"a soft mask set to none", "/SoftMask gs /NoMask gs 0 0 100 100 re f", "path opaque 0 DeviceGray 0;"},
        {"a clip that cuts the fill", "10 10 50 50 re W n 0 0 100 100 re f", "path clear 0 DeviceGray 0;"},
        {"a clip around the whole fill", "-0.5 -0.5 200 200 re W n 0 0 100 100 re f", "path opaque 0 DeviceGray 0;"},
        {"a clip of a shape not followed", "0 0 m 100 0 l 0 100 l h W n 0 0 100 100 re f",
         "path clear 0 DeviceGray 0;"},
        {"an image after the text", kTwoGlyphs + "100 0 0 100 0 0 cm /Im Do", "image opaque 2 -;"},
        {"an image with a soft mask", "100 0 0 100 0 0 cm /Masked Do", "image clear 0 -;"},
        {"a stencil mask", "100 0 0 100 0 0 cm /Stencil Do", "image clear 0 -;"},
    };
    for (const Case& c : cases) {
        // All cases run inside one test, so the trace names the failing row.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hiding_of(extract_objects(one_page(c.content, kResources, kObjects))), c.expected);
    }
}

// Glyph ids run through the whole document: a region on the second page
// counts the first page's glyphs too, so that comparing it with a glyph's id
// tells which was drawn first.
TEST(HidingRegions, GlyphsBeforeCountTheEarlierPages) {
    // Objects 1 to 8: catalog, a page tree with pages 3 and 7, both pages sharing resources 4 and
    // font 6; page 1 draws two glyphs then fills, page 2 fills, draws three glyphs and fills
    // again.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 7 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /Resources 4 0 R /Contents 5 0 R >>",
        "<< /Font << /F1 6 0 R >> >>",
        pdf_stream("", kTwoGlyphs + "0 0 100 100 re f"),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /Page /Parent 2 0 R /Resources 4 0 R /Contents 8 0 R >>",
        pdf_stream("", "0 0 100 100 re f BT /F1 10 Tf 10 10 Td (abc) Tj ET 0 0 100 100 re f"),
    };
    const ExtractedDocument doc = extract_objects(objects);
    // Two glyphs from the first page plus three from the second.
    ASSERT_EQ(doc.glyphs.size(), 5u);
    // Worked: page 1's fill follows 2 glyphs; page 2's first fill still counts those 2, and its
    // last fill follows 2 + 3 = 5; every fill is the default gray 0 and opaque.
    EXPECT_EQ(hiding_of(doc), "path opaque 2 DeviceGray 0;path opaque 2 DeviceGray 0;path opaque 5 DeviceGray 0;");
}

}  // namespace
}  // namespace zvk
