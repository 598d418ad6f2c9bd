// The coverage warning of `save` against what the written file really shows,
// over the corpus papers: every letter the warning counts as English left in
// a body paragraph is still drawn where its source drew it, no letter that
// the rewrite calls replaced is, and a paper whose body pdftotext still reads
// as English by more than 3 % beyond what is kept on purpose gets the warning.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/coverage.h"
#include "api/options.h"
#include "api/pdf_files.h"
#include "geometry/code_runs.h"
#include "geometry/glyph_classes.h"
#include "rewrite/driver/rewrite_document.h"
#include "segment/corpus_paper.h"
#include "support/llm_server.h"
#include "support/pdftotext.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "translate/translation_run.h"
#include "translator/select.h"

namespace zvk {
namespace {

namespace fs = std::filesystem;

bool has_ascii_letter(const std::string& text) {
    for (const char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    }
    return false;
}

// Where and how a glyph is drawn: its page, its text, its font and its
// origin to a tenth of a point. A kept glyph is drawn by its own source
// bytes, so it reads back the same; a glyph drawn anew is in another font.
using Place = std::tuple<std::uint32_t, std::string, std::string, long, long>;

Place place_of(const Glyph& g) {
    return {g.page_index, g.unicode, g.font_name, std::lround(g.matrix[4] * 10.0f),
            std::lround(g.matrix[5] * 10.0f)};
}

// The body of a paper as pdftotext reads it: the letters of its words of
// three or more Latin letters on the pages before the last page that heads
// a reference list (every page when none does).
struct BodyLetters {
    std::size_t pages = 0;      // body pages
    std::size_t source = 0;     // letters in the source's body
    std::size_t output = 0;     // letters of the output's body still Latin
};

BodyLetters body_letters(const std::string& source, const std::string& output) {
    auto pages = [](const std::string& pdf, bool layout) {
        std::vector<std::string> options;
        if (layout) options.push_back("-layout");
        const std::string text = test::pdftotext_output(options, pdf).value_or("");
        std::vector<std::string> out;
        std::size_t start = 0;
        for (std::size_t ff = text.find('\f'); ff != std::string::npos; ff = text.find('\f', start)) {
            out.push_back(text.substr(start, ff - start));
            start = ff + 1;
        }
        if (start < text.size()) out.push_back(text.substr(start));
        return out;
    };
    static const std::regex heading(R"((^|\n)\s*(\d+\.?\s*)?(References|REFERENCES|Bibliography|BIBLIOGRAPHY)\s*(\n|$))");
    const std::vector<std::string> plain = pages(source, false);
    BodyLetters body;
    body.pages = plain.size();
    for (std::size_t i = plain.size(); i-- > 1;) {
        if (std::regex_search(plain[i], heading)) {
            body.pages = i;
            break;
        }
    }
    static const std::regex word("[A-Za-z]{3,}");
    auto letters = [&](const std::vector<std::string>& text) {
        std::size_t n = 0;
        for (std::size_t i = 0; i < body.pages && i < text.size(); ++i) {
            for (auto it = std::sregex_iterator(text[i].begin(), text[i].end(), word); it != std::sregex_iterator();
                 ++it) {
                n += static_cast<std::size_t>(it->length());
            }
        }
        return n;
    };
    body.source = letters(pages(source, true));
    body.output = letters(pages(output, true));
    return body;
}

// Every corpus paper; under AddressSanitizer two short ones, for the time.
std::vector<std::string> corpus_papers() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(test::kPapers, ec)) {
        if (entry.path().extension() == ".pdf") names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
#if defined(__SANITIZE_ADDRESS__)
    std::erase_if(names, [](const std::string& n) { return n != "gadr.pdf" && n != "1001._0908.0054.pdf"; });
#endif
    if (names.empty()) names.push_back("(no corpus)");
    return names;
}

class CoverageCorpus : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (!fs::is_directory(test::kPapers)) GTEST_SKIP() << "no corpus at " << test::kPapers;
        if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext missing";
        server_ = std::make_unique<test::LlmServer>();
        server_->command({{"answer_scale", 2}});  // answers about as long as a translation
    }

    test::CleanZvkEnv clean_;
    test::ScopedEnv key_{"ZVK_LLM_API_KEY", "sk-test"};
    std::unique_ptr<test::LlmServer> server_;
    test::TempDir dir_;
};

