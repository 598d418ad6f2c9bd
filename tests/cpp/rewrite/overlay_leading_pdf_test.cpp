// Overlay output on hand-written pages, through the whole save path against
// the stand-in service: a paragraph set at ordinary leading has no room for
// readable Chinese between its lines and keeps its English, which the
// coverage warning says in so many words; a loosely set one gets its
// Chinese between the lines.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/coverage.h"
#include "api/pdf_files.h"
#include "pdf/document.h"
#include "rewrite/output/output_fonts.h"
#include "rewrite/driver/rewrite_document.h"
#include "support/pdf_builder.h"
#include "translate/stand_in_translator.h"
#include "translate/translation_run.h"

namespace zvk::rewrite {
namespace {

constexpr const char* kNoRoom = "no room between the lines";

const char* const kLines[] = {
    "The measurements were taken at each of the stations along the river",
    "over a period of three years, and the values that we report here are",
    "the means of the daily readings, corrected for the drift of the gauges",
    "that we found when they were checked against the reference at the end",
    "of each season, as described in the section on the instruments below.",
};

// One page: the paragraph in Helvetica 10 from baseline 700 down, `leading`
// apart.
std::string paragraph_pdf(float leading) {
    std::string content;
    float y = 700;
    for (const char* line : kLines) {
        content += "BT /F1 10 Tf 72 " + std::to_string(y) + " Td (" + line + ") Tj ET\n";
        y -= leading;
    }
    return test::build_pdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents 4 0 R >>",
        test::pdf_stream("", content),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    });
}

struct Saved {
    ExtractedDocument extraction;
    bool no_cjk_font = false;
};

// The page saved in overlay mode, the stand-in (shared by the cases)
// answering about one ideograph per `answer_scale` characters of the English.
std::optional<Saved> save_overlay(test::LlmServer& server, float leading, int answer_scale) {
    auto doc = pdf::Document::from_bytes(paragraph_pdf(leading), pdf::LoadSettings{});
    EXPECT_TRUE(doc) << doc.error().display();
    if (!doc) return std::nullopt;
    auto extraction = extract_document(*doc, ExtractLimits{});
    EXPECT_TRUE(extraction) << extraction.error().display();
    if (!extraction) return std::nullopt;
    test::StandInTranslator stand_in(server);
    stand_in.server().command({{"answer_scale", answer_scale}});
    TranslateOptions options;
    options.model = "m";
    const auto outcome = translate_document(*extraction, options, stand_in.translator(), 1);
    EXPECT_TRUE(outcome) << outcome.error().display();
    if (!outcome) return std::nullopt;
    RewriteOptions rewrite;
    rewrite.output_mode = OutputMode::bilingual(BilingualLayout::Overlay);
    Saved saved{std::move(*extraction)};
    const Result<void> result = rewrite_document(*doc, saved.extraction, *outcome, rewrite);
    EXPECT_TRUE(result) << result.error().display();
    if (!result) return std::nullopt;
    for (const Diagnostic& d : saved.extraction.diagnostics) saved.no_cjk_font |= d.message == kNoCjkFontMessage;
    return saved;
}

TEST(OverlayLeading, ParagraphWithoutReadableRoomBetweenItsLinesKeepsItsEnglishAndSaysWhy) {
    struct Case {
        const char* name;
        float leading;
        int answer_scale;
        bool drawn;
    };
    const Case cases[] = {
        // Half the 12-point pitch is 6 points; Chinese as long as the
        // English needs about 5 there.
        {"1.2 × 10 pt leading, a long translation", 12, 1, false},
        {"11 pt leading: 5.5 points at most", 11, 2, false},
        {"1.2 × 10 pt leading, a translation that fits at 6 points", 12, 2, true},
        {"double leading", 20, 2, true},
    };
    test::LlmServer server;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Saved> saved = save_overlay(server, c.leading, c.answer_scale);
        ASSERT_TRUE(saved);
        if (saved->no_cjk_font) GTEST_SKIP() << "no CJK font on this machine";
        // Every mark of the paragraph; the warning counts those with a letter.
        std::size_t marks = 0;
        std::size_t letters = 0;
        std::size_t kept_no_room = 0;
        std::size_t rewritten = 0;
        for (const Glyph& g : saved->extraction.glyphs) {
            if (g.unicode.empty() || g.unicode == " ") continue;
            ++marks;
            letters += std::isalpha(static_cast<unsigned char>(g.unicode.front())) != 0;
            rewritten += g.disposition.state == DispositionState::Rewritten;
            kept_no_room += g.disposition.state == DispositionState::KeptOriginal && g.disposition.payload == kNoRoom;
        }
        ASSERT_GT(letters, 250u);
        const std::optional<std::string> warning = report_incomplete_coverage(saved->extraction);
        if (c.drawn) {
            EXPECT_EQ(rewritten, marks);
            EXPECT_EQ(kept_no_room, 0u);
            EXPECT_FALSE(warning) << *warning;
        } else {
            EXPECT_EQ(rewritten, 0u);
            EXPECT_EQ(kept_no_room, marks);
            ASSERT_TRUE(warning);
            EXPECT_NE(warning->find("\"no room between the lines\" " + std::to_string(letters)), std::string::npos)
                << *warning;
        }
    }
}

}  // namespace
}  // namespace zvk::rewrite
