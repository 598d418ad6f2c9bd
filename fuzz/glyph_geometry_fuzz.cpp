// libFuzzer target for hostile glyph geometry in the rewrite: boxes far off
// the page, glyphs a billion points tall or wide, NaN and infinite scales,
// zero and negative sizes. The first byte picks one of two ways in:
//
//   run cover   text runs and glyphs built straight from the input's floats
//               go through the run cover (its grid, its lookups, the pairs
//               of runs drawn over each other) and the capture of unmapped
//               symbols under runs, as blanking calls them;
//   page        a page of an ordinary paragraph whose text state the input
//               spoils (Tm, cm, Tf, Tz, Ts, TL, Tc, Tw and Td operands, some
//               inside the paragraph's own lines, some drawing short words
//               beside it) is extracted, planned, given canned Chinese
//               answers and rewritten in replace mode, so that segmentation,
//               placement, fitting and the content edits all meet the
//               geometry such operands make.
//
// Floats come either from a table of hostile values (picked by one byte)
// or from four raw bytes. Promises checked: no crash, no undefined
// behaviour, no leak, no hang or blow-up (run it with -timeout=10
// -rss_limit_mb=1024); the cover's answers are ascending, unique and name
// runs that exist; captured glyphs are replaced glyphs; a rewrite that
// fails says why, one that succeeds leaves no glyph undecided.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "api/pdf_files.h"
#include "base/utf8.h"
#include "geometry/glyph_id_index.h"
#include "pdf/document.h"
#include "rewrite/driver/rewrite_document.h"
#include "rewrite/output/run_cover.h"
#include "support/pdf_builder.h"
#include "translate/outcome.h"
#include "translate/planning.h"

#include "fuzz_support.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Values that have broken geometry code before or sit on an edge of it:
// the saturation bounds of the grids (2^30 cells of 20 points, 2^31), the
// float range, and sizes that vanish.
constexpr float kHostile[] = {
    0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 10.0f, -10.0f, 100.0f, 500.0f, 612.0f, 792.0f, 1e-10f, -1e-10f, 1e-38f,
    1e5f, 1e8f, 1e11f, -1e11f, 1e12f, -1e12f, 2.147483648e10f, 2.147483648e9f, 1073741824.0f, 1e20f, 1e30f,
    -1e30f, 3.4e38f, -3.4e38f, kInf, -kInf, kNaN,
};

