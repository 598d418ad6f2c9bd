// Paragraphs with formulas in them, on hand-written pages, segmented and run
// through the whole save path against the stand-in service: an inline formula taller
// than its line (a fraction, a sum with limits) is a placeholder inside the
// one segment of its paragraph, never a cut; a formula on a line of its own
// in mid-sentence may end a segment, but then each piece around it is set in
// its own place, none left in English.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/pdf_files.h"
#include "geometry/segment_restructure.h"
#include "pdf/document.h"
#include "rewrite/output/output_fonts.h"
#include "rewrite/driver/rewrite_document.h"
#include "segment/segmentation.h"
#include "support/pdf_builder.h"
#include "translate/stand_in_translator.h"
#include "translate/translation_run.h"

namespace zvk::rewrite {
namespace {

// Helvetica 10 for the prose (F1); CMMI7 (F2), CMR7 (F4) and CMEX10 (F3, its
// code 80 the text-size summation sign) for the formulas, as TeX sets them.
std::string page_pdf(const std::string& content) {
    return test::build_pdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R /F2 6 0 R "
        "/F3 7 0 R /F4 8 0 R >> >> /Contents 4 0 R >>",
        test::pdf_stream("", content),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /CMMI7 /FirstChar 97 /LastChar 122 /Widths [609 556 547 "
        "611 561 578 562 660 403 468 606 377 1000 689 558 584 533 538 564 428 665 577 840 662 569 541] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /CMEX10 /FirstChar 80 /LastChar 80 /Widths [1056] "
        "/Encoding << /Differences [80 /summation] >> >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /CMR7 /FirstChar 48 /LastChar 61 /Widths [569 569 569 569 "
        "569 569 569 569 569 569 323 323 877 877] >>",
    });
}

std::string line(float x, float y, const std::string& text) {
    return "BT /F1 10 Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (" + text + ") Tj ET\n";
}

std::string shown(const char* font, float size, float x, float y, const std::string& text) {
    return "BT /" + std::string(font) + " " + std::to_string(size) + " Tf " + std::to_string(x) + " " +
           std::to_string(y) + " Td (" + text + ") Tj ET\n";
}

// A paragraph of three lines whose middle line holds a fraction "ab over c"
// in CMMI7 standing 4 above and 4 below its baseline; TeX sets that line
// 14 below the first instead of 12.
const std::string kFraction =
    line(72, 700, "The ratio of the two quantities that we measured in each trial is written as") +
    line(72, 686, "the fraction") + shown("F2", 7, 131, 690, "ab") + shown("F2", 7, 133, 682, "c") +
    line(146, 686, "which we then compare with the value that was found in") +
    line(72, 672, "the earlier study of the same system and of all of its parts.");

// A sum with limits set in the line: the summation sign of CMEX10 hangs from
// 7 above the baseline, "n" over it and "i=1" under it in 7-point type, and
// the summed "x" with its index; the lines around stand 19 away.
const std::string kSum =
    line(72, 703, "Over all the items in the sample that we took in the field the total weight") +
    line(72, 684, "is the sum") + shown("F3", 10, 125, 691, "P") + shown("F2", 7, 130, 695, "n") +
    shown("F2", 7, 126, 676, "i") + shown("F4", 7, 129, 676, "=1") + shown("F2", 10, 138, 684, "x") +
    shown("F2", 7, 143, 682, "i") + line(150, 684, "which the scale reports after each of the rounds") +
    line(72, 665, "of the weighing that we carry out here, one item after the other.");

// A formula on a line of its own in mid-sentence, "f = ab/c + ab/c + y",
// centred under the line that leads into it, with TeX's short skips above
// and below it, and the sentence going on under it.
const std::string kDisplay =
    line(72, 700, "For the two quantities measured in each trial we let the ratio be") +
    shown("F2", 10, 215, 684, "f") + line(224, 684, "=") + shown("F2", 7, 236, 689, "ab") +
    shown("F2", 7, 238, 679, "c") + line(252, 684, "+") + shown("F2", 7, 263, 689, "ab") +
    shown("F2", 7, 265, 679, "c") + line(279, 684, "+") + shown("F2", 10, 290, 684, "y") +
    line(72, 666, "for every case that we study in the rest of this paper, and we") +
    line(72, 654, "report it with the error of the measurement in each table.");

struct Page {
    std::unique_ptr<pdf::Document> doc;
    ExtractedDocument extraction;
};

Page open(const std::string& content) {
    Page page;
    auto doc = pdf::Document::from_bytes(page_pdf(content), pdf::LoadSettings{});
    EXPECT_TRUE(doc) << doc.error().display();
    if (!doc) return page;
    page.doc = std::make_unique<pdf::Document>(std::move(*doc));
    auto extraction = extract_document(*page.doc, ExtractLimits{});
    EXPECT_TRUE(extraction) << extraction.error().display();
    if (extraction) page.extraction = std::move(*extraction);
    return page;
}

// The ids of the Helvetica glyphs with text on baseline y.
std::vector<std::uint32_t> prose_on(const ExtractedDocument& d, float y) {
    std::vector<std::uint32_t> ids;
    for (const Glyph& g : d.glyphs) {
        if (g.font_name == "Helvetica" && g.unicode != " " && !g.unicode.empty() &&
            std::fabs(g.matrix[5] - y) < 0.01f) {
            ids.push_back(g.id);
        }
    }
    return ids;
}

std::vector<std::uint32_t> in_font(const ExtractedDocument& d, std::string_view font) {
    std::vector<std::uint32_t> ids;
    for (const Glyph& g : d.glyphs) {
        if (g.font_name == font) ids.push_back(g.id);
    }
    return ids;
}

std::string dump(const std::vector<Segment>& segments) {
    std::string out;
    for (const Segment& s : segments) out += std::to_string(s.id) + ": " + s.source + "\n";
    return out;
}

bool holds_all(const Segment& s, const std::vector<std::uint32_t>& ids) {
    return std::all_of(ids.begin(), ids.end(), [&](std::uint32_t id) {
        return std::find(s.glyph_ids.begin(), s.glyph_ids.end(), id) != s.glyph_ids.end();
    });
}

// The state of each glyph after the whole save path with the stand-in's
// Chinese filler; none when no CJK font is installed.
std::optional<ExtractedDocument> saved(Page& page) {
    test::StandInTranslator stand_in;
    stand_in.server().command({{"answer_scale", 2}});
    TranslateOptions options;
    options.model = "m";
    const auto outcome = translate_document(page.extraction, options, stand_in.translator(), 1);
    EXPECT_TRUE(outcome) << outcome.error().display();
    if (!outcome) return std::nullopt;
    RewriteOptions rewrite;
    rewrite.output_mode = OutputMode::replace();
    ExtractedDocument rewritten = page.extraction;
    const Result<void> result = rewrite_document(*page.doc, rewritten, *outcome, rewrite);
    EXPECT_TRUE(result) << result.error().display();
    for (const Diagnostic& d : rewritten.diagnostics) {
        if (d.message == kNoCjkFontMessage) return std::nullopt;
    }
    return rewritten;
}

// The glyphs among `ids` that kept their English drawing, with the reason.
std::string kept(const ExtractedDocument& d, const std::vector<std::uint32_t>& ids) {
    std::string out;
    for (std::uint32_t id : ids) {
        const Glyph& g = d.glyphs[id];
        if (g.disposition.state != DispositionState::Rewritten) {
            out += g.unicode + "(" + std::string(disposition_state_word(g.disposition.state)) + " " +
                   g.disposition.payload + ") ";
        }
    }
    return out;
}

TEST(FormulaParagraphs, InlineFormulaIsAPlaceholderInItsParagraph) {
    struct Case {
        const char* name;
        std::string content;
        std::vector<float> lines;     // the paragraph's baselines
        std::vector<std::string> formula_fonts;
    } cases[] = {
        {"a fraction taller than the line", kFraction, {700, 686, 672}, {"CMMI7"}},
        {"a sum with limits", kSum, {703, 684, 665}, {"CMEX10", "CMMI7", "CMR7"}},
    };
    for (const Case& c : cases) {
        Page page = open(c.content);
        ASSERT_TRUE(page.doc) << c.name;
        const ExtractedDocument& d = page.extraction;
        const std::vector<Segment> segments = geometry::restructure_segments_for_translation(
            segment_glyphs(d.glyphs, true, true, d.regions, d.pages).segments, d.glyphs);
        ASSERT_EQ(segments.size(), 1u) << c.name << "\n" << dump(segments);
        const Segment& s = segments.front();
        EXPECT_NE(s.source.find("\u27e60\u27e7"), std::string::npos) << c.name << ": " << s.source;
        for (float y : c.lines) EXPECT_TRUE(holds_all(s, prose_on(d, y))) << c.name << " line " << y;
        for (const std::string& font : c.formula_fonts) {
            EXPECT_TRUE(holds_all(s, in_font(d, font))) << c.name << " " << font;
        }
    }
}

// The paragraph with the fraction is placed whole: no word of it keeps its
// English, and the fraction moves into its slot with the translation.
TEST(FormulaParagraphs, ParagraphWithAFractionIsPlacedWhole) {
    Page page = open(kFraction);
    ASSERT_TRUE(page.doc);
    const ExtractedDocument& d = page.extraction;
    const std::optional<ExtractedDocument> out = saved(page);
    if (!out) GTEST_SKIP() << "no CJK font on this machine";
    for (float y : {700.0f, 686.0f, 672.0f}) EXPECT_EQ(kept(*out, prose_on(d, y)), "") << "line " << y;
    EXPECT_EQ(kept(*out, in_font(d, "CMMI7")), "");
}

TEST(FormulaParagraphs, PiecesAroundADisplayFormulaAreEachPlaced) {
    Page page = open(kDisplay);
    ASSERT_TRUE(page.doc);
    const ExtractedDocument& d = page.extraction;
    const std::vector<Segment> segments = geometry::restructure_segments_for_translation(
        segment_glyphs(d.glyphs, true, true, d.regions, d.pages).segments, d.glyphs);
    // The sentence before the formula and the sentence after it are pieces
    // of their own, neither of them holding the formula: gathered with the
    // sentence under it, the formula would be carried into the translated
    // paragraph as if it stood inline.
    const std::vector<std::uint32_t> before = prose_on(d, 700);
    const std::vector<std::uint32_t> after = prose_on(d, 666);
    const auto piece_of = [&](const std::vector<std::uint32_t>& ids) -> const Segment* {
        for (const Segment& s : segments) {
            if (holds_all(s, ids)) return &s;
        }
        return nullptr;
    };
    const Segment* first = piece_of(before);
    const Segment* second = piece_of(after);
    ASSERT_NE(first, nullptr) << dump(segments);
    ASSERT_NE(second, nullptr) << dump(segments);
    EXPECT_NE(first, second) << dump(segments);
    EXPECT_FALSE(holds_all(*first, in_font(d, "CMMI7"))) << first->source;
    EXPECT_FALSE(holds_all(*second, in_font(d, "CMMI7"))) << second->source;

    // Each piece is set in its own place: none keeps its English.
    const std::optional<ExtractedDocument> out = saved(page);
    if (!out) GTEST_SKIP() << "no CJK font on this machine";
    EXPECT_EQ(kept(*out, before), "");
    EXPECT_EQ(kept(*out, after), "");
    EXPECT_EQ(kept(*out, prose_on(d, 654)), "");
}

}  // namespace
}  // namespace zvk::rewrite
