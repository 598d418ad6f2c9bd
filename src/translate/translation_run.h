// The translation stage of a document: which units need a request at all,
// answers from the checkpoint and from units of the same text (or of the
// same text but for its protected spans), batches on a pool of workers that
// take every request of the run as it becomes due, a second try for failed
// batches, still-English paragraphs sent alone, and the assembled outcome.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/core_error.h"
#include "base/interrupt.h"
#include "base/options.h"
#include "content/records.h"
#include "segment/segmentation.h"
#include "translate/outcome.h"
#include "translator/select.h"

namespace zvk {

// A unit whose glyphs are mostly mathematics: at least three glyphs in math
// fonts (footnote markers in them count as letters), at most seven ASCII
// letters in other fonts, and more of the former; never one whose text
// holds a placeholder (its formulas go as tokens, its words as text).
// Glyph ids that `glyph_index` does not hold are skipped.
bool is_mostly_math_unit(const Segment& unit, std::span<const Glyph> glyphs,
                         const std::unordered_map<std::uint32_t, std::size_t>& glyph_index);

// A follower's answer from its leader's (two units whose protected texts
// are the same): the answer with each of the leader's spans `from` replaced
// by the follower's span of the same index in `to`. Each span of the leader
// must stand in the answer exactly once where no ASCII letter or digit is
// glued to it, and the spans must be distinct and not overlap; otherwise
// nothing, and the follower is asked itself.
std::optional<std::string> answer_with_spans_of(std::string_view answer, const std::vector<std::string>& from,
                                                const std::vector<std::string>& to);

// How the calling thread watches a run. While workers translate, it asks
// `keep_going` about every 50 ms; once that says no, no more work is handed
// out, `stop` is raised (the translator's requests and pauses end at once),
// the workers are joined and the run fails with "interrupted". Batches that
// finished before keep their checkpoint lines. Without `keep_going` the run
// is not watched and the calling thread works as one of the workers.
//
// `workers_started`, when set, is called once per run as soon as every
// worker of its pool is taking requests (at once when the run sends none,
// and at its end whatever happened before): the caller starts there what it
// runs beside the run and what would otherwise hold up the workers' start.
// It may be called on any of the run's threads.
struct RunWatch {
    std::function<bool()> keep_going;
    std::shared_ptr<std::atomic<bool>> stop;
    std::function<void()> workers_started;
};

inline constexpr std::string_view kRunInterrupted = kInterrupted;

// Translates units already planned from `document` (their reference glyphs
// marked), on up to `jobs` (1 to 8) workers, and assembles the outcome. A
// unit whose text is blank, holds no letter (holds_no_letter) or none
// outside its protected spans, is an
// equation number (is_equation_number_text), is a journal's volume line
// (is_volume_line_text), is only links, or is mostly
// mathematics costs no request and keeps its source. A failed batch never
// ends the run: its units keep their source and the
// document gets a diagnostic per unit. The run fails when assembly does,
// when a worker stops on an unexpected fault, and when no unit got a
// translation because the service refused the key (its 401 or 403 error).
Result<TranslationOutcome> translate_planned_units(ExtractedDocument& document, std::span<const Segment> units,
                                                   const std::unordered_set<std::uint32_t>& reference_glyphs,
                                                   const TranslateOptions& options,
                                                   const TranslatorBackend& translator, unsigned jobs,
                                                   const RunWatch& watch = {},
                                                   DispositionTexts texts = DispositionTexts::Kept);

// The translation stage of `translate` and `save`: plans the units
// (plan_translation_units) and translates them (translate_planned_units).
// `jobs` is the resolved worker count, which the caller reads from the
// options; `texts` says whether the glyphs' dispositions carry their text.
Result<TranslationOutcome> translate_document(ExtractedDocument& document, const TranslateOptions& options,
                                              const TranslatorBackend& translator, unsigned jobs,
                                              const RunWatch& watch = {},
                                              DispositionTexts texts = DispositionTexts::Kept);

}  // namespace zvk
