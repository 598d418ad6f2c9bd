// Runs the whole save path on PDFs with the translator the environment
// configures, and says for each what became of its glyphs: how many were
// drawn anew, and how many kept their source drawing, by reason. Written for
// tools/place_corpus.py, which points the translator at the tests' stand-in
// service and then checks and renders the files written here.
//
//     place_corpus OUT_DIR [--options JSON] [--lines] FILE.pdf...
//
// One JSON line per file on stdout: {"file", "output", "pages", "glyphs",
// "states": {state: n}, "reasons": {reason: n}, "warning": the coverage
// warning save gives, or null} or {"file", "error"}.
// "digits" compares the numbers of each placed translation with its source:
// {"strings": the digit strings of the rewritten source glyphs, "missing":
// those no placed run of the same source draws unchanged, "missing_small":
// how many of those the source set small (note markers, exponents, indices),
// "examples": up to 12 of them as "p{page} {digits}", a "^" after a small
// one}. A digit string ends at a non-digit, a word space, a line change or a
// change between body size and small; a placed string likewise ends at a
// change between plain and marker or small, so a note number run into the
// number before it, or a plain number drawn raised, counts as missing.
// With --lines the object also holds "lines": every glyph line in reading
// order as {"page" (from 1), "x", "y" (its first glyph's origin), "text",
// "kept": {reason: n}}, so a person can see which lines a keep reason took
// and which it left (where a reference list starts and ends, say).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "api/coverage.h"
#include "api/options.h"
#include "api/pdf_files.h"
#include "base/ascii.h"
#include "base/json_writer.h"
#include "base/text.h"
#include "base/utf8.h"
#include "rewrite/output/rewrite_document.h"
#include "segment/glyph_lines.h"
#include "segment/line_text.h"
#include "translate/translation_run.h"
#include "translator/select.h"

