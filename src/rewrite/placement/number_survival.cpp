#include "rewrite/placement/number_survival.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_set>

#include "base/stable_sort.h"
#include "base/utf8.h"
#include "geometry/glyph_runs.h"
#include "geometry/math_blocks.h"

namespace zvk::rewrite {

namespace {

// Multiples of the size: a run stands on a line when its baseline lies
// this close to the line's (a raised or lowered digit does), and it reads
// on from the run before it on its line when it starts this close to where
// that one ends (a reader sees no gap between the two).
constexpr float kSameLineBaselineOverSize = 0.5f;
constexpr float kTouchingGapOverSize = 0.25f;

constexpr char32_t kPlaceholderOpen = U'\u27E6';
constexpr char32_t kPlaceholderClose = U'\u27E7';

// The digit a character reads as, with whether it is set raised or lowered,
// or none.
struct DigitRead {
    char digit = 0;
    bool script = false;
};

DigitRead read_digit(char32_t c) {
    if (c >= U'0' && c <= U'9') return {static_cast<char>('0' + (c - U'0')), false};
    if (c >= U'\uFF10' && c <= U'\uFF19') return {static_cast<char>('0' + (c - U'\uFF10')), false};
    if (c == U'\u00B9') return {'1', true};
    if (c == U'\u00B2') return {'2', true};
    if (c == U'\u00B3') return {'3', true};
    if (c == U'\u2070') return {'0', true};
    if (c >= U'\u2074' && c <= U'\u2079') return {static_cast<char>('4' + (c - U'\u2074')), true};
    if (c >= U'\u2080' && c <= U'\u2089') return {static_cast<char>('0' + (c - U'\u2080')), true};
    return {};
}

// Collects digit strings character by character: a point joins two digits
// of one kind, anything else ends the string.
class DigitStringReader {
public:
    void digit(char d, bool script) {
        if (!current_.empty() && script != script_) end_string();
        if (point_pending_) current_.push_back('.');
        point_pending_ = false;
        current_.push_back(d);
        script_ = script;
    }

    void character(char32_t c, bool raised) {
        DigitRead read = read_digit(c);
        if (read.digit != 0) return digit(read.digit, read.script || raised);
        if (c == U'.' && !current_.empty() && !point_pending_ && !raised) {
            point_pending_ = true;
            return;
        }
        end_string();
    }

    void end_string() {
        if (!current_.empty()) strings_.push_back(std::move(current_));
        current_.clear();
        point_pending_ = false;
    }

    std::vector<std::string> finish() {
        end_string();
        return std::move(strings_);
    }

private:
    std::vector<std::string> strings_;
    std::string current_;
    bool point_pending_ = false;
    bool script_ = false;
};

// A line of the drawing: runs on one page whose baselines lie within half
// a size of the line's first and that reach into its width, a raised or
// lowered digit drawn after the text (script digits are runs of their own,
// added once the lines are set) among them.
struct DrawnLine {
    std::uint32_t page = 0;
    float baseline = 0.0f;
    float size = 1.0f;
    float x0 = 0.0f;
    float x1 = 0.0f;
    std::vector<const TextRun*> runs;
};

float size_of(const TextRun& run) { return std::fmax(run.font_size, 1.0f); }

bool belongs_to(const DrawnLine& line, const TextRun& run) {
    if (line.page != run.page_index) return false;
    const float size = std::fmax(line.size, size_of(run));
    if (!(std::fabs(line.baseline - run.baseline) <= kSameLineBaselineOverSize * size)) return false;
    return run.x <= line.x1 + size && text_run_right_end(run) >= line.x0 - size;
}

// The runs by line, the lines in the order their first runs come.
std::vector<DrawnLine> drawn_lines(std::span<const TextRun> runs) {
    std::vector<DrawnLine> lines;
    for (const TextRun& run : runs) {
        if (run.text.empty()) continue;
        DrawnLine* home = nullptr;
        for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
            if (belongs_to(*it, run)) {
                home = &*it;
                break;
            }
        }
        if (home == nullptr) {
            lines.push_back(DrawnLine{run.page_index, run.baseline, size_of(run), run.x, run.x, {}});
            home = &lines.back();
        }
        home->x0 = std::fmin(home->x0, run.x);
        home->x1 = std::fmax(home->x1, text_run_right_end(run));
        home->runs.push_back(&run);
    }
    return lines;
}

}  // namespace

namespace {

std::vector<std::string> read_digit_strings(std::string_view text, bool scripts) {
    DigitStringReader reader;
    bool in_token = false;
    for (const Utf8Step step : Utf8Range(text)) {
        const char32_t c = step.valid ? step.scalar : U'\uFFFD';
        if (c == kPlaceholderOpen) in_token = true;
        if (in_token) {
            reader.end_string();
            if (c == kPlaceholderClose) in_token = false;
            continue;
        }
        if (!scripts && read_digit(c).script) {
            reader.end_string();
            continue;
        }
        reader.character(c, false);
    }
    return reader.finish();
}

}  // namespace

std::vector<std::string> digit_strings(std::string_view text) { return read_digit_strings(text, true); }

std::vector<std::string> baseline_digit_strings(std::string_view text) { return read_digit_strings(text, false); }

