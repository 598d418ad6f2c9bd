/*
 * Covers how XObjects and inline images become regions. It checks image boxes under the ctm, which
 * filtered images are boxed without decoding, and form painting: matrix, state isolation, resource
 * scoping, cycles, nesting depth and page budget. It also checks images that are read as bars, and
 * the graphics state a form starts from. Most cases build a one-page document with one_page, where
 * extra objects are numbered from 6. They run extract_objects and compare the messages_of and
 * regions_of strings, and check_paint_cases drives the table-driven tests. FormEntryState instead
 * calls enter_form_state directly on a hand-set interpreter.
 */
#include "content/xobjects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/document_fixture.h"

namespace zvk {
namespace {

using test::extract_objects;
using test::messages_of;
using test::one_page;
using test::pdf_stream;
using test::regions_of;

// messages lists the expected diagnostics in order. regions is the concatenation of "kind [x0 y0
// x1 y1];" entries, and "" means no region.
struct PaintCase {
    const char* name;
    std::string content;
    std::string resources;
    std::vector<std::string> objects;  // from object 6 on
    std::vector<std::string> messages;
    std::string regions;
};

// Every case gets a fresh document from one_page, so no state carries from one case to the next. A
// default-constructed ExtractLimits gives the default depth.
void check_paint_cases(const std::vector<PaintCase>& cases, const ExtractLimits& limits = {}) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExtractedDocument doc = extract_objects(one_page(c.content, c.resources, c.objects), limits);
        EXPECT_EQ(messages_of(doc), c.messages);
        EXPECT_EQ(regions_of(doc), c.regions);
    }
}

// An image region as "bar" or "image", then the bytes of the content that
// draw it and their matrix, or "-" where it cannot be moved alone.
std::string image_region_text(const Region& r, const std::string& content) {
    std::string out = r.bar ? "bar" : "image";
    // A region has no place when it is not a bar, or when it is a bar drawn inside a form, since
    // only the page's own stream can be edited in place.
    if (!r.place) return out + " -";
    std::string matrix;
    for (float v : r.place->ctm) matrix += (matrix.empty() ? "" : " ") + test::float_text(v);
    // byte_end is exclusive. In "q 6.24 0 0 -0.48 138.8 345.6 cm /Im Do Q" the place runs from 32
    // to 38, which selects "/Im Do".
    return out + " " + content.substr(r.place->byte_start, r.place->byte_end - r.place->byte_start) + " @ [" +
           matrix + "]";
}

// Maps /Im to object 6, the first object a case supplies.
const std::string kImageResources = "<< /XObject << /Im 6 0 R >> >>";
// Not decodable image data. The filtered-image cases pass only if the box is recorded without any
// attempt to decode the bytes.
const std::string kGarbage = "\xFF\xD8\x01\x02 not really image data";

