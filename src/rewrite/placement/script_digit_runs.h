// Lowered and raised digits that the subscript pass set as runs of their
// own, taken back into the text of the line they hang on: a pass that sets
// a paragraph's lines again from their texts keeps each digit right after
// its letter, where the subscript pass finds it to lower it again.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "rewrite/placement/text_run.h"

namespace zvk::rewrite {

struct ScriptDigitFold {
    std::vector<const TextRun*> lines;  // every run but the script digits, in the given order
    std::vector<std::string> texts;     // each line's text, its script digits folded in
};

// A run of digits alone, at most 0.7 of the size of a run whose baseline
// lies more than 0.1 and at most 0.45 of that size above or below its own,
// and that starts within that size of the run's extent: a script digit of
// that line (the nearest such by x), put into its text before the first
// character that stands at or right of the digit's x. Digits at one x keep
// their order in `runs`. A line whose advances do not number its characters
// takes no digits.
ScriptDigitFold fold_script_digit_runs(std::span<const TextRun* const> runs);

}  // namespace zvk::rewrite