// The input read front to back; past its end every read gives zero.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::size_t below(std::size_t n) { return n == 0 ? 0 : byte() % n; }
    bool empty() const { return at_ >= size_; }

    float number() {
        const std::uint8_t pick = byte();
        if (pick < 2 * std::size(kHostile)) return kHostile[pick % std::size(kHostile)];
        std::uint8_t raw[4] = {byte(), byte(), byte(), byte()};
        float v;
        std::memcpy(&v, raw, sizeof v);
        return v;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

constexpr std::string_view kRunTexts[] = {"译文", "译 文 译", "A", "", "  ", "中文翻译的句子", "x²"};

zvk::font::SubsetFont output_font() {
    zvk::font::SubsetFont font;
    font.font_bytes = "stand-in";
    font.units_per_em = 1000;
    std::uint16_t glyph = 1;
    for (const char32_t c : std::u32string_view(U"译文中翻的句子Ax²")) font.glyphs[c] = {glyph++, 1000};
    return font;
}

bool ascending_unique(const std::vector<std::size_t>& v) {
    for (std::size_t i = 1; i < v.size(); ++i) {
        if (!(v[i - 1] < v[i])) return false;
    }
    return true;
}

void fuzz_run_cover(Reader& in) {
    using namespace zvk;
    using namespace zvk::rewrite;
    static const std::vector<FontEntry> fonts = {FontEntry{"ZVK0", output_font()}};

    std::vector<TextRun> runs(in.below(9));
    for (TextRun& run : runs) {
        run.page_index = static_cast<std::uint32_t>(in.below(3));
        run.text = std::string(kRunTexts[in.below(std::size(kRunTexts))]);
        run.font_resource = in.byte() & 1 ? "ZVK0" : "ZVK9";
        run.x = in.number();
        run.baseline = in.number();
        run.font_size = in.number();
        run.skew = in.byte() & 1 ? in.number() : 0.0f;
        run.advances.resize(in.below(9));
        for (float& a : run.advances) a = in.number();
        run.gap_adjustments.resize(in.below(4));
        for (float& a : run.gap_adjustments) a = in.number();
        run.marker_flags.resize(in.below(9));
        for (std::uint8_t& f : run.marker_flags) f = in.byte() & 1;
        if (in.byte() & 1) {
            run.marker_size_factor = in.number();
            run.marker_rise_factor = in.number();
        }
    }
    const RunCover cover(runs, fonts);
    for (std::size_t q = in.below(5); q-- > 0;) {
        const std::uint32_t page = static_cast<std::uint32_t>(in.below(3));
        const Box box{in.number(), in.number(), in.number(), in.number()};
        const std::vector<std::size_t> over = cover.runs_over(page, box);
        require(ascending_unique(over));
        for (const std::size_t r : over) require(r < runs.size() && runs[r].page_index == page);
    }
    const auto pairs = cover.overlapping_runs();
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        require(pairs[i].first < pairs[i].second && pairs[i].second < runs.size());
        require(i == 0 || pairs[i - 1] < pairs[i]);
    }

    // Glyphs under the runs: unmapped symbols beside replaced letters.
    std::vector<Glyph> glyphs(in.below(9));
    GlyphIdSet replaced;
    GlyphReasons keep;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        Glyph& g = glyphs[i];
        g.id = static_cast<std::uint32_t>(i);
        g.page_index = static_cast<std::uint32_t>(in.below(3));
        const std::uint8_t kind = in.byte();
        g.unmapped = kind & 1;
        g.unicode = g.unmapped ? "" : "e";
        g.font_size = in.number();
        for (float& m : g.matrix) m = in.number();
        for (float& b : g.bbox) b = in.number();
        if (kind & 2) replaced.insert(g.id);
        if (kind & 4) keep[g.id] = "unmapped";
    }
    const GlyphIdSet replaced_before = replaced;
    const geometry::GlyphIdIndex index(glyphs);
    const std::vector<std::uint32_t> captured =
        capture_unmapped_glyphs_under_runs(glyphs, index, runs, replaced, keep, fonts);
    for (std::size_t i = 0; i < captured.size(); ++i) {
        require(captured[i] < glyphs.size() && replaced.contains(captured[i]));
        require(i == 0 || captured[i - 1] < captured[i]);
    }
    for (const std::uint32_t id : replaced_before) require(replaced.contains(id));
}

// A PDF number for `v`: plain decimals, as a content stream writes them,
// however long (1e30 is thirty-one digits); NaN and the infinities come out
// as words the content lexer does not take for numbers.
std::string pdf_number(float v) {
    char buffer[128];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(v),
                                         std::chars_format::fixed);
    if (ec != std::errc()) return "0";
    return std::string(buffer, end);
}

// Operators that spoil the text state or the transformation; each takes
// its operands from the input.
std::string hostile_operator(Reader& in) {
    auto n = [&] { return pdf_number(in.number()); };
    switch (in.below(9)) {
    case 0: return n() + " " + n() + " " + n() + " " + n() + " " + n() + " " + n() + " Tm";
    case 1: return "/F1 " + n() + " Tf";
    case 2: return n() + " Tz";
    case 3: return n() + " Ts";
    case 4: return n() + " TL T*";
    case 5: return n() + " Tc";
    case 6: return n() + " Tw";
    case 7: return n() + " " + n() + " Td";
    default: return "1 0 0 " + n() + " 200 500 Tm";  // the tall glyph of the fault report
    }
}

constexpr std::string_view kParagraph[] = {
    "The calcium wave spreads through astrocytes and neurons while the membrane",
    "potential changes slowly across the coupled cells of the tissue under study.",
    "In each sample we measured signal strength with a fluorescent dye and found",
    "that propagation speed depends on gap junctions between neighbouring cells.",
};
constexpr std::string_view kWords[] = {"(2020) Tj", "(Arch) Tj", "(Arch results) Tj T* (more) '",
                                       "[(A) -100000000000 (rch)] TJ", "(Results of the study) Tj"};

