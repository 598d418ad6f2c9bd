// libFuzzer target for the rewrite of a document, as `save` runs it but in
// process and without a translation service: the input is loaded as a PDF,
// extracted and planned into translation units; every unit gets a canned
// Chinese answer (its placeholders kept, a few ideographs per word), and the
// rewrite runs in replace mode or, by the input's length, side by side or
// alternating (bytes after the end of a file change nothing else). The
// output is written to a file and read back.
//
// The output font is cut in process from a TrueType CJK font of the system
// (WenQuanYi Zen Hei) by the module's own subsetter, read once: the default
// loader may hand OpenType fonts to a fontTools child, one process per
// input, which would bring the exec rate down to a few per second. Without
// that font a stand-in font with one glyph per character takes its place
// (the font bytes are then not a font; nothing here reads them back).
//
// Promises checked: no crash, no undefined behaviour, no leak, no hang (the
// fuzzer's -timeout); a failing rewrite comes back as an error with a
// message; after a successful one no glyph is left undecided, and the file
// written loads again with the page count the mode gives.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <unistd.h>

#include "api/pdf_files.h"
#include "base/utf8.h"
#include "font/truetype_subset.h"
#include "pdf/document.h"
#include "rewrite/driver/rewrite_document.h"
#include "translate/outcome.h"
#include "translate/planning.h"

#include "fuzz_support.h"

namespace {

constexpr std::uint64_t kFuzzDecompressedBytes = 4u << 20;
constexpr std::uint32_t kFuzzPages = 4;

const std::string& cjk_font_bytes() {
    static const std::string bytes = [] {
        std::ifstream in("/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return bytes;
}

std::optional<zvk::font::SubsetFont> load_font(zvk::FontNameStyle, std::span<const std::uint32_t> code_points) {
    if (!cjk_font_bytes().empty()) return zvk::font::subset_truetype_font(cjk_font_bytes(), code_points);
    return zvk::fuzz::stand_in_font(code_points);
}

// A Chinese answer of about the source's length: its placeholders in their
// places, one or two ideographs for each run of other text.
std::string canned_answer(const std::string& source) {
    static constexpr std::string_view kWords[] = {"这是", "一个", "测试", "中文", "翻译", "句子", "页面"};
    std::string out;
    std::size_t word = 0;
    std::size_t letters = 0;
    auto flush = [&] {
        for (std::size_t k = 0; k < (letters + 5) / 6; ++k) out += kWords[word++ % std::size(kWords)];
        letters = 0;
    };
    const std::string_view open = "\u27e6";
    const std::string_view close = "\u27e7";
    for (std::size_t i = 0; i < source.size();) {
        if (source.compare(i, open.size(), open) == 0) {
            const std::size_t end = source.find(close, i);
            if (end != std::string::npos) {
                flush();
                out.append(source, i, end + close.size() - i);
                i = end + close.size();
                continue;
            }
        }
        ++letters;
        ++i;
    }
    flush();
    return out.empty() ? std::string(kWords[0]) : out;
}

// One output file per fuzzing process, removed once read back (the fuzzer
// ends its process without running exit handlers).
const std::string& output_path() {
    static const std::string path = "/tmp/zvk-rewrite-fuzz-" + std::to_string(::getpid()) + ".pdf";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    using namespace zvk;
    std::string input(reinterpret_cast<const char*>(bytes), size);
    pdf::LoadSettings settings;
    settings.max_decompressed_size = kFuzzDecompressedBytes;
    auto loaded = pdf::Document::from_bytes(std::move(input), settings);
    if (!loaded) return 0;
    pdf::Document& doc = *loaded;

    ExtractLimits limits;
    limits.max_pages = kFuzzPages;
    limits.max_stream_bytes = kFuzzDecompressedBytes;
    auto extraction = extract_document(doc, limits);
    if (!extraction) return 0;
    TranslateOptions options;
    auto plan = plan_translation_units(*extraction, options);
    if (!plan) return 0;
    AnswerList answers;
    for (const Segment& unit : plan->units) answers.push_back(canned_answer(unit.source));
    auto outcome = assemble_translation_outcome(extraction->glyphs, plan->units, plan->reference_glyphs, answers, 0, 0);
    if (!outcome) {
        require(!outcome.error().display().empty());
        return 0;
    }

    rewrite::RewriteOptions rewrite_options;
    switch (size % 4) {
    case 1: rewrite_options.output_mode = OutputMode::bilingual(BilingualLayout::SideBySide); break;
    case 3: rewrite_options.output_mode = OutputMode::bilingual(BilingualLayout::Alternating); break;
    default: rewrite_options.output_mode = OutputMode::replace(); break;
    }
    rewrite_options.load_font = load_font;
    const std::size_t pages = doc.page_ids().size();
    const Result<void> rewritten = rewrite::rewrite_document(doc, *extraction, *outcome, rewrite_options);
    if (!rewritten) {
        const std::string message = rewritten.error().display();
        require(!message.empty() && is_valid_utf8(message));
        return 0;
    }
    for (const Glyph& g : extraction->glyphs) require(g.disposition.is_final());

    const Result<void> saved = save_pdf_document(doc, output_path());
    if (!saved) {
        require(!saved.error().display().empty());
        return 0;
    }
    std::string written;
    {
        std::ifstream in(output_path(), std::ios::binary);
        written.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::remove(output_path().c_str());
    auto reread = pdf::Document::from_bytes(std::move(written), settings);
    require(reread.has_value());
    const std::size_t expected =
        rewrite_options.output_mode == OutputMode::bilingual(BilingualLayout::Alternating) ? 2 * pages : pages;
    const std::size_t reread_pages = reread->page_ids().size();
    if (reread_pages != expected) {
        std::fprintf(stderr, "mode %d: %zu pages before, %zu expected, %zu read back\n",
                     static_cast<int>(rewrite_options.output_mode.value), pages, expected, reread_pages);
    }
    require(reread_pages == expected);
    return 0;
}