namespace {

struct DigitString {
    std::string digits;
    bool small = false;
    std::uint32_t page = 0;
};

float upper_median(std::vector<float> values) {
    if (values.empty()) return 0.0f;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The digit strings of the rewritten glyphs of `ids`, in id order.
std::vector<DigitString> source_digit_strings(const std::vector<std::uint32_t>& ids,
                                              const std::vector<zvk::Glyph>& glyphs) {
    std::vector<const zvk::Glyph*> rewritten;
    for (const std::uint32_t id : ids) {
        if (id < glyphs.size() && glyphs[id].id == id &&
            glyphs[id].disposition.state == zvk::DispositionState::Rewritten) {
            rewritten.push_back(&glyphs[id]);
        }
    }
    std::vector<float> sizes;
    for (const zvk::Glyph* g : rewritten) sizes.push_back(g->font_size);
    const float body = upper_median(sizes);
    std::vector<DigitString> out;
    const zvk::Glyph* prev = nullptr;
    bool open = false;
    for (const zvk::Glyph* g : rewritten) {
        const bool small = g->font_size <= 0.85f * body;
        if (open && prev != nullptr) {
            const bool prev_small = prev->font_size <= 0.85f * body;
            const float e = std::max(prev->font_size, 1.0f);
            const bool new_line = prev_small == small && std::fabs(g->matrix[5] - prev->matrix[5]) > 0.5f * e;
            if (small != prev_small || g->page_index != prev->page_index || new_line || zvk::space_between(*prev, *g)) {
                open = false;
            }
        }
        for (const zvk::Utf8Step step : zvk::Utf8Range(g->unicode)) {
            if (!zvk::is_ascii_digit(step.scalar)) {
                open = false;
                continue;
            }
            if (!open) out.push_back({"", small, g->page_index});
            out.back().digits.push_back(static_cast<char>(step.scalar));
            open = true;
        }
        prev = g;
    }
    return out;
}

// The digit strings the runs draw: plain digits, and digits drawn as markers
// or smaller than the group's largest run (small), apart.
std::vector<DigitString> placed_digit_strings(const std::vector<const zvk::rewrite::TextRun*>& runs) {
    float largest = 0.0f;
    for (const zvk::rewrite::TextRun* run : runs) largest = std::max(largest, run->font_size);
    std::vector<DigitString> out;
    for (const zvk::rewrite::TextRun* run : runs) {
        const bool small_run = run->font_size <= 0.85f * largest;
        bool open = false;
        bool open_small = false;
        std::size_t k = 0;
        for (const zvk::Utf8Step step : zvk::Utf8Range(run->text)) {
            const bool marker = k < run->marker_flags.size() && run->marker_flags[k] == 1;
            ++k;
            char32_t digit = zvk::is_ascii_digit(step.scalar) ? step.scalar : zvk::digit_of_superscript(step.scalar);
            const bool small = small_run || marker || (digit != 0 && digit != step.scalar);
            if (digit == 0) {
                open = false;
                continue;
            }
            if (!open || open_small != small) out.push_back({"", small, run->page_index});
            out.back().digits.push_back(static_cast<char>(digit));
            open = true;
            open_small = small;
        }
    }
    return out;
}

void write_digit_check(zvk::JsonWriter& json, const std::vector<zvk::rewrite::TextRun>& runs,
                       const std::vector<zvk::Glyph>& glyphs) {
    std::map<std::vector<std::uint32_t>, std::vector<const zvk::rewrite::TextRun*>> by_source;
    for (const zvk::rewrite::TextRun& run : runs) {
        if (run.source_glyph_ids.empty()) continue;
        std::vector<std::uint32_t> ids = run.source_glyph_ids;
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        by_source[ids].push_back(&run);
    }
    std::size_t strings = 0;
    std::size_t missing = 0;
    std::size_t missing_small = 0;
    std::vector<std::string> examples;
    for (const auto& [ids, group] : by_source) {
        std::vector<DigitString> placed = placed_digit_strings(group);
        for (const DigitString& want : source_digit_strings(ids, glyphs)) {
            ++strings;
            const auto it = std::find_if(placed.begin(), placed.end(), [&](const DigitString& p) {
                return p.digits == want.digits && p.small == want.small;
            });
            if (it != placed.end()) {
                placed.erase(it);
                continue;
            }
            ++missing;
            missing_small += want.small;
            if (examples.size() < 12) {
                examples.push_back("p" + std::to_string(want.page + 1) + " " + want.digits + (want.small ? "^" : ""));
            }
        }
    }
    json.begin_object();
    json.key("examples");
    json.begin_array();
    for (const std::string& e : examples) json.string(e);
    json.end_array();
    json.key("missing");
    json.u64(missing);
    json.key("missing_small");
    json.u64(missing_small);
    json.key("strings");
    json.u64(strings);
    json.end_object();
}

int usage() {
    std::fputs("usage: place_corpus OUT_DIR [--options JSON] [--lines] FILE.pdf...\n", stderr);
    return 2;
}

void write_counts(zvk::JsonWriter& json, const std::map<std::string, std::size_t>& counts) {
    json.begin_object();
    for (const auto& [word, n] : counts) {
        json.key(word);
        json.u64(n);
    }
    json.end_object();
}

// Every glyph line with its text and its glyphs kept in their source drawing,
// counted by reason.
void write_lines(zvk::JsonWriter& json, const zvk::ExtractedDocument& extraction) {
    json.begin_array();
    for (const zvk::GlyphRun& run : zvk::group_glyph_lines(extraction.glyphs)) {
        if (run.empty()) continue;
        std::map<std::string, std::size_t> kept;
        for (const zvk::Glyph* glyph : run) {
            if (glyph->disposition.state == zvk::DispositionState::KeptOriginal) ++kept[glyph->disposition.payload];
        }
        const zvk::Glyph& first = *run.front();
        json.begin_object();
        json.key("kept");
        write_counts(json, kept);
        json.key("page");
        json.u64(first.page_index + 1);
        json.key("text");
        json.string(zvk::line_text_from_glyphs(run));
        json.key("x");
        json.f32(first.matrix[4]);
        json.key("y");
        json.f32(first.matrix[5]);
        json.end_object();
    }
    json.end_array();
}

std::string place(const std::string& path, const std::filesystem::path& out_dir, const std::string& options_json,
                  bool lines) {
    std::string out;
    zvk::JsonWriter json(out, false);
    json.begin_object();
    json.key("file");
    json.string(path);
    auto fail = [&](const zvk::CoreError& error) {
        json.key("error");
        json.string(error.text());
        json.end_object();
        json.finish();
        return out;
    };
    auto parsed = zvk::parse_translate_options(options_json);
    if (!parsed) return fail(parsed.error());
    auto limits = zvk::parse_extract_limits(options_json);
    if (!limits) return fail(limits.error());
    auto document = zvk::load_pdf_document(path, zvk::LoadOptions{});
    if (!document) return fail(document.error());
    auto translator = zvk::select_translator(parsed->options);
    if (!translator) return fail(translator.error());
    auto extraction = zvk::extract_document(*document, *limits);
    if (!extraction) return fail(extraction.error());
    auto jobs = zvk::resolve_job_count(parsed->options);
    if (!jobs) return fail(jobs.error());
    auto outcome = zvk::translate_document(*extraction, parsed->options, *translator, *jobs);
    if (!outcome) return fail(outcome.error());
    std::vector<zvk::rewrite::TextRun> drawn_runs;
    auto rewritten = zvk::rewrite::rewrite_document(*document, *extraction, *outcome,
                                                     zvk::rewrite::build_rewrite_options(parsed->options), &drawn_runs);
    if (!rewritten) return fail(rewritten.error());
    const std::filesystem::path output = out_dir / std::filesystem::path(path).filename();
    auto saved = zvk::save_pdf_document(*document, output.string());
    if (!saved) return fail(saved.error());

    std::map<std::string, std::size_t> states;
    std::map<std::string, std::size_t> reasons;
    for (const zvk::Glyph& glyph : extraction->glyphs) {
        ++states[std::string(zvk::disposition_state_word(glyph.disposition.state))];
        if (glyph.disposition.state == zvk::DispositionState::KeptOriginal) ++reasons[glyph.disposition.payload];
    }
    json.key("output");
    json.string(output.string());
    json.key("pages");
    json.u64(extraction->pages.size());
    json.key("digits");
    write_digit_check(json, drawn_runs, extraction->glyphs);
    json.key("glyphs");
    json.u64(extraction->glyphs.size());
    for (const auto& [name, counts] : {std::pair{"states", &states}, std::pair{"reasons", &reasons}}) {
        json.key(name);
        write_counts(json, *counts);
    }
    json.key("warning");
    if (const std::optional<std::string> warning = zvk::report_incomplete_coverage(*extraction)) {
        json.string(*warning);
    } else {
        json.null();
    }
    if (lines) {
        json.key("lines");
        write_lines(json, *extraction);
    }
    json.end_object();
    json.finish();
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::filesystem::path out_dir = argv[1];
    std::string options_json;
    bool lines = false;
    std::vector<std::string> files;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--options") {
            if (++i >= argc) return usage();
            options_json = argv[i];
        } else if (arg == "--lines") {
            lines = true;
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) return usage();
    std::error_code ec;
    std::filesystem::create_directories(out_dir, ec);
    if (ec) {
        std::fprintf(stderr, "place_corpus: cannot make %s\n", out_dir.c_str());
        return 1;
    }
    for (const std::string& file : files) std::printf("%s\n", place(file, out_dir, options_json, lines).c_str());
    return 0;
}
