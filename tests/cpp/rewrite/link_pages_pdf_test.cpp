// Links on a hand-written page through the whole save path against the
// stand-in service: a heading and a paragraph with a citation that occurs
// twice and a URL. Every link survives on the text it marks, read back from
// the written file by extracting it again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/pdf_files.h"
#include "base/utf8.h"
#include "pdf/document.h"
#include "rewrite/driver/rewrite_document.h"
#include "support/pdf_builder.h"
#include "support/temp_dir.h"
#include "translate/stand_in_translator.h"
#include "translate/translation_run.h"

namespace zvk::rewrite {
namespace {

using Box = std::array<float, 4>;

std::string line(const char* font, float size, float y, const std::string& text) {
    return "BT /" + std::string(font) + " " + std::to_string(size) + " Tf 72 " + std::to_string(y) + " Td (" + text +
           ") Tj ET\n";
}

const std::string kContent =
    line("F2", 14, 720, "2 Related Work") +
    line("F1", 10, 690, "Earlier studies of reading behaviour were reported by several groups, and the") +
    line("F1", 10, 678, "survey of this field [3] gives a broad account of the methods that were used.") +
    line("F1", 10, 666, "All of the data of our study can be found at https://example.org/data today,") +
    line("F1", 10, 654, "and the same survey [3] also lists the tools that we have used in our work.");

// The page with a Link annotation (a URI action naming it) over each box.
std::string page_pdf(const std::vector<std::pair<std::string, Box>>& links) {
    std::string refs;
    for (std::size_t k = 0; k < links.size(); ++k) refs += std::to_string(7 + k) + " 0 R ";
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> "
        "/Contents 4 0 R" +
            (links.empty() ? std::string() : " /Annots [" + refs + "]") + " >>",
        test::pdf_stream("", kContent),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>",
    };
    for (const auto& [name, b] : links) {
        objects.push_back("<< /Type /Annot /Subtype /Link /Rect [" + std::to_string(b[0]) + " " + std::to_string(b[1]) +
                          " " + std::to_string(b[2]) + " " + std::to_string(b[3]) +
                          "] /Border [0 0 1] /C [1 0 0] /A << /S /URI /URI (" + name + ") >> >>");
    }
    return test::build_pdf(objects);
}

std::unique_ptr<pdf::Document> open(const std::string& bytes) {
    auto doc = pdf::Document::from_bytes(bytes, pdf::LoadSettings{});
    EXPECT_TRUE(doc) << doc.error().display();
    return doc ? std::make_unique<pdf::Document>(std::move(*doc)) : nullptr;
}

// The box of the glyphs (one byte of text each) of the `nth` occurrence of
// `text` on baseline y.
Box box_of(const ExtractedDocument& d, float y, const std::string& text, std::size_t nth = 0) {
    std::vector<const Glyph*> on_line;
    for (const Glyph& g : d.glyphs) {
        if (std::fabs(g.matrix[5] - y) < 0.5f) on_line.push_back(&g);
    }
    std::string joined;
    for (const Glyph* g : on_line) joined += g->unicode;
    std::size_t at = joined.find(text);
    for (std::size_t k = 0; k < nth; ++k) at = joined.find(text, at + 1);
    EXPECT_NE(at, std::string::npos) << text;
    if (at == std::string::npos) return {};
    Box b{1e9f, 1e9f, -1e9f, -1e9f};
    for (std::size_t i = at; i < at + text.size(); ++i) {
        b[0] = std::min(b[0], on_line[i]->bbox[0]);
        b[1] = std::min(b[1], on_line[i]->bbox[1]);
        b[2] = std::max(b[2], on_line[i]->bbox[2]);
        b[3] = std::max(b[3], on_line[i]->bbox[3]);
    }
    return b;
}

// The text of the glyphs whose centre lies in the box, in reading order.
std::string text_in(const ExtractedDocument& d, const std::vector<float>& r) {
    std::string out;
    for (const Glyph& g : d.glyphs) {
        const float x = (g.bbox[0] + g.bbox[2]) * 0.5f;
        const float y = (g.bbox[1] + g.bbox[3]) * 0.5f;
        if (x > r[0] && x < r[2] && y > r[1] && y < r[3] && g.unicode != " ") out += g.unicode;
    }
    return out;
}

bool has_ideograph(const std::string& text) {
    for (const Utf8Step step : Utf8Range(text)) {
        if (step.scalar >= 0x4E00 && step.scalar <= 0x9FFF) return true;
    }
    return false;
}

bool has_ascii_letter(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

TEST(LinksAfterSave, EachLinkLiesOnTheTextItMarks) {
    // Where the words stand in the source, read by extraction.
    auto plain = open(page_pdf({}));
    ASSERT_TRUE(plain);
    auto source = extract_document(*plain, ExtractLimits{});
    ASSERT_TRUE(source);
    const std::vector<std::pair<std::string, Box>> links = {
        {"heading", box_of(*source, 720, "2 Related Work")},
        {"citation", box_of(*source, 654, "[3]")},
        {"url", box_of(*source, 666, "https://example.org/data")},
    };

    auto doc = open(page_pdf(links));
    ASSERT_TRUE(doc);
    auto extraction = extract_document(*doc, ExtractLimits{});
    ASSERT_TRUE(extraction);
    test::StandInTranslator stand_in;
    stand_in.server().command({{"answer_scale", 2}});
    TranslateOptions options;
    options.model = "m";
    const auto outcome = translate_document(*extraction, options, stand_in.translator(), 1);
    ASSERT_TRUE(outcome) << outcome.error().display();
    RewriteOptions rewrite;
    rewrite.output_mode = OutputMode::replace();
    const Result<void> result = rewrite_document(*doc, *extraction, *outcome, rewrite);
    ASSERT_TRUE(result) << result.error().display();
    if (std::ranges::any_of(extraction->diagnostics,
                            [](const Diagnostic& d) { return d.message == kNoCjkFontMessage; })) {
        GTEST_SKIP() << "no CJK font";
    }
    test::TempDir dir;
    const std::string output = dir.file("out.pdf");
    ASSERT_TRUE(save_pdf_document(*doc, output));

    auto written = load_pdf_document(output, LoadOptions{});
    ASSERT_TRUE(written) << written.error().display();
    auto read_back = extract_document(*written, ExtractLimits{});
    ASSERT_TRUE(read_back);
    // The text under every link, by the link it came from (a link whose text
    // wraps has one annotation per line).
    std::map<std::string, std::string> marked;
    std::map<std::string, std::vector<std::vector<float>>> rects;
    const pdf::Object page = written->object(written->page_ids().at(0));
    for (const pdf::Object& item : page.get("Annots").follow().array_items()) {
        const pdf::Object link = item.follow();
        const std::string name = link.get("A").get("URI").string_bytes();
        std::vector<float> r;
        for (const pdf::Object& n : link.get("Rect").follow().array_items()) r.push_back(n.follow().as_f32());
        ASSERT_EQ(r.size(), 4u) << name;
        marked[name] += text_in(*read_back, r);
        rects[name].push_back(r);
        // The border style stays as it was.
        EXPECT_EQ(link.get("Border").array_size(), 3u) << name;
    }
    ASSERT_EQ(marked.size(), 3u);
    EXPECT_EQ(marked["citation"], "[3]");
    EXPECT_EQ(marked["url"], "https://example.org/data");
    // The heading is drawn in Chinese now: its link covers that, and only
    // one line of it.
    EXPECT_TRUE(has_ideograph(marked["heading"])) << marked["heading"];
    EXPECT_FALSE(has_ascii_letter(marked["heading"])) << marked["heading"];
    for (const auto& r : rects["heading"]) EXPECT_LT(r[3] - r[1], 20.0f);
}

}  // namespace
}  // namespace zvk::rewrite
