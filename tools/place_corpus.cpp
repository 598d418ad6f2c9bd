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
// With --lines the object also holds "lines": every glyph line in reading
// order as {"page" (from 1), "x", "y" (its first glyph's origin), "text",
// "kept": {reason: n}}, so a person can see which lines a keep reason took
// and which it left (where a reference list starts and ends, say).
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "api/coverage.h"
#include "api/options.h"
#include "api/pdf_files.h"
#include "base/json_writer.h"
#include "rewrite/output/rewrite_document.h"
#include "segment/glyph_lines.h"
#include "segment/line_text.h"
#include "translate/translation_run.h"
#include "translator/select.h"

namespace {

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
    auto rewritten = zvk::rewrite::rewrite_document(*document, *extraction, *outcome,
                                                     zvk::rewrite::build_rewrite_options(parsed->options));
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
