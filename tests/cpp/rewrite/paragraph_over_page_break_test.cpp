// A paragraph that runs from the foot of page 1 to the head of page 2,
// translated into Chinese and set back into its source lines in a real CJK
// subset, its source blanked and its runs written by the rewrite's own
// stages; the written file is read back by qpdf --check, pdffonts and
// pdftotext (poppler). Skips when reportlab, the tools or a CJK font are
// missing. With ZVK_KEEP_RENDERINGS set to a directory, pdftoppm renders the
// pages there for looking at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "api/pdf_files.h"
#include "base/text.h"
#include "base/utf8.h"
#include "font/subset_check.h"
#include "rewrite/driver/rewrite_document.h"
#include "rewrite/placement/line_typesetting.h"
#include "segment/segmentation.h"
#include "support/pdftotext.h"
#include "support/temp_dir.h"
#include "translate/outcome.h"

namespace zvk::rewrite {
namespace {

using font::test::run_command;

// The paragraph's lines: four at the foot of page 1, three at the head of
// page 2, Helvetica 10 on a 12 pitch. A heading above it and a line below it
// are no part of it and must stay as they are.
const std::vector<std::string> kPage1Lines = {
    "When a paragraph starts at the foot of one page",
    "and ends at the head of the next, its translation",
    "must be set back into the lines of the source, each",
    "line on a baseline of its own page, in one size.",
};
const std::vector<std::string> kPage2Lines = {
    "We merge the lines of each page into one slot and",
    "shrink the size until the whole text flows through",
    "the slots in page order, then blank the source.",
};
const std::vector<float> kPage1Baselines = {120, 108, 96, 84};
const std::vector<float> kPage2Baselines = {740, 728, 716};
const std::string kHeading = "Setting a paragraph";
const std::string kAfter = "This line stays English.";

const std::string kChinese =
    "当一个段落从第一页的底部开始并在第二页的顶部结束时，译文必须按照原文的行结构重新排列。"
    "每一页上的行都落在原文的基线上，整个段落使用同一个字号。我们先把每一页上的原文行合并为一个行槽，"
    "再从起始字号逐步缩小，直到整段译文能够按页面顺序流过所有行槽。原文的字形从内容流中移除，"
    "读者在两页上都能顺序读到完整的译文。";

std::string python_list(const std::vector<std::string>& lines) {
    std::string out = "[";
    for (const std::string& line : lines) out += "'" + line + "',";
    return out + "]";
}

std::string python_list(const std::vector<float>& values) {
    std::string out = "[";
    for (const float v : values) out += std::to_string(v) + ",";
    return out + "]";
}

bool make_source(const std::string& path) {
    const std::string script =
        "from reportlab.pdfgen import canvas\n"
        "c = canvas.Canvas('" + path + "', pagesize=(612, 792))\n"
        "c.setFont('Helvetica-Bold', 14)\n"
        "c.drawString(72, 700, '" + kHeading + "')\n"
        "c.setFont('Helvetica', 10)\n"
        "for y, line in zip(" + python_list(kPage1Baselines) + ", " + python_list(kPage1Lines) + "):\n"
        "    c.drawString(72, y, line)\n"
        "c.showPage()\n"
        "c.setFont('Helvetica', 10)\n"
        "for y, line in zip(" + python_list(kPage2Baselines) + ", " + python_list(kPage2Lines) + "):\n"
        "    c.drawString(72, y, line)\n"
        "c.drawString(72, 600, '" + kAfter + "')\n"
        "c.showPage()\n"
        "c.save()\n";
    zvk::test::TempDir dir;
    const std::string script_path = dir.write("make.py", script);
    return run_command(std::string(ZVK_PYTHON3) + " '" + script_path + "'").status == 0;
}

bool have_tools() {
    for (const char* tool : {"qpdf", "pdffonts", "pdftotext"}) {
        if (run_command(std::string("command -v ") + tool).status != 0) return false;
    }
    return run_command(std::string(ZVK_PYTHON3) + " -c 'import reportlab'").status == 0;
}

std::string nonblank(std::string_view text) {
    std::string out;
    for (const Utf8Step step : Utf8Range(text)) {
        if (!is_unicode_white_space(step.scalar)) append_utf8(out, step.scalar);
    }
    return out;
}

// The non-ASCII characters of a text, white space dropped: the Chinese that
// pdftotext found.
std::string cjk_only(std::string_view text) {
    std::string out;
    for (const Utf8Step step : Utf8Range(text)) {
        if (step.scalar >= 0x80 && !is_unicode_white_space(step.scalar)) append_utf8(out, step.scalar);
    }
    return out;
}

std::string page_text(const std::string& pdf, int page) {
    const std::string n = std::to_string(page);
    return zvk::test::pdftotext_output({"-q", "-enc", "UTF-8", "-f", n, "-l", n}, pdf).value_or("<pdftotext failed>");
}

// The bottom edge (in PDF y, up from the page's foot) of every non-ASCII word
// pdftotext -bbox finds on each page.
std::vector<std::vector<float>> cjk_word_bottoms(const std::string& pdf) {
    std::vector<std::vector<float>> pages;
    const std::string html = zvk::test::pdftotext_output({"-q", "-enc", "UTF-8", "-bbox"}, pdf).value_or("");
    static const std::regex token(
        R"re(<page width="[-0-9.]+" height="([-0-9.]+)">|<word xMin="[-0-9.]+" yMin="[-0-9.]+" xMax="[-0-9.]+" yMax="([-0-9.]+)">([^<]*)</word>)re");
    float height = 792;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), token); it != std::sregex_iterator(); ++it) {
        const auto& m = *it;
        if (m[1].matched) {
            height = std::stof(m[1].str());
            pages.emplace_back();
        } else if (!pages.empty() && !cjk_only(m[3].str()).empty()) {
            pages.back().push_back(height - std::stof(m[2].str()));
        }
    }
    return pages;
}