// The region is the unit square mapped through the ctm. For the rotated case, 0 100 -50 0 200 0
// sends the corners to (200,0), (200,100), (150,0) and (150,100), which gives [150 0 200 100]. A
// stream without /Subtype is an image if it has /Width or /Height, even with unusable values, and
// a form otherwise. An unknown subtype, a missing name or a non-stream adds a message and no
// region.
TEST(XObjects, ImageRegions) {
    check_paint_cases({
        {"scaled", "100 0 0 50 10 20 cm /Im Do", kImageResources,
         {pdf_stream("/Subtype /Image /Width 1 /Height 1", "x")}, {}, "image [10 20 110 70];"},
        {"rotated", "0 100 -50 0 200 0 cm /Im Do", kImageResources,
         {pdf_stream("/Subtype /Image /Width 1 /Height 1", "x")}, {}, "image [150 0 200 100];"},
        {"rotated and skewed", "1 0 0 1 5 5 cm 10 10 -20 5 0 0 cm /Im Do", kImageResources,
         {pdf_stream("/Subtype /Image", "x")}, {}, "image [-15 5 15 20];"},
        {"a DCT image is never decoded", "10 0 0 10 0 0 cm /Im Do", kImageResources,
         {pdf_stream("/Subtype /Image /Width 8 /Height 8 /Filter /DCTDecode", kGarbage)}, {},
         "image [0 0 10 10];"},
        {"nor a JBIG2, JPX or CCITT image", "10 0 0 10 0 0 cm /Im Do /J Do /C Do",
         "<< /XObject << /Im 6 0 R /J 7 0 R /C 8 0 R >> >>",
         {pdf_stream("/Subtype /Image /Filter /JBIG2Decode", kGarbage),
          pdf_stream("/Subtype /Image /Filter [/FlateDecode /JPXDecode]", kGarbage),
          pdf_stream("/Subtype /Image /Filter /CCITTFaxDecode", kGarbage)},
         {}, "image [0 0 10 10];image [0 0 10 10];image [0 0 10 10];"},
        {"no subtype but Width and Height", "10 0 0 10 0 0 cm /Im Do", kImageResources,
         {pdf_stream("/Width 0 /Height (x)", "x")}, {}, "image [0 0 10 10];"},
        {"no subtype and no size is a form", "/Im Do", kImageResources,
         {pdf_stream("/Width 1", "0 0 5 5 re f")}, {}, "path [0 0 5 5];"},
        {"another subtype", "/Im Do", kImageResources, {pdf_stream("/Subtype /PS", "x")},
         {"XObject /Im subtype /PS ignored"}, ""},
        {"missing", "/Nope Do", kImageResources, {pdf_stream("/Subtype /Image", "x")},
         {"XObject /Nope not found"}, ""},
        {"not a stream", "/Im Do", kImageResources, {"<< /Subtype /Image >>"},
         {"XObject /Im is not a stream"}, ""},
        {"image inside a form is recorded", "/Fm Do", "<< /XObject << /Fm 6 0 R >> >>",
         {pdf_stream("/Subtype /Form /Resources << /XObject << /Im 7 0 R >> >>", "20 0 0 20 0 0 cm /Im Do"),
          pdf_stream("/Subtype /Image", "x")},
         {}, "image [0 0 20 20];"},
        {"Do without a name", "5 Do", kImageResources, {pdf_stream("/Subtype /Image", "x")},
         {"operator 'Do' skipped: operand 0 is not a name"}, ""},
    });
}

