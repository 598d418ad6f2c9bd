// Why a glyph keeps its source drawing: one reason per row, with the word the
// reason is written as (into the JSON, the warnings and the coverage report),
// whether it marks text that is not prose, and the stage that sets it. Every
// pass that writes or compares a keep word goes through this table, so a
// reason added later cannot be missed by the coverage count.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace zvk {

// The order is the table's order; Count stays last and is no reason.
enum class KeepReason : unsigned char {
    // Glyphs the rewriter may never replace, from what extraction recorded.
    Unmapped,
    Formula,
    Vertical,
    Clipped,
    Annotation,
    Type3,
    // Glyphs segmentation leaves out of the translated text.
    Margin,
    TurnedPage,  // upright on a page shown turned, which segmentation does not read
    Ocr,
    Toc,
    Code,
    Figure,
    Table,
    // Kept by translation planning.
    References,
    // Kept while placing the translations.
    MathBlock,
    Punctuation,
    Whitespace,
    Kept,  // also the word of what is left over outside a CJK target
    EnglishBody,
    IncompleteList,
    SharedOperator,
    Unchanged,
    Name,
    Url,
    MissingGlyph,
    Folio,
    Tight,
    LineKept,
    Overflow,
    // The translation as drawn would not read each of the source's numbers
    // once and in order (one lost, split, run into another or moved).
    Numbers,
    // Overlay output: the gaps between the lines are too narrow for Chinese
    // of a readable size, so the paragraph keeps its English alone.
    NoInterlinearRoom,
    Invisible,  // not text at all: the word of a "non_text" disposition
    // Kept while writing the pages.
    Overlap,  // its run would be drawn over another translation or over ink that stays
    NoStream,
    NoFont,
    SharedStream,  // drawn by a stream that another page draws too
    Untranslated,  // what is left over in a translation into a CJK target
    Count
};

inline constexpr std::size_t kKeepReasonCount = static_cast<std::size_t>(KeepReason::Count);

struct KeepReasonRow {
    KeepReason reason;
    std::string_view word;  // exactly as written into records, JSON and warnings
    // Text kept for this reason is not English prose left in a body
    // paragraph: a skipped glyph, a region that is not prose, or English on
    // purpose. Every other reason with a letter counts as English body.
    bool not_prose;
    std::string_view stage;  // "extraction", "segmentation", "translation", "placement" or "output"
};

inline constexpr std::array<KeepReasonRow, kKeepReasonCount> kKeepReasons{{
    {KeepReason::Unmapped, "unmapped", true, "extraction"},
    {KeepReason::Formula, "formula", true, "extraction"},
    {KeepReason::Vertical, "vertical", true, "extraction"},
    {KeepReason::Clipped, "clipped", true, "extraction"},
    {KeepReason::Annotation, "annotation", true, "extraction"},
    {KeepReason::Type3, "type3", true, "extraction"},
    {KeepReason::Margin, "margin", true, "segmentation"},
    {KeepReason::TurnedPage, "turned-page", false, "segmentation"},
    {KeepReason::Ocr, "ocr", true, "segmentation"},
    {KeepReason::Toc, "toc", true, "segmentation"},
    {KeepReason::Code, "code", true, "segmentation"},
    {KeepReason::Figure, "figure", true, "segmentation"},
    {KeepReason::Table, "table", true, "segmentation"},
    {KeepReason::References, "references", true, "translation"},
    {KeepReason::MathBlock, "math-block", true, "placement"},
    {KeepReason::Punctuation, "punctuation", true, "placement"},
    {KeepReason::Whitespace, "whitespace", true, "placement"},
    {KeepReason::Kept, "kept", false, "placement"},
    {KeepReason::EnglishBody, "english-body", false, "placement"},
    {KeepReason::IncompleteList, "incomplete-list", false, "placement"},
    {KeepReason::SharedOperator, "shared-operator", false, "placement"},
    {KeepReason::Unchanged, "unchanged", true, "placement"},
    {KeepReason::Name, "name", true, "placement"},
    {KeepReason::Url, "url", true, "placement"},
    {KeepReason::MissingGlyph, "missing-glyph", false, "placement"},
    {KeepReason::Folio, "folio", true, "placement"},
    {KeepReason::Tight, "tight", false, "placement"},
    {KeepReason::LineKept, "line-kept", false, "placement"},
    {KeepReason::Overflow, "overflow", false, "placement"},
    {KeepReason::Numbers, "numbers", false, "placement"},
    {KeepReason::NoInterlinearRoom, "no room between the lines", false, "placement"},
    {KeepReason::Invisible, "invisible", false, "placement"},
    {KeepReason::Overlap, "overlap", false, "output"},
    {KeepReason::NoStream, "no-stream", false, "output"},
    {KeepReason::NoFont, "no-font", false, "output"},
    {KeepReason::SharedStream, "shared-stream", false, "output"},
    {KeepReason::Untranslated, "untranslated", false, "output"},
}};

// A reason without its row leaves a value-initialised row behind (the first
// reason, an empty word): both are caught here.
consteval bool keep_rows_in_order() {
    for (std::size_t i = 0; i < kKeepReasons.size(); ++i) {
        if (static_cast<std::size_t>(kKeepReasons[i].reason) != i || kKeepReasons[i].word.empty()) return false;
    }
    return true;
}
static_assert(keep_rows_in_order(), "every KeepReason needs its row, at its own index");

consteval bool keep_words_unique() {
    for (std::size_t i = 0; i < kKeepReasons.size(); ++i) {
        for (std::size_t j = i + 1; j < kKeepReasons.size(); ++j) {
            if (kKeepReasons[i].word == kKeepReasons[j].word) return false;
        }
    }
    return true;
}
static_assert(keep_words_unique(), "two keep reasons share a word");

constexpr const KeepReasonRow& keep_row(KeepReason reason) { return kKeepReasons[static_cast<std::size_t>(reason)]; }

// The word a reason is written as.
constexpr std::string_view keep_word(KeepReason reason) { return keep_row(reason).word; }

// The reason a word stands for, or none for a word that is no keep reason.
constexpr std::optional<KeepReason> keep_reason_of(std::string_view word) {
    for (const KeepReasonRow& row : kKeepReasons) {
        if (row.word == word) return row.reason;
    }
    return std::nullopt;
}

// The word is the reason's word: the comparison of a stored word with a
// reason, without looking the word up.
constexpr bool is_keep_word(std::string_view word, KeepReason reason) { return word == keep_word(reason); }

constexpr bool is_not_prose(KeepReason reason) { return keep_row(reason).not_prose; }

// A word that is no keep reason is not known to be anything but prose.
constexpr bool is_not_prose_word(std::string_view word) {
    const std::optional<KeepReason> reason = keep_reason_of(word);
    return reason && is_not_prose(*reason);
}

}  // namespace zvk
