// Runs the whole save path on PDFs with the translator the environment
// configures, and says for each what became of its glyphs: how many were
// drawn anew, and how many kept their source drawing, by reason. Written for
// tools/place_corpus.py, which points the translator at the tests' stand-in
// service and then checks and renders the files written here.
//
//     place_corpus OUT_DIR [--options JSON] [--lines] [--missing] FILE.pdf...
//
// One JSON line per file on stdout: {"file", "output", "pages", "glyphs",
// "states": {state: n}, "reasons": {reason: n}, "letters": {reason: n} of
// the kept glyphs that hold an ASCII letter, "warning": the coverage
// warning save gives, or null} or {"file", "error"}.
// "digits" compares the numbers of each placed translation with its source:
// {"strings": the digit strings of the rewritten source glyphs, "missing":
// those no placed run of the same source draws unchanged (a run drawing two
// sources, a run-in label with its paragraph, counts for both; a digit whose
// own glyph was drawn anew in its font is drawn unchanged), "missing_small":
// how many of those the source set small (note markers, exponents, indices),
// "missing_numbers": how many of those have no letter right before or after
// them (the tests' stand-in service answers with filler and the protected
// numbers only, so digits within words, S2ORC or 11th, never come back),
// "examples": up to 12 of those numbers as "p{page} {digits}", a "^" after
// a small raised one, a "_" after a small lowered one (an index); with --missing also "missing_list": every missing string with
// its segment's source, answer and placed runs, each as its text with a "^"
// before each character drawn as a raised marker, then "@" and its size}.
// A digit string ends at a non-digit, a word space, a line change or a
// change between body size, small raised and small lowered; a placed string
// likewise ends at a change between plain, marker or small raised, and small
// lowered (a small run under the nearest body run's baseline). A source string counts as drawn
// when the placed strings of its kind hold it (each placed digit serves
// once), so a note number run into the number before it, a plain number
// drawn raised, or an index drawn raised, counts as missing.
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
#include "api/save.h"
#include "base/ascii.h"
#include "base/json_writer.h"
#include "base/text.h"
#include "base/utf8.h"
#include "segment/glyph_lines.h"
#include "segment/line_text.h"

