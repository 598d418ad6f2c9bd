#include "rewrite/placement/number_survival.h"

#include <cmath>

#include "base/utf8.h"

namespace zvk::rewrite {

namespace {

// Multiples of the run's size: the next run reads on from the one before
// when its baseline lies this close to that one's and it starts this close
// to where that one ends (a reader sees no gap between the two).
constexpr float kSameLineBaselineOverSize = 0.2f;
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

bool reads_on_from(const TextRun& previous, const TextRun& run) {
    if (previous.page_index != run.page_index) return false;
    const float size = std::fmax(std::fmax(previous.font_size, run.font_size), 1.0f);
    if (!(std::fabs(previous.baseline - run.baseline) <= kSameLineBaselineOverSize * size)) return false;
    const float gap = run.x - text_run_right_end(previous);
    return std::fabs(gap) <= kTouchingGapOverSize * size;
}

}  // namespace

std::vector<std::string> digit_strings(std::string_view text) {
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
        reader.character(c, false);
    }
    return reader.finish();
}

std::vector<std::string> drawn_digit_strings(std::span<const TextRun> runs) {
    DigitStringReader reader;
    const TextRun* previous = nullptr;
    for (const TextRun& run : runs) {
        if (previous != nullptr && !reads_on_from(*previous, run)) reader.end_string();
        std::size_t k = 0;
        for (const Utf8Step step : Utf8Range(run.text)) {
            const bool raised = k < run.marker_flags.size() && run.marker_flags[k] != 0;
            reader.character(step.valid ? step.scalar : U'\uFFFD', raised);
            ++k;
        }
        if (!run.text.empty()) previous = &run;
    }
    return reader.finish();
}

}  // namespace zvk::rewrite