TEST(ParagraphOverPageBreak, IsSetInItsSourceLinesOnBothPages) {
    if (!have_tools()) GTEST_SKIP() << "reportlab, qpdf, pdffonts or pdftotext missing";
    zvk::test::TempDir dir;
    const std::string source_path = dir.file("source.pdf");
    ASSERT_TRUE(make_source(source_path));

    auto document = load_pdf_document(source_path, LoadOptions{});
    ASSERT_TRUE(document) << document.error().display();
    auto extracted = extract_document_default_limits(*document);
    ASSERT_TRUE(extracted) << extracted.error().display();
    ExtractedDocument& extraction = *extracted;

    // The paragraph's glyphs, in reading order: those of the source lines
    // (the heading and the line after it are left out).
    Segment unit;
    const auto on_paragraph_line = [](const Glyph& g) {
        const std::vector<float>& lines = g.page_index == 0 ? kPage1Baselines : kPage2Baselines;
        for (const float b : lines) {
            if (std::abs(g.matrix[5] - b) < 0.5f) return true;
        }
        return false;
    };
    for (const Glyph& g : extraction.glyphs) {
        if (on_paragraph_line(g)) {
            unit.glyph_ids.push_back(g.id);
            unit.source += g.unicode;
        }
    }
    ASSERT_GT(unit.glyph_ids.size(), 300u);
    const Result<TranslationOutcome> outcome = assemble_translation_outcome(
        extraction.glyphs, std::span<const Segment>(&unit, 1), {}, AnswerList{kChinese}, 1, 0);
    ASSERT_TRUE(outcome) << outcome.error().display();

    // The rewrite's stages in the driver's order, with this paragraph's
    // placement between them.
    const RewriteOptions options;
    Result<RewriteState> begun = begin_rewrite(extraction, *outcome, options);
    ASSERT_TRUE(begun) << begun.error().display();
    RewriteState& state = *begun;
    ASSERT_EQ(state.accepted_translations.size(), 1u);
    load_rewrite_fonts(*document, extraction, *outcome, options, state);
    if (state.font_entries.empty()) GTEST_SKIP() << "no CJK font found";
    ASSERT_EQ(state.font_groups.size(), 1u);
    const FontGroup& group = state.font_groups.front();
    const FontEntry& entry = state.font_entries[group.font_index];
    ASSERT_EQ(group.translations.size(), 1u);
    const AcceptedTranslation& accepted = group.translations.front();

    std::vector<const Glyph*> glyphs;
    for (const std::uint32_t id : outcome->translations[accepted.record_index].glyph_ids) {
        glyphs.push_back(&extraction.glyphs[*state.glyph_index.position(id)]);
    }
    const auto runs = typeset_segment_lines(glyphs, accepted.final_text, entry.font, group.skew, extraction.pages,
                                            entry.resource_name, state.size_ladder, {});
    ASSERT_TRUE(runs) << "the paragraph was not set";

    // Each run stands on a source baseline of its page, in the font's glyphs,
    // page 1 first; together they carry the whole translation.
    std::string set;
    std::uint32_t last_page = 0;
    for (const TextRun& run : *runs) {
        EXPECT_GE(run.page_index, last_page);
        last_page = run.page_index;
        const std::vector<float>& baselines = run.page_index == 0 ? kPage1Baselines : kPage2Baselines;
        EXPECT_NE(std::find(baselines.begin(), baselines.end(), run.baseline), baselines.end())
            << run.page_index << " " << run.baseline;
        EXPECT_EQ(run.output_glyph_ids.size(), run.advances.size()) << run.text;
        set += run.text;
    }
    EXPECT_EQ(nonblank(set), nonblank(kChinese));
    EXPECT_EQ(runs->front().page_index, 0u);
    EXPECT_EQ(runs->back().page_index, 1u);

    state.page_runs.insert(state.page_runs.end(), runs->begin(), runs->end());
    for (const Glyph* g : glyphs) state.replaced_glyph_ids.insert(g->id);
    const Result<void> finished = finish_rewrite(*document, extraction, *outcome, options, state);
    ASSERT_TRUE(finished) << finished.error().display();
    for (const Glyph* g : glyphs) {
        EXPECT_EQ(extraction.glyphs[g->id].disposition.state, DispositionState::Rewritten) << g->id;
    }

    const std::string output = dir.file("out.pdf");
    ASSERT_TRUE(save_pdf_document(*document, output));
    if (const char* keep = std::getenv("ZVK_KEEP_RENDERINGS")) {
        run_command("pdftoppm -r 60 -png '" + output + "' '" + std::string(keep) + "/paragraph-over-page-break'");
        run_command("pdftoppm -r 60 -png '" + source_path + "' '" + std::string(keep) + "/paragraph-source'");
    }

    const auto check = run_command("qpdf --check '" + output + "'");
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;

    // One embedded CJK font, with a ToUnicode map.
    const std::string fonts = run_command("pdffonts '" + output + "'").output;
    std::istringstream listing(fonts);
    std::vector<std::string> cjk_fonts;
    for (std::string line; std::getline(listing, line);) {
        if (line.rfind("ZVKCJK", 0) == 0) cjk_fonts.push_back(line);
    }
    ASSERT_EQ(cjk_fonts.size(), 1u) << fonts;
    std::istringstream fields(cjk_fonts.front().substr(cjk_fonts.front().find("Identity-H") + 10));
    std::string emb, sub, uni;
    fields >> emb >> sub >> uni;
    EXPECT_EQ(emb, "yes") << fonts;
    EXPECT_EQ(uni, "yes") << fonts;

    // The Chinese on both pages, in order, and nothing of the English
    // paragraph; the heading and the line after it stay.
    const std::string page1 = page_text(output, 1);
    const std::string page2 = page_text(output, 2);
    const std::string chinese1 = cjk_only(page1);
    const std::string chinese2 = cjk_only(page2);
    EXPECT_FALSE(chinese1.empty()) << page1;
    EXPECT_FALSE(chinese2.empty()) << page2;
    EXPECT_EQ(chinese1 + chinese2, cjk_only(kChinese)) << page1 << "\n----\n" << page2;
    for (const std::string& line : kPage1Lines) EXPECT_EQ(page1.find(line.substr(0, 20)), std::string::npos) << page1;
    for (const std::string& line : kPage2Lines) EXPECT_EQ(page2.find(line.substr(0, 20)), std::string::npos) << page2;
    EXPECT_NE(page1.find(kHeading), std::string::npos) << page1;
    EXPECT_NE(page2.find(kAfter), std::string::npos) << page2;

    // An independent look at where the lines stand: every Chinese word's
    // bottom edge lies just below a source baseline of its page (by less
    // than half the size of the type), never near another line.
    const std::vector<std::vector<float>> bottoms = cjk_word_bottoms(output);
    ASSERT_EQ(bottoms.size(), 2u);
    const float size = runs->front().font_size;
    for (std::size_t page = 0; page < 2; ++page) {
        EXPECT_FALSE(bottoms[page].empty()) << page;
        const std::vector<float>& baselines = page == 0 ? kPage1Baselines : kPage2Baselines;
        for (const float bottom : bottoms[page]) {
            const bool near_a_baseline = std::any_of(baselines.begin(), baselines.end(), [&](float b) {
                return bottom <= b + 0.01f && bottom >= b - 0.5f * size;
            });
            EXPECT_TRUE(near_a_baseline) << "page " << page << " word bottom " << bottom;
        }
    }
}

}  // namespace
}  // namespace zvk::rewrite