std::string hostile_page(Reader& in) {
    std::string content;
    // The transformation, spoiled for the whole page now and then.
    const bool whole_page = in.byte() % 8 == 0;
    if (whole_page) {
        content += "q " + pdf_number(in.number()) + " 0 0 " + pdf_number(in.number()) + " " +
                   pdf_number(in.number()) + " " + pdf_number(in.number()) + " cm\n";
    }
    for (std::size_t i = 0; i < std::size(kParagraph); ++i) {
        content += "BT /F1 10 Tf 72 " + std::to_string(700 - 13 * static_cast<int>(i)) + " Td ";
        for (std::size_t k = in.below(4) == 0 ? in.below(3) : 0; k-- > 0;) content += hostile_operator(in) + " ";
        content += "(" + std::string(kParagraph[i]) + ") Tj ET\n";
    }
    for (std::size_t extra = in.below(4); extra-- > 0;) {
        const bool transformed = in.byte() & 1;
        if (transformed) {
            content += "q " + pdf_number(in.number()) + " " + pdf_number(in.number()) + " " + pdf_number(in.number()) +
                       " " + pdf_number(in.number()) + " 200 400 cm ";
        }
        content += "BT /F1 10 Tf 200 500 Td ";
        for (std::size_t k = 1 + in.below(3); k-- > 0;) content += hostile_operator(in) + " ";
        content += std::string(kWords[in.below(std::size(kWords))]) + " ET";
        content += transformed ? " Q\n" : "\n";
    }
    if (whole_page) content += "Q\n";
    return zvk::test::single_page_pdf(
        "/MediaBox [0 0 612 792] /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 "
        "/BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >> >>",
        content);
}

std::optional<zvk::font::SubsetFont> load_font(zvk::FontNameStyle, std::span<const std::uint32_t> code_points) {
    return zvk::fuzz::stand_in_font(code_points);
}

// Two ideographs for each word of the source, its placeholders kept.
std::string canned_answer(const std::string& source) {
    std::string out;
    bool in_word = false;
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (source.compare(i, 3, "\u27e6") == 0) {
            const std::size_t end = source.find("\u27e7", i);
            if (end != std::string::npos) {
                out.append(source, i, end + 3 - i);
                i = end + 2;
                in_word = false;
                continue;
            }
        }
        const bool letter = static_cast<unsigned char>(source[i]) > ' ';
        if (letter && !in_word) out += "翻译";
        in_word = letter;
    }
    return out.empty() ? std::string("翻译") : out;
}

void fuzz_page(Reader& in) {
    using namespace zvk;
    auto loaded = pdf::Document::from_bytes(hostile_page(in), pdf::LoadSettings{});
    require(loaded.has_value());
    pdf::Document& doc = *loaded;
    auto extraction = extract_document(doc, ExtractLimits{});
    if (!extraction) return;
    auto plan = plan_translation_units(*extraction, TranslateOptions{});
    if (!plan) return;
    AnswerList answers;
    for (const Segment& unit : plan->units) answers.push_back(canned_answer(unit.source));
    auto outcome = assemble_translation_outcome(extraction->glyphs, plan->units, plan->reference_glyphs, answers, 0, 0);
    if (!outcome) {
        require(!outcome.error().display().empty());
        return;
    }
    rewrite::RewriteOptions options;
    options.output_mode = OutputMode::replace();
    options.load_font = load_font;
    const Result<void> rewritten = rewrite::rewrite_document(doc, *extraction, *outcome, options);
    if (!rewritten) {
        const std::string message = rewritten.error().display();
        require(!message.empty() && is_valid_utf8(message));
        return;
    }
    for (const Glyph& g : extraction->glyphs) require(g.disposition.is_final());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    Reader in(bytes, size);
    if (in.byte() & 1) {
        fuzz_page(in);
    } else {
        fuzz_run_cover(in);
    }
    return 0;
}