// TeX's drivers draw rules, fraction bars and radical overlines as one
// pixel scaled to a line: such an image is read as a rule, and, drawn by the
// page's own stream, notes the bytes of its Do and the ctm it is drawn
// under, to be moved as a path is. Any other image stays a plain image.
TEST(XObjects, ImagesDrawnAsBars) {
    struct Case {
        const char* name;
        std::string content;
        std::string image;  // the image's dictionary entries
        std::string expected;  // "bar" or "image", then the place's bytes and ctm or "-"
    };
    // Whether an image is a bar depends on its scaled shape, not its pixel count. A 400×1 picture
    // drawn 0.5 pt high is a bar. A single pixel drawn 20×20, or only 2 pt long, is not.
    const std::vector<Case> cases = {
        {"a pixel scaled to a hairline", "q 6.24 0 0 -0.48 138.8 345.6 cm /Im Do Q", "/Width 1 /Height 1",
         "bar /Im Do @ [6.24 0 0 -0.48 138.8 345.6]"},
        {"an upright hairline", "q 0.48 0 0 14.88 50 60 cm /Im Do Q", "/Width 1 /Height 1",
         "bar /Im Do @ [0.48 0 0 14.88 50 60]"},
        {"a pixel scaled to a thicker line", "q 454.32 0 0 1.56 72 600 cm /Im Do Q", "/Width 1 /Height 1",
         "bar /Im Do @ [454.32 0 0 1.56 72 600]"},
        {"a picture as thin as a hairline", "q 200 0 0 0.5 72 600 cm /Im Do Q", "/Width 400 /Height 1",
         "bar /Im Do @ [200 0 0 0.5 72 600]"},
        {"a picture 2 pt high is no bar", "q 200 0 0 2 72 600 cm /Im Do Q", "/Width 400 /Height 4", "image -"},
        {"a pixel scaled to a square", "q 20 0 0 20 72 600 cm /Im Do Q", "/Width 1 /Height 1", "image -"},
        {"a pixel scaled to a short dash", "q 2 0 0 0.4 72 600 cm /Im Do Q", "/Width 1 /Height 1", "image -"},
        {"a photograph", "q 300 0 0 200 72 400 cm /Im Do Q", "/Width 640 /Height 480", "image -"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExtractedDocument doc =
            extract_objects(one_page(c.content, kImageResources, {pdf_stream("/Subtype /Image " + c.image, "x")}));
        // Exactly one region, so the region checked below is the image itself.
        ASSERT_EQ(doc.regions.size(), 1u);
        const Region& r = doc.regions[0];
        EXPECT_EQ(r.kind, "image");
        // Only bars are redrawn as paths; every other image must report false here.
        EXPECT_EQ(draws_as_path(r), r.bar);
        EXPECT_EQ(image_region_text(r, c.content), c.expected);
    }
    // A bar drawn inside a form is read as a rule but cannot be moved alone.
    ExtractedDocument doc = extract_objects(
        one_page("/Fm Do", "<< /XObject << /Fm 6 0 R >> >>",
                 {pdf_stream("/Subtype /Form /Resources << /XObject << /Im 7 0 R >> >>", "40 0 0 0.4 0 0 cm /Im Do"),
                  pdf_stream("/Subtype /Image /Width 1 /Height 1", "x")}));
    ASSERT_EQ(doc.regions.size(), 1u);
    EXPECT_TRUE(doc.regions[0].bar);
    EXPECT_FALSE(doc.regions[0].place);
}

// An inline image drawn as a bar is recorded as an image XObject is: TeX's
// drivers write fraction bars and rules inline as often as by Do, and a bar
// that no region records stays behind when its fraction moves. Its place is
// the whole BI … EI. Any other inline image records nothing.
TEST(XObjects, InlineImagesDrawnAsBars) {
    // Unlike an image XObject, an inline image that is not a bar adds no region at all. A thin
    // line whose pixel size is unknown (no /W or /H) is not a bar either.
    struct Case {
        const char* name;
        std::string content;
        std::string expected;  // "bar", the place's bytes and ctm; "none": no region
    };
    const std::vector<Case> cases = {
        {"a pixel mask scaled to a fraction bar",
         "q 14.4 0 0 -0.48 330.7 423.9 cm BI /W 1 /H 1 /BPC 1 /IM true ID x EI Q",
         "bar BI /W 1 /H 1 /BPC 1 /IM true ID x EI @ [14.4 0 0 -0.48 330.7 423.9]"},
        {"a gray pixel scaled to a thicker line", "q 454.32 0 0 1.56 72 600 cm BI /W 1 /H 1 /CS /G ID x EI Q",
         "bar BI /W 1 /H 1 /CS /G ID x EI @ [454.32 0 0 1.56 72 600]"},
        {"a line of unknown pixels as thick is no bar",
         "q 454.32 0 0 1.56 72 600 cm BI /CS /G /F /AHx ID 00> EI Q", "none"},
        {"a picture 2 pt high is no bar", "q 200 0 0 2 72 600 cm BI /W 400 /H 4 /CS /G /F /Fl ID xx EI Q",
         "none"},
        {"a pixel scaled to a square", "q 20 0 0 20 72 600 cm BI /W 1 /H 1 /CS /G ID x EI Q", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empty resources and no extra objects: inline images carry their own dictionary between
        // BI and ID.
        ExtractedDocument doc = extract_objects(one_page(c.content, "<< >>", {}));
        if (c.expected == std::string("none")) {
            EXPECT_TRUE(doc.regions.empty());
            continue;
        }
        ASSERT_EQ(doc.regions.size(), 1u);
        const Region& r = doc.regions[0];
        EXPECT_EQ(r.kind, "image");
        EXPECT_EQ(image_region_text(r, c.content), c.expected);
    }
}

// A form's /Matrix applies before the page's ctm. For example, the box 0..10 is scaled to 0..20,
// then moved to 100..120. Unbalanced q, extra Q and open paths inside a form do not reach the
// page: the stray Q is reported and ignored, so the page's 2× scale still turns 10 into 20. A
// cycle paints each form once and then reports the cycle. Form resources hide page entries of the
// same name only while the form runs; names the form does not define fall back to the page's. A
// form whose filter fails is reported as unreadable and is not run from its raw bytes.
TEST(XObjects, Forms) {
    const std::string form = "<< /XObject << /Fm 6 0 R >> >>";
    check_paint_cases({
        {"form matrix applies before the ctm", "1 0 0 1 100 100 cm /Fm Do", form,
         {pdf_stream("/Subtype /Form /Matrix [2 0 0 2 0 0]", "0 0 10 10 re f")}, {},
         "path [100 100 120 120];"},
        {"the state after a form is the state before it", "/Fm Do 0 0 10 10 re f", form,
         {pdf_stream("/Subtype /Form", "q q 1 0 0 1 50 50 cm")}, {}, "path [0 0 10 10];"},
        {"a form's extra Q cannot pop the page's state",
         "q 2 0 0 2 0 0 cm /Fm Do 0 0 10 10 re f Q", form, {pdf_stream("/Subtype /Form", "Q")},
         {"operator 'Q' skipped: Q without q"}, "path [0 0 20 20];"},
        {"a form's path does not leak", "0 0 1 1 re /Fm Do f", form,
         {pdf_stream("/Subtype /Form", "0 0 50 50 re")}, {}, "path [0 0 1 1];"},
        {"a form draws itself once", "/Fm Do", form,
         {pdf_stream("/Subtype /Form", "0 0 3 3 re f /Fm Do")}, {"cycle in form /Fm"},
         "path [0 0 3 3];"},
        {"forms referring to each other", "/A Do", "<< /XObject << /A 6 0 R >> >>",
         {pdf_stream("/Subtype /Form /Resources << /XObject << /B 7 0 R >> >>", "/B Do"),
          pdf_stream("/Subtype /Form /Resources << /XObject << /A 6 0 R >> >>", "0 0 2 2 re f /A Do")},
         {"cycle in form /A"}, "path [0 0 2 2];"},
        {"form resources shadow the page's only while painted", "/Fm Do /Im Do",
         "<< /XObject << /Fm 6 0 R /Im 7 0 R >> >>",
         {pdf_stream("/Subtype /Form /Resources << /XObject << /Im 8 0 R >> >>", "/Im Do"),
          pdf_stream("/Subtype /Image", "x"), pdf_stream("/Subtype /Form", "0 0 4 4 re f")},
         {}, "path [0 0 4 4];image [0 0 1 1];"},
        {"names the form does not define stay visible", "/Fm Do",
         "<< /XObject << /Fm 6 0 R /Im 7 0 R >> >>",
         {pdf_stream("/Subtype /Form /Resources << /Font << >> >>", "/Im Do"),
          pdf_stream("/Subtype /Image", "x")},
         {}, "image [0 0 1 1];"},
        {"an undecodable form is unreadable, not run from its raw bytes", "/Fm Do", form,
         {pdf_stream("/Subtype /Form /Filter /FlateDecode", "0 0 4 4 re f")},
         {"unreadable form XObject /Fm"}, ""},
        {"trailing operands of a form", "/Fm Do", form, {pdf_stream("/Subtype /Form", "1 2 ")},
         {"trailing operands at byte 4"}, ""},
    });
}

// A chain of forms F0 … F(n-1), each drawing a region and then the next
// through the name N; the last draws its region only.
std::vector<std::string> form_chain(int n, const std::string& content_before_next) {
    // Form k is object 6+k and calls object 7+k as /N. For n = 3, objects 6 and 7 each paint and
    // then call the next, and object 8 only paints. The last form has no /Resources, so the chain
    // ends there.
    std::vector<std::string> objects;
    for (int k = 0; k < n; ++k) {
        const std::string next = std::to_string(6 + k + 1);
        const std::string resources =
            k + 1 < n ? "/Resources << /XObject << /N " + next + " 0 R >> >>" : "";
        const std::string content = k + 1 < n ? content_before_next + " /N Do" : content_before_next;
        objects.push_back(pdf_stream("/Subtype /Form " + resources, content));
    }
    return objects;
}

// Each form in the chain paints one 1×1 rectangle, so the region count equals the number of levels
// painted. With depth 32 and 40 forms, 32 regions are painted and one limit message follows. A
// max_depth of 0 paints nothing. UINT32_MAX is held at 256, so 300 forms yield 256 regions.
TEST(XObjects, NestingDepth) {
    const struct {
        const char* name;
        std::uint32_t max_depth;
        int forms;
        std::vector<std::string> messages;
        std::size_t regions;
    } cases[] = {
        {"the default depth paints 32 levels", 32, 40, {"recursion limit while painting /N"}, 32},
        {"depth 0 paints nothing", 0, 3, {"recursion limit while painting /N"}, 0},
        {"a chain within the limit", 32, 5, {}, 5},
        {"a huge max_depth is held at 256", UINT32_MAX, 300, {"recursion limit while painting /N"}, 256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExtractLimits limits;
        limits.max_depth = c.max_depth;
        auto objects = one_page("/N Do", "<< /XObject << /N 6 0 R >> >>", form_chain(c.forms, "0 0 1 1 re f"));
        ExtractedDocument doc = extract_objects(objects, limits);
        EXPECT_EQ(messages_of(doc), c.messages);
        EXPECT_EQ(doc.regions.size(), c.regions);
    }
}

// The chain doubles at each level, so its size grows far faster than the depth limit can catch.
// Each case sets one budget low and the other to 2^40, so exactly one budget message is expected.
// The middle field is 1000 in both cases.
TEST(XObjects, DoublingFormChainIsStoppedByTheBudget) {
    // Each form paints the next twice: 2^30 paints of the last one.
    std::vector<std::string> objects;
    const int levels = 30;
    for (int k = 0; k < levels; ++k) {
        const std::string next = std::to_string(6 + k + 1);
        if (k + 1 < levels) {
            objects.push_back(pdf_stream("/Subtype /Form /Resources << /XObject << /N " + next +
                                             " 0 R >> >>",
                                         "/N Do /N Do"));
        } else {
            objects.push_back(pdf_stream("/Subtype /Form", "0 0 1 1 re f"));
        }
    }
    const struct {
        const char* name;
        PageBudgetLimits budget;
        std::string message;
    } cases[] = {
        {"operations", {20000, 1000, 1ull << 40},
         "page budget of 20000 operations exhausted; the rest of the page is skipped"},
        {"decoded bytes", {1ull << 40, 1000, 50000},
         "page budget of 50000 decoded bytes exhausted; the rest of the page is skipped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The page draws its own 9×9 rectangle after the chain. Once the budget runs out, that
        // rectangle must be skipped too.
        ExtractedDocument doc =
            extract_objects(one_page("/N Do 0 0 9 9 re f", "<< /XObject << /N 6 0 R >> >>", objects),
                            {}, c.budget);
        EXPECT_EQ(messages_of(doc), std::vector<std::string>{c.message});
        // Work done before the budget ran out is kept, not discarded.
        EXPECT_GT(doc.regions.size(), 0u);
        // Nothing after the budget ran out, the page's own last rectangle included.
        EXPECT_EQ(regions_of(doc).find("[0 0 9 9]"), std::string::npos);
    }
}

// The page state is deliberately far from the defaults: render mode 3, Tc 4, Tz 50, alpha 0, a 2×
// ctm, a rectangular clip of 0..150, and an open text object. This shows which values a form
// inherits and which it resets.
TEST(XObjects, FormEntryState) {
    auto doc = test::load_pdf(test::build_pdf(one_page("", "<< >>")));
    ASSERT_TRUE(doc);
    ResourceScope resources;
    // A fresh interpreter for each case, because enter_form_state changes the interpreter's state.
    auto page_state = [&] {
        auto interp = std::make_unique<ContentInterpreter>(*doc, ExtractLimits{}, resources, 0);
        GraphicsState& gs = interp->state;
        gs.render_mode = 3;
        gs.char_spacing = 4;
        gs.horizontal_scaling = 50;
        gs.fill_alpha = 0;
        gs.ctm = {2, 0, 0, 2, 0, 0};
        gs.clip = ClipState::Rect;
        gs.clip_box = {0, 0, 150, 150};
        interp->text_matrix = {1, 0, 0, 1, 9, 9};
        interp->in_text_object = true;
        return interp;
    };
    // A bare form dictionary with a BBox of 0..100 and /Matrix [1 0 0 1 50 0]. It is loaded as
    // object 1 of its own small document.
    const std::string with_bbox = test::build_pdf({pdf_stream("/BBox [0 0 100 100] /Matrix [1 0 0 1 50 0]", "")});
    auto form_doc = test::load_pdf(with_bbox);
    ASSERT_TRUE(form_doc);
    const pdf::Object dictionary = form_doc->object({1, 0}).stream_dict();

    // With no matrix given, the ctm becomes /Matrix times the ctm: a shift of 50 then 2×, so [2 0
    // 0 2 100 0]. The BBox then maps to 100..300 by 0..200, and meeting the clip gives [100 0 150
    // 150]. A given matrix replaces both ctm and /Matrix, so the BBox under a shift of (200, 300)
    // is [200 300 300 400]. Under a shift of 500 it misses the clip entirely, so the clip is
    // empty.
    const struct {
        const char* name;
        std::optional<Matrix> matrix;
        bool from_initial_state;
        std::string expected;  // ctm; clip; render mode, Tc, Tz, alpha
    } cases[] = {
        {"a form inherits the state and meets the clip", std::nullopt, false,
         "[2 0 0 2 100 0] rect [100 0 150 150] 3 4 50 0"},
        {"an appearance starts from the initial state", Matrix{1, 0, 0, 1, 200, 300}, true,
         "[1 0 0 1 200 300] rect [200 300 300 400] 0 0 100 1"},
        {"a given matrix replaces the ctm", Matrix{1, 0, 0, 1, 500, 0}, false,
         "[1 0 0 1 500 0] empty 3 4 50 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto interp = page_state();
        // Only the matrix and the from-initial-state flag change between cases; the other fields
        // are the same each time.
        FormPaint form{std::nullopt, "", dictionary, "Fm", GlyphSourceKind::FormXObject, c.matrix,
                       c.from_initial_state};
        enter_form_state(*interp, form);
        const GraphicsState& gs = interp->state;
        // Anything other than a rectangular or empty clip prints as "other", which none of the
        // cases expect.
        std::string clip = gs.clip == ClipState::Rect    ? "rect " + test::box_text(gs.clip_box)
                           : gs.clip == ClipState::Empty ? "empty"
                                                         : "other";
        std::string ctm;
        for (float v : gs.ctm) ctm += (ctm.empty() ? "" : " ") + test::float_text(v);
        EXPECT_EQ("[" + ctm + "] " + clip + " " + std::to_string(gs.render_mode) + " " +
                      test::float_text(gs.char_spacing) + " " +
                      test::float_text(gs.horizontal_scaling) + " " + test::float_text(gs.fill_alpha),
                  c.expected);
        // In every case, entering a form closes the text object and resets the text matrix.
        EXPECT_EQ(interp->text_matrix, kIdentityMatrix);
        EXPECT_FALSE(interp->in_text_object);
    }
}

}  // namespace
}  // namespace zvk
