/*
 * Checks that the extractor flags glyphs as invisible when a later opaque fill covers them or when
 * they are filled in the colour of what lies beneath, and that it reports that ground colour.
 * Every case passes its content stream through page(), which adds the shared resources, then runs
 * extract_objects and reads the two glyphs that "AB" produces. SCOPED_TRACE attaches each case's
 * name to its failures, so one loop can run the whole table.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "content/document_fixture.h"
#include "content/unseen_text.h"

namespace zvk {
namespace {

using test::extract_objects;
using test::one_page;

// F1: Helvetica. None: fill alpha 0; Half: fill alpha 0.5; Mul: a Multiply
// blend; Norm: the Normal blend. Im: a 1-pixel opaque image; St: the same
// as a stencil mask.
const std::string kResources =
    "<< /Font << /F1 6 0 R >> /ExtGState << /Half 7 0 R /Mul 8 0 R /Norm 9 0 R /None 12 0 R >> "
    "/XObject << /Im 10 0 R /St 11 0 R >> >>";

// The objects are listed in the order of the numbers that kResources gives them, 6 to 12: font,
// Half, Mul, Norm, Im, St, None. If the list is reordered, each resource name points at the wrong
// object.
std::vector<std::string> page(const std::string& content) {
    return one_page(content, kResources,
                    {
                        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                        "<< /Type /ExtGState /ca 0.5 >>",
                        "<< /Type /ExtGState /BM /Multiply >>",
                        "<< /Type /ExtGState /BM [/Normal] >>",
                        test::pdf_stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 "
                                         "/ColorSpace /DeviceGray /BitsPerComponent 8",
                                         std::string(1, '\x80')),
                        test::pdf_stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 "
                                         "/ImageMask true /BitsPerComponent 1",
                                         std::string(1, '\x80')),
                        "<< /Type /ExtGState /ca 0 >>",
                    });
}

// The label "AB" at 12 pt from (100, 700): its boxes span 100..116.7 by 697.6..709.6.
const std::string kLabel = "BT /F1 12 Tf 100 700 Td (AB) Tj ET ";
// The same label filled in grey 1, which is white. It matches the white paper, so it is hidden
// unless something darker lies under it.
const std::string kWhiteLabel = "BT 1 g /F1 12 Tf 100 700 Td (AB) Tj ET ";
// Spans 90..150 by 690..720, which encloses the label's boxes of 100..116.7 by 697.6..709.6 on
// every side.
const std::string kOver = "90 690 60 30 re f ";  // a box over the label
// A five-sided shape around the label: its bounds hold corners it does not paint.
const std::string kPentagon = "90 690 m 150 690 l 150 720 l 120 725 l 90 720 l h ";

// The invisible flag is expected to be the same on both glyphs of the case.
struct Case {
    const char* name;
    std::string content;
    bool invisible;
};

// A later cover hides the label only when it is opaque, uses the Normal blend and fully encloses
// both glyphs. It must also be a rectangle, a four-line closed path, or a fill clipped to one. A
// pentagon, a triangle clip or a stroke does not count, even when its bounds cover the glyphs.
// Ground colour 0.96 counts as white, but 0.85 does not.
const Case kCases[] = {
    // Painted over later.
    {"label under a later opaque white box", kLabel + "1 g " + kOver, true},
    {"label under a later opaque coloured box", kLabel + "0 0 1 rg " + kOver, true},
    {"label under a later opaque image", kLabel + "q 60 0 0 30 90 690 cm /Im Do Q", true},
    {"label under a later page fill clipped to a box over it", kLabel + "q 90 690 60 30 re W n 1 g 0 0 612 792 re f Q", true},
    {"box drawn before the label is its background", "1 0 0 rg " + kOver + "0 g " + kLabel, false},
    {"later box covering half a letter", kLabel + "1 g 90 690 14 30 re f", false},
    {"later box see-through", kLabel + "/Half gs 1 g " + kOver, false},
    {"later box in a blend mode", kLabel + "/Mul gs 1 g " + kOver, false},
    {"later box clipped away from the label", kLabel + "q 0 0 50 50 re W n 1 g " + kOver + "Q", false},
    {"later box under a clip not followed", kLabel + "q 0 0 m 300 0 l 0 300 l h W n 1 g " + kOver + "Q", false},
    {"later stroke only", kLabel + "1 G 10 w 90 690 60 30 re S", false},
    {"later stencil image", kLabel + "q 60 0 0 30 90 690 cm /St Do Q", false},
    {"later rectangle drawn by lines", kLabel + "1 g 90 690 m 150 690 l 150 720 l 90 720 l h f", true},
    {"later page fill clipped by a rectangle of lines over it",
     kLabel + "q 90 690 m 150 690 l 150 720 l 90 720 l 90 690 l h W n 1 g 0 0 612 792 re f Q", true},
    {"later page fill clipped by a rectangle of lines away from it",
     kLabel + "q 0 0 m 50 0 l 50 50 l 0 50 l h W n 1 g 0 0 612 792 re f Q", false},
    {"later page fill clipped by a rectangle of lines and a triangle",
     kLabel + "q 90 690 m 150 690 l 150 720 l 90 720 l h W n 0 0 m 612 0 l 0 792 l h W n 1 g 0 0 612 792 re f Q", false},
    {"later pentagon is no cover", kLabel + "1 g " + kPentagon + "f", false},
    // In the colour of what lies under it.
    {"white on the white page", kWhiteLabel, true},
    {"near-white on the white page", "BT 0.96 g /F1 12 Tf 100 700 Td (AB) Tj ET", true},
    {"pale grey on the white page", "BT 0.85 g /F1 12 Tf 100 700 Td (AB) Tj ET", false},
    {"white on a white box on a grey page", "0.8 g 0 0 612 792 re f 1 g " + kOver + kWhiteLabel, true},
    {"white on a dark box", "0 0 0.3 rg " + kOver + kWhiteLabel, false},
    {"white on a dark box drawn after a white one", "1 g " + kOver + "0 g " + kOver + kWhiteLabel, false},
    {"white on a dark pentagon", "0 g " + kPentagon + "f " + kWhiteLabel, false},
    {"white on a white pentagon on black", "0 g 0 0 612 792 re f 1 g " + kPentagon + "f " + kWhiteLabel, true},
    {"white on a white box of lines on black", "0 g 0 0 612 792 re f 1 g 90 690 m 150 690 l 150 720 l 90 720 l h f " +
                                                   kWhiteLabel,
     true},
    {"white on two dark shapes in one path", "0 g 90 690 m 150 690 l 150 720 l h 95 695 m 96 695 l 96 696 l h f " +
                                                 kWhiteLabel,
     false},
    {"white on a dark bar thinner than the glyphs", "0 g 100 702 20 3 re f " + kWhiteLabel, false},
    {"white on a picture", "q 60 0 0 30 90 690 cm /Im Do Q " + kWhiteLabel, false},
    {"white on a white box under a box of alpha 0", "1 g " + kOver + "q /None gs 0 g " + kOver + "Q " + kWhiteLabel,
     true},
    {"white on a see-through dark box", "q /Half gs 0 g " + kOver + "Q " + kWhiteLabel, false},
    {"white on a shading", "q 90 690 60 30 re W n /Sh sh Q " + kWhiteLabel, false},
    {"white drawn in a blend mode", "q /Mul gs " + kWhiteLabel + "Q", false},
    {"white drawn after the blend is set back", "/Mul gs /Norm gs " + kWhiteLabel, true},
    {"white outline on the white page", "BT 1 G 1 Tr /F1 12 Tf 100 700 Td (AB) Tj ET", true},
    {"black outline of white letters", "BT 1 g 0 G 2 Tr /F1 12 Tf 100 700 Td (AB) Tj ET", false},
};

// Each case must yield exactly two glyphs. Otherwise a content stream that drew nothing would pass
// through the inner loop unchecked.
TEST(UnseenText, CoveredOrGroundColouredGlyphsAreInvisible) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ExtractedDocument doc = extract_objects(page(c.content));
        // ASSERT stops this case here, so the inner loop never runs over a glyph list of the wrong
        // size.
        ASSERT_EQ(doc.glyphs.size(), 2u);
        for (const Glyph& g : doc.glyphs) EXPECT_EQ(g.invisible, c.invisible);
    }
}

// The ground is the colour of the last opaque fill drawn under the glyph before it, reported as
// RGB. Fills drawn after the glyph do not count. An image gives no known colour (nullopt). A CMYK
// fill of 0 0 0 1 is reported as black, 0 0 0.
TEST(UnseenText, GroundIsTheLastOpaqueFillUnderTheGlyph) {
    struct Ground {
        const char* name;
        std::string content;
        // RGB components in 0..1; nullopt where the ground has no single colour.
        std::optional<std::array<float, 3>> ground;
    };
    const Ground rows[] = {
        {"the paper", kLabel, std::array<float, 3>{1, 1, 1}},
        {"a box before it", "0 0 1 rg " + kOver + kLabel, std::array<float, 3>{0, 0, 1}},
        {"the later of two boxes", "0 0 1 rg " + kOver + "1 0 0 rg " + kOver + kLabel, std::array<float, 3>{1, 0, 0}},
        {"a box after it is no ground", kLabel + "0 0 1 rg 90 690 20 30 re f", std::array<float, 3>{1, 1, 1}},
        {"a picture", "q 60 0 0 30 90 690 cm /Im Do Q " + kLabel, std::nullopt},
        {"a cmyk box", "0 0 0 1 k " + kOver + kLabel, std::array<float, 3>{0, 0, 0}},
    };
    for (const Ground& row : rows) {
        SCOPED_TRACE(row.name);
        const ExtractedDocument doc = extract_objects(page(row.content));
        ASSERT_EQ(doc.glyphs.size(), 2u);
        // Only the first glyph, "A", is compared. The partial box in the "after it" row, 90..110,
        // would overlap it if ground were taken from later fills.
        EXPECT_EQ(doc.glyphs[0].ground, row.ground);
    }
}

}  // namespace
}  // namespace zvk
