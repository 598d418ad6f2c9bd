// Streams drawn by every page of a document whose work budget ends partway:
// the pages read whole are translated, the page the budget cut short and the
// pages past it keep their English (read back by pdftotext page by page),
// whether the pages draw the stream as their content or through a form in a
// form.
#include "base/keep_reasons.h"
#include "rewrite/output/stream_sharing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "api/pdf_files.h"
#include "base/text.h"
#include "base/utf8.h"
#include "content/document_interpreter.h"
#include "font/subset_check.h"
#include "rewrite/driver/rewrite_document.h"
#include "support/pdf_builder.h"
#include "support/pdftotext.h"
#include "support/temp_dir.h"
#include "translate/stand_in_translator.h"
#include "translate/translation_run.h"

namespace zvk::rewrite {
namespace {

using font::test::run_command;
using test::build_pdf;
using test::pdf_stream;

constexpr std::uint32_t kPages = 12;
// Pages read whole before the budget ends; the next is cut short.
constexpr std::uint32_t kWholePages = 5;

const std::vector<std::string> kParagraph = {
    "The committee met twice during the spring and agreed on a common plan",
    "for the maintenance of the roads that connect the northern villages.",
    "Work will begin in the summer once the budget has been approved.",
};

const std::string kFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

std::string paragraph_content() {
    std::string out = "BT /F1 10 Tf 12 TL 72 600 Td";
    for (std::size_t i = 0; i < kParagraph.size(); ++i) out += (i == 0 ? " (" : " T* (") + kParagraph[i] + ") Tj";
    return out + " ET\n";
}

std::string page_tree(std::size_t first_page_object, const std::string& page_entries) {
    std::string kids;
    for (std::size_t i = 0; i < kPages; ++i) kids += std::to_string(first_page_object + i) + " 0 R ";
    return "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) +
           " /MediaBox [0 0 612 792] " + page_entries + " >>";
}

// Every page names one content stream.
std::string shared_content_pdf() {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                        page_tree(5, "/Resources << /Font << /F1 3 0 R >> >>"), kFont,
                                        pdf_stream("", paragraph_content())};
    for (std::uint32_t i = 0; i < kPages; ++i) objects.push_back("<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>");
    return build_pdf(objects);
}

// Every page has a content stream of its own that draws one form, which
// draws a second form holding the paragraph.
std::string nested_form_pdf() {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        page_tree(6, "/Resources << /XObject << /Outer 4 0 R >> >>"),
        kFont,
        pdf_stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /XObject << /Inner 5 0 R >> >>",
                   "q /Inner Do Q\n"),
        pdf_stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >>",
                   paragraph_content()),
    };
    const std::size_t first_content = 6 + kPages;
    for (std::uint32_t i = 0; i < kPages; ++i) {
        objects.push_back("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(first_content + i) + " 0 R >>");
    }
    for (std::uint32_t i = 0; i < kPages; ++i) objects.push_back(pdf_stream("", "q /Outer Do Q\n"));
    return build_pdf(objects);
}

// The page's words as pdftotext reads them, one space between each two.
std::string page_text(const std::string& path, std::uint32_t page) {
    const std::string n = std::to_string(page + 1);
    std::istringstream in(test::pdftotext_output({"-f", n, "-l", n}, path).value_or(""));
    std::string out, word;
    while (in >> word) out += (out.empty() ? "" : " ") + word;
    return out;
}

bool has_ideographs(std::string_view text) {
    for (const Utf8Step step : Utf8Range(text)) {
        if (is_cjk_ideograph(step.scalar)) return true;
    }
    return false;
}

struct Case {
    const char* name;
    std::string (*make)();
};

TEST(SharedStreams, PagesTheBudgetLeftUnreadKeepTheirEnglish) {
    if (run_command("command -v pdftotext").status != 0 || run_command("command -v qpdf").status != 0) {
        GTEST_SKIP() << "pdftotext or qpdf missing";
    }
    const Case cases[] = {
        {"content stream shared by every page", shared_content_pdf},
        {"form in a form drawn on every page", nested_form_pdf},
    };
    std::string english;
    for (const std::string& line : kParagraph) english += (english.empty() ? "" : " ") + line;
    test::StandInTranslator stand_in;
    stand_in.server().command({{"answer_words", 1.6}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = pdf::Document::from_bytes(c.make(), pdf::LoadSettings{});
        ASSERT_TRUE(doc);
        // The budget runs out halfway through the page after kWholePages.
        const ExtractedDocument unbounded = interpret_document(*doc, ExtractLimits{});
        const auto per_page = static_cast<std::uint64_t>(
            std::ranges::count_if(unbounded.glyphs, [](const Glyph& g) { return g.page_index == 0; }));
        ASSERT_GT(per_page, 100u);
        PageBudgetLimits budget = kDocumentBudget;
        budget.glyphs = per_page * kWholePages + per_page / 2;
        ExtractedDocument extraction = interpret_document(*doc, ExtractLimits{}, PageBudgetLimits{}, budget);
        ASSERT_EQ(extraction.pages.size(), kPages);
        for (std::uint32_t p = 0; p < kPages; ++p) EXPECT_EQ(extraction.pages[p].read_whole, p < kWholePages) << p;

        TranslateOptions translate_options;
        translate_options.model = "m";
        const auto outcome = translate_document(extraction, translate_options, stand_in.translator(), 2);
        ASSERT_TRUE(outcome) << outcome.error().display();
        RewriteOptions options;
        options.output_mode = OutputMode::replace();
        ASSERT_TRUE(rewrite_document(*doc, extraction, *outcome, options));
        if (std::ranges::any_of(extraction.diagnostics,
                                [](const Diagnostic& d) { return d.message == kNoCjkFontMessage; })) {
            GTEST_SKIP() << "no CJK font on this machine";
        }
        test::TempDir dir;
        const std::string output = dir.file("out.pdf");
        ASSERT_TRUE(save_pdf_document(*doc, output));
        const auto check = run_command("qpdf --check '" + output + "'");
        EXPECT_EQ(check.status, 0) << check.output;

        for (std::uint32_t p = 0; p < kPages; ++p) {
            const std::string text = page_text(output, p);
            if (p < kWholePages) {
                EXPECT_TRUE(has_ideographs(text)) << p << ": " << text;
                EXPECT_EQ(text.find("committee"), std::string::npos) << p << ": " << text;
            } else {
                // The page cut short is not rewritten either: what it drew
                // from the stream stays, and nothing is drawn over it.
                EXPECT_EQ(text, english) << p;
            }
        }
        // The glyphs the cut page read keep their drawing, and say why.
        for (const Glyph& g : extraction.glyphs) {
            if (g.page_index != kWholePages || trim_white_space(g.unicode).empty()) continue;
            EXPECT_EQ(g.disposition, GlyphDisposition::kept_original(std::string(keep_word(KeepReason::SharedStream))))
                << g.id;
        }
    }
}

}  // namespace
}  // namespace zvk::rewrite