namespace {

struct DigitString {
    std::string digits;
    bool small = false;
    bool lowered = false;  // small and under the line it stands on (an index), not over it
    std::uint32_t page = 0;
    bool number = true;  // no letter right before or after it
    std::vector<std::uint32_t> glyph_ids;  // a source string's glyph, one per digit
};

float upper_median(std::vector<float> values) {
    if (values.empty()) return 0.0f;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The digit strings of the rewritten glyphs of `ids`, in id order; a string
// with a letter right before or after it (S2ORC, 11th, word with note 1) is
// no number of its own.
std::vector<DigitString> source_digit_strings(const std::vector<std::uint32_t>& ids,
                                              const std::vector<zvk::Glyph>& glyphs) {
    // A glyph of the record that was not rewritten (a sign kept where it
    // stands) parts the digits on either side of it: 250 ± 41 is two numbers.
    std::vector<const zvk::Glyph*> rewritten;
    std::vector<char> parted;  // per rewritten glyph: a glyph not rewritten came before it
    bool gap = false;
    for (const std::uint32_t id : ids) {
        if (id < glyphs.size() && glyphs[id].id == id &&
            glyphs[id].disposition.state == zvk::DispositionState::Rewritten) {
            rewritten.push_back(&glyphs[id]);
            parted.push_back(gap);
            gap = false;
        } else {
            gap = true;
        }
    }
    std::vector<float> sizes;
    for (const zvk::Glyph* g : rewritten) sizes.push_back(g->font_size);
    const float body = upper_median(sizes);
    // The characters in order, a space where glyphs part; each with its
    // glyph's smallness.
    struct Char {
        char32_t c;
        bool small;
        std::uint32_t page;
        std::uint32_t glyph_id = 0;
        bool lowered = false;
    };
    std::vector<Char> chars;
    const zvk::Glyph* prev = nullptr;
    for (std::size_t n = 0; n < rewritten.size(); ++n) {
        const zvk::Glyph* g = rewritten[n];
        const bool small = g->font_size <= 0.85f * body;
        // Under its line by more than a little: an index. The line is the
        // body-size glyph nearest beside it among those within half the
        // body above or below it (a raised note lies closer to the line
        // above than a line's height; a note opening its line lies under
        // the line before, beside the first word of its own).
        bool lowered = false;
        if (small && std::ranges::any_of(g->unicode, [](char c) { return zvk::is_ascii_digit(static_cast<char32_t>(c)); })) {
            const zvk::Glyph* line = nullptr;
            for (const zvk::Glyph* b : rewritten) {
                if (b->font_size <= 0.85f * body || b->page_index != g->page_index) continue;
                if (!(std::fabs(b->matrix[5] - g->matrix[5]) <= 0.5f * body)) continue;
                if (line == nullptr ||
                    std::fabs(b->matrix[4] - g->matrix[4]) < std::fabs(line->matrix[4] - g->matrix[4])) {
                    line = b;
                }
            }
            lowered = line != nullptr && line->matrix[5] - g->matrix[5] > 0.08f * body;
        }
        if (prev != nullptr) {
            const bool prev_small = prev->font_size <= 0.85f * body;
            const float e = std::max(prev->font_size, 1.0f);
            const bool new_line = prev_small == small && std::fabs(g->matrix[5] - prev->matrix[5]) > 0.5f * e;
            if (parted[n] || g->page_index != prev->page_index || new_line || zvk::space_between(*prev, *g)) {
                chars.push_back({U' ', small, g->page_index});
            }
        }
        // A sign without text (an unmapped symbol font's ±) parts numbers
        // as any sign does.
        if (g->unicode.empty()) chars.push_back({U' ', small, g->page_index});
        for (const zvk::Utf8Step step : zvk::Utf8Range(g->unicode)) {
            chars.push_back({step.scalar, small, g->page_index, g->id, lowered});
        }
        prev = g;
    }
    std::vector<DigitString> out;
    for (std::size_t i = 0; i < chars.size();) {
        if (!zvk::is_ascii_digit(chars[i].c)) {
            ++i;
            continue;
        }
        DigitString d{"", chars[i].small, chars[i].lowered, chars[i].page, true, {}};
        std::size_t j = i;
        while (j < chars.size() && zvk::is_ascii_digit(chars[j].c) && chars[j].small == d.small &&
               chars[j].lowered == d.lowered) {
            d.glyph_ids.push_back(chars[j].glyph_id);
            d.digits.push_back(static_cast<char>(chars[j++].c));
        }
        // The whole number the string stands in (81.1M: 81 and 1 go with
        // the M), and the characters on either side of it.
        const auto digit_at = [&](std::size_t k) { return k < chars.size() && zvk::is_ascii_digit(chars[k].c); };
        const auto point_at = [&](std::size_t k) { return k < chars.size() && (chars[k].c == U'.' || chars[k].c == U','); };
        std::size_t start = i;
        while (start > 0 && (digit_at(start - 1) || (point_at(start - 1) && start >= 2 && digit_at(start - 2)))) --start;
        std::size_t end = j;
        while (digit_at(end) || (point_at(end) && digit_at(end + 1))) ++end;
        d.number = (start == 0 || !zvk::is_ascii_letter(chars[start - 1].c)) &&
                   (end == chars.size() || !zvk::is_ascii_letter(chars[end].c));
        out.push_back(std::move(d));
        i = j;
    }
    return out;
}

// How a digit string's form is shown after it: "^" small and raised, "_"
// small and lowered, nothing at body size.
std::string suffix(const DigitString& d) { return d.small ? (d.lowered ? "_" : "^") : ""; }

// The digit strings the runs draw: plain digits, and digits drawn as markers
// or smaller than the group's body (small), apart. The body is the size that
// draws the most characters: a larger heading set with its paragraph makes
// none of the paragraph small.
std::vector<DigitString> placed_digit_strings(const std::vector<const zvk::rewrite::TextRun*>& runs) {
    std::map<float, std::size_t> characters;
    for (const zvk::rewrite::TextRun* run : runs) characters[run->font_size] += run->advances.size();
    float body = 0.0f;
    std::size_t most = 0;
    for (const auto& [size, n] : characters) {
        if (n >= most) {
            body = size;
            most = n;
        }
    }
    std::vector<DigitString> out;
    for (const zvk::rewrite::TextRun* run : runs) {
        const bool small_run = run->font_size <= 0.85f * body;
        // A small run under the nearest body run's baseline is an index.
        bool lowered_run = false;
        if (small_run) {
            float nearest = 0.0f;
            bool found = false;
            for (const zvk::rewrite::TextRun* line : runs) {
                if (line->font_size <= 0.85f * body || line->page_index != run->page_index) continue;
                const float d = std::fabs(line->baseline - run->baseline);
                if (d <= 0.85f * body && (!found || d < std::fabs(nearest - run->baseline))) {
                    nearest = line->baseline;
                    found = true;
                }
            }
            lowered_run = found && run->baseline < nearest - 0.08f * body;
        }
        bool open = false;
        bool open_small = false;
        std::size_t k = 0;
        for (const zvk::Utf8Step step : zvk::Utf8Range(run->text)) {
            const bool marker = k < run->marker_flags.size() && run->marker_flags[k] == 1;
            ++k;
            char32_t digit = zvk::is_ascii_digit(step.scalar) ? step.scalar : zvk::digit_of_superscript(step.scalar);
            const bool small = small_run || marker || (digit != 0 && digit != step.scalar);
            const bool lowered = small && lowered_run && !marker && digit == step.scalar;
            if (digit == 0) {
                open = false;
                continue;
            }
            if (!open || open_small != small || out.back().lowered != lowered) {
                out.push_back({"", small, lowered, run->page_index, true, {}});
            }
            out.back().digits.push_back(static_cast<char>(digit));
            open = true;
            open_small = small;
        }
    }
    return out;
}

// Finds the source string among the placed strings of its kind and marks
// the digits it takes as used. Its digits whose own glyphs were drawn anew
// (a formula carried into its slot, a placeholder restored in its source
// font) are drawn unchanged by that; each run of its other digits must be
// found placed. Nothing is taken unless the whole string is drawn.
bool take_placed(std::string& placed, const DigitString& want, const zvk::rewrite::GlyphIdSet& redrawn) {
    std::vector<std::string> pieces(1);
    for (std::size_t k = 0; k < want.digits.size(); ++k) {
        if (k < want.glyph_ids.size() && redrawn.contains(want.glyph_ids[k])) {
            if (!pieces.back().empty()) pieces.emplace_back();
        } else {
            pieces.back().push_back(want.digits[k]);
        }
    }
    std::string left = placed;
    for (const std::string& piece : pieces) {
        if (piece.empty()) continue;
        // A placed number that is the piece whole comes first: the 1 of
        // "§2.1" must not take the 1 out of "81" while a "1" of its own
        // stands placed.
        std::size_t at = std::string::npos;
        for (std::size_t from = left.find(piece); from != std::string::npos; from = left.find(piece, from + 1)) {
            const bool starts = from == 0 || left[from - 1] == '|';
            const bool ends = from + piece.size() == left.size() || left[from + piece.size()] == '|';
            if (starts && ends) {
                at = from;
                break;
            }
        }
        if (at == std::string::npos) at = left.find(piece);
        if (at == std::string::npos) return false;
        left.replace(at, piece.size(), piece.size(), '|');
    }
    placed = std::move(left);
    return true;
}

void write_digit_check(zvk::JsonWriter& json, const zvk::rewrite::DrawnOutput& drawn,
                       const std::vector<zvk::Glyph>& glyphs, const zvk::TranslationOutcome& outcome,
                       bool list_missing) {
    const std::vector<zvk::rewrite::TextRun>& runs = drawn.runs;
    // Each run goes with every translation one of its source glyphs belongs
    // to: a run-in label set with its paragraph draws both texts.
    std::vector<std::size_t> record_of(glyphs.size(), outcome.translations.size());
    for (std::size_t r = 0; r < outcome.translations.size(); ++r) {
        for (const std::uint32_t id : outcome.translations[r].glyph_ids) {
            if (id < record_of.size()) record_of[id] = r;
        }
    }
    std::map<std::size_t, std::vector<const zvk::rewrite::TextRun*>> by_record;
    for (const zvk::rewrite::TextRun& run : runs) {
        std::vector<std::size_t> records;
        for (const std::uint32_t id : run.source_glyph_ids) {
            if (id < record_of.size() && record_of[id] < outcome.translations.size() &&
                std::find(records.begin(), records.end(), record_of[id]) == records.end()) {
                records.push_back(record_of[id]);
                by_record[record_of[id]].push_back(&run);
            }
        }
    }
    std::size_t strings = 0;
    std::size_t missing = 0;
    std::size_t missing_small = 0;
    std::size_t missing_numbers = 0;
    std::vector<std::string> examples;
    std::vector<std::pair<DigitString, std::size_t>> missed;
    for (const auto& [record, group] : by_record) {
        // The placed numbers of each kind, parted by '|'. A source number
        // is found within them, not as a whole string: the tests' stand-in
        // service answers with its tokens run together.
        std::string placed[3];  // plain, small and raised, small and lowered
        const auto kind = [](const DigitString& d) { return d.small ? (d.lowered ? 2 : 1) : 0; };
        for (const DigitString& p : placed_digit_strings(group)) placed[kind(p)] += p.digits + "|";
        // Numbers first: a digit within a word (S2ORC) must not take the
        // placed digit of a number.
        std::vector<DigitString> wanted = source_digit_strings(outcome.translations[record].glyph_ids, glyphs);
        std::stable_partition(wanted.begin(), wanted.end(), [](const DigitString& d) { return d.number; });
        for (const DigitString& want : wanted) {
            ++strings;
            if (take_placed(placed[kind(want)], want, drawn.redrawn_glyph_ids)) continue;
            ++missing;
            if (list_missing) missed.emplace_back(want, record);
            missing_small += want.small;
            missing_numbers += want.number;
            if (want.number && examples.size() < 12) {
                examples.push_back("p" + std::to_string(want.page + 1) + " " + want.digits + suffix(want));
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
    if (list_missing) {
        // Every missing string with its segment's source, its answer and
        // the text of the runs placed for it, for a person to judge.
        json.key("missing_list");
        json.begin_array();
        for (const auto& [want, record] : missed) {
            std::string placed;
            for (const zvk::rewrite::TextRun* run : by_record[record]) {
                char size[32];
                std::snprintf(size, sizeof size, "@%.1f", static_cast<double>(run->font_size));
                // A character drawn as a raised marker has a "^" before it.
                std::size_t k = 0;
                for (const zvk::Utf8Step step : zvk::Utf8Range(run->text)) {
                    if (k < run->marker_flags.size() && run->marker_flags[k] == 1) placed += '^';
                    placed += run->text.substr(step.offset, step.length);
                    ++k;
                }
                placed += std::string(size) + " / ";
            }
            json.begin_object();
            json.key("digits");
            json.string(want.digits + suffix(want));
            json.key("number");
            json.boolean(want.number);
            json.key("page");
            json.u64(want.page + 1);
            json.key("placed");
            json.string(placed);
            json.key("source");
            json.string(outcome.translations[record].source);
            json.key("translated");
            json.string(outcome.translations[record].translated);
            json.end_object();
        }
        json.end_array();
    }
    json.key("missing_numbers");
    json.u64(missing_numbers);
    json.key("missing_small");
    json.u64(missing_small);
    json.key("strings");
    json.u64(strings);
    json.end_object();
}

int usage() {
    std::fputs("usage: place_corpus OUT_DIR [--options JSON] [--lines] [--missing] FILE.pdf...\n", stderr);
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
    for (const zvk::GlyphRun& run : zvk::group_glyph_lines(extraction.glyphs, extraction.regions)) {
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
                  bool lines, bool list_missing) {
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
    zvk::rewrite::DrawnOutput drawn;
    zvk::SaveHooks hooks;
    hooks.drawn = &drawn;
    const std::filesystem::path output = out_dir / std::filesystem::path(path).filename();
    auto saved = zvk::save_translated_pdf(path, output.string(), options_json, std::move(hooks));
    if (!saved) return fail(saved.error());
    const zvk::ExtractedDocument& extraction = saved->extraction;
    const zvk::TranslationOutcome& outcome = saved->outcome;

    std::map<std::string, std::size_t> states;
    std::map<std::string, std::size_t> reasons;
    std::map<std::string, std::size_t> letters;
    for (const zvk::Glyph& glyph : extraction.glyphs) {
        ++states[std::string(zvk::disposition_state_word(glyph.disposition.state))];
        if (glyph.disposition.state != zvk::DispositionState::KeptOriginal) continue;
        ++reasons[glyph.disposition.payload];
        if (std::ranges::any_of(glyph.unicode, [](char c) { return zvk::is_ascii_letter(c); })) {
            ++letters[glyph.disposition.payload];
        }
    }
    json.key("output");
    json.string(output.string());
    json.key("pages");
    json.u64(extraction.pages.size());
    json.key("digits");
    write_digit_check(json, drawn, extraction.glyphs, outcome, list_missing);
    json.key("glyphs");
    json.u64(extraction.glyphs.size());
    json.key("letters");
    write_counts(json, letters);
    for (const auto& [name, counts] : {std::pair{"states", &states}, std::pair{"reasons", &reasons}}) {
        json.key(name);
        write_counts(json, *counts);
    }
    json.key("warning");
    if (const std::optional<std::string> warning = zvk::report_incomplete_coverage(extraction)) {
        json.string(*warning);
    } else {
        json.null();
    }
    if (lines) {
        json.key("lines");
        write_lines(json, extraction);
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
    bool list_missing = false;
    std::vector<std::string> files;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--options") {
            if (++i >= argc) return usage();
            options_json = argv[i];
        } else if (arg == "--lines") {
            lines = true;
        } else if (arg == "--missing") {
            list_missing = true;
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
    for (const std::string& file : files) std::printf("%s\n", place(file, out_dir, options_json, lines, list_missing).c_str());
    return 0;
}