TEST_P(CoverageCorpus, TheWarningCountsTheEnglishTheFileShows) {
    const fs::path paper = test::kPapers / GetParam();
    if (!fs::exists(paper)) GTEST_SKIP() << "no corpus at " << test::kPapers;
    const std::string options = nlohmann::json{{"translator", "llm"}, {"base_url", server_->base_url()},
                                               {"model", "m"},        {"jobs", 8}}
                                    .dump();
    const std::string output = (dir_.path() / paper.filename()).string();
    auto parsed = parse_translate_options(options);
    ASSERT_TRUE(parsed);
    auto document = load_pdf_document(paper.string(), LoadOptions{});
    ASSERT_TRUE(document);
    auto translator = select_translator(parsed->options);
    ASSERT_TRUE(translator);
    auto extraction = extract_document_default_limits(*document);
    ASSERT_TRUE(extraction);
    auto outcome = translate_document(*extraction, parsed->options, *translator, 8);
    ASSERT_TRUE(outcome);
    auto rewritten = rewrite::rewrite_document(*document, *extraction, *outcome,
                                               rewrite::build_rewrite_options(parsed->options));
    ASSERT_TRUE(rewritten);
    ASSERT_TRUE(save_pdf_document(*document, output));

    const auto written = test::extract_paper(output);
    ASSERT_TRUE(written);
    std::map<Place, std::size_t> drawn;
    for (const Glyph& g : written->glyphs) {
        if (g.disposition.state != DispositionState::NonText) ++drawn[place_of(g)];
    }
    const CoverageReport report = count_glyph_dispositions(extraction->glyphs);
    std::vector<bool> counted(extraction->glyphs.size(), false);
    for (const std::uint32_t id : report.unresolved_ids) counted.at(id) = true;

    std::size_t counted_not_drawn = 0;
    std::size_t replaced_but_drawn = 0;
    std::string examples;
    for (const Glyph& g : extraction->glyphs) {
        if (!has_ascii_letter(g.unicode)) continue;
        const auto at = drawn.find(place_of(g));
        const bool still_drawn = at != drawn.end() && at->second > 0;
        if (still_drawn) --at->second;
        const bool english_body = counted[g.id] && g.disposition.state == DispositionState::KeptOriginal;
        if (english_body && !still_drawn) ++counted_not_drawn;
        // A formula's glyphs are redrawn in their own fonts, into their
        // slots in the translation; one can land on the very place of a
        // like glyph of another formula (the H of H0 set where H_V stood).
        // A word of a code face inside prose travels the same way, as a
        // placeholder redrawn in its face. The English this counts is a
        // text font's.
        if (g.disposition.state == DispositionState::Rewritten && still_drawn &&
            !geometry::is_math_font_name(g.font_name) && !geometry::is_code_face_glyph(g)) {
            ++replaced_but_drawn;
            if (examples.size() < 300) examples += g.unicode;
        }
    }
    EXPECT_EQ(counted_not_drawn, 0u) << "counted as English but not drawn";
    EXPECT_EQ(replaced_but_drawn, 0u) << "replaced but still drawn in English: " << examples;

    // English the file still shows in its body beyond what is kept on
    // purpose (references, code, formulas, figure and table text, margins,
    // names, ...) is English left in prose: past 3 % of the body, the
    // warning must say so.
    const BodyLetters body = body_letters(paper.string(), output);
    std::size_t kept_on_purpose = 0;
    for (const Glyph& g : extraction->glyphs) {
        if (g.page_index < body.pages && g.disposition.state == DispositionState::KeptOriginal && !counted[g.id] &&
            has_ascii_letter(g.unicode)) {
            ++kept_on_purpose;
        }
    }
    const double english = body.source == 0 ? 0.0 : static_cast<double>(body.output) / static_cast<double>(body.source);
    const double on_purpose =
        body.source == 0 ? 0.0 : static_cast<double>(kept_on_purpose) / static_cast<double>(body.source);
    std::printf("%s: body English %.3f, kept on purpose %.3f, %llu glyphs left in English body paragraphs\n",
                paper.filename().string().c_str(), english, on_purpose,
                static_cast<unsigned long long>(report.english_body));
    if (english - on_purpose > 0.03) {
        EXPECT_GT(report.english_body, 0u) << "body English " << english << ", kept on purpose " << on_purpose;
    }
}

INSTANTIATE_TEST_SUITE_P(Papers, CoverageCorpus, ::testing::ValuesIn(corpus_papers()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name;
                             for (const char c : info.param) {
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

}  // namespace
}  // namespace zvk