std::vector<std::string> drawn_digit_strings(std::span<const TextRun> runs) {
    // A character where it is drawn: a script digit's run is drawn into a
    // room its line's run leaves, so a line reads by characters, not runs.
    struct DrawnChar {
        float x = 0.0f;
        float right = 0.0f;
        float size = 1.0f;
        char32_t c = 0;
        bool raised = false;
    };
    DigitStringReader reader;
    for (const DrawnLine& line : drawn_lines(runs)) {
        std::vector<DrawnChar> chars;
        for (const TextRun* run : line.runs) {
            std::size_t n = 0;
            for ([[maybe_unused]] const Utf8Step step : Utf8Range(run->text)) ++n;
            std::size_t k = 0;
            for (const Utf8Step step : Utf8Range(run->text)) {
                const float x = text_run_char_x(*run, n, k);
                const float advance = k < run->advances.size() && run->advances.size() == n ? run->advances[k] : 0.0f;
                const bool raised = k < run->marker_flags.size() && run->marker_flags[k] != 0;
                chars.push_back({x, x + advance, size_of(*run), step.valid ? step.scalar : U'\uFFFD', raised});
                ++k;
            }
        }
        // A NaN x compares as nothing: the merge sort stays safe with it.
        stable_merge_sort(chars, [](const DrawnChar& a, const DrawnChar& b) { return a.x < b.x; });
        reader.end_string();
        const DrawnChar* previous = nullptr;
        for (const DrawnChar& ch : chars) {
            // Characters apart on their line read apart; touching, they read on.
            if (previous != nullptr &&
                !(ch.x - previous->right <= kTouchingGapOverSize * std::fmax(previous->size, ch.size))) {
                reader.end_string();
            }
            reader.character(ch.c, ch.raised);
            previous = &ch;
        }
    }
    return reader.finish();
}

std::optional<std::vector<std::pair<std::uint32_t, std::vector<std::string>>>> source_digit_strings_by_page(
    std::string_view source, std::span<const Glyph* const> glyphs) {
    // The pages of the glyphs' digits in text order, formulas left out.
    std::unordered_set<std::uint32_t> in_formula;
    for (const std::vector<std::uint32_t>& group :
         geometry::analyze_segment_glyph_runs(glyphs, geometry::typical_glyph_size(glyphs))) {
        in_formula.insert(group.begin(), group.end());
    }
    std::vector<std::uint32_t> digit_pages;
    std::vector<std::uint32_t> pages;
    for (const Glyph* glyph : glyphs) {
        pages.push_back(glyph->page_index);
        if (in_formula.contains(glyph->id)) continue;
        for (const Utf8Step step : Utf8Range(glyph->unicode)) {
            if (step.valid && read_digit(step.scalar).digit != 0) digit_pages.push_back(glyph->page_index);
        }
    }
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());

    // The source's characters, a token's as none, each digit with its page.
    struct SourceChar {
        char32_t c = 0;
        bool token = false;
        std::uint32_t page = 0;
    };
    std::vector<SourceChar> chars;
    std::size_t digits = 0;
    bool in_token = false;
    for (const Utf8Step step : Utf8Range(source)) {
        const char32_t c = step.valid ? step.scalar : U'\uFFFD';
        if (c == kPlaceholderOpen) in_token = true;
        SourceChar ch{c, in_token, 0};
        if (!in_token && read_digit(c).digit != 0) {
            if (digits >= digit_pages.size()) return std::nullopt;
            ch.page = digit_pages[digits++];
        }
        if (c == kPlaceholderClose) in_token = false;
        chars.push_back(ch);
    }
    if (digits != digit_pages.size()) return std::nullopt;

    std::vector<std::pair<std::uint32_t, std::vector<std::string>>> by_page;
    for (const std::uint32_t page : pages) {
        // A digit of another page ends a string as a token does: the
        // reader of this page does not see it.
        DigitStringReader reader;
        for (const SourceChar& ch : chars) {
            const bool digit = read_digit(ch.c).digit != 0;
            if (ch.token || (digit && ch.page != page)) {
                reader.end_string();
                continue;
            }
            reader.character(ch.c, false);
        }
        by_page.emplace_back(page, reader.finish());
    }
    return by_page;
}

bool numbers_keep_to_their_pages(std::string_view source, std::span<const Glyph* const> glyphs,
                                 std::span<const TextRun> runs) {
    if (glyphs.empty()) return true;
    const bool one_page = std::all_of(glyphs.begin(), glyphs.end(), [&](const Glyph* g) {
        return g->page_index == glyphs.front()->page_index;
    });
    if (one_page) return true;
    const auto by_page = source_digit_strings_by_page(source, glyphs);
    if (!by_page) return true;
    std::vector<TextRun> on_page;
    std::size_t counted = 0;
    for (const auto& [page, strings] : *by_page) {
        on_page.clear();
        for (const TextRun& run : runs) {
            if (run.page_index == page) on_page.push_back(run);
        }
        counted += on_page.size();
        if (drawn_digit_strings(on_page) != strings) return false;
    }
    // A run on a page the source does not stand on draws no number of it.
    if (counted == runs.size()) return true;
    std::vector<TextRun> elsewhere;
    for (const TextRun& run : runs) {
        const bool source_page = std::any_of(by_page->begin(), by_page->end(),
                                             [&](const auto& entry) { return entry.first == run.page_index; });
        if (!source_page) elsewhere.push_back(run);
    }
    return drawn_digit_strings(elsewhere).empty();
}

}  // namespace zvk::rewrite
