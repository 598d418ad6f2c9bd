// The checkpoint cache: a file of JSON lines, named by ZVK_TRANSLATE_CHECKPOINT,
// that lets a repeated run reuse the answers of earlier runs, and the
// in-memory cache of one run that it fills.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "segment/segmentation.h"

namespace zvk {

// Source text (exact bytes) to translation; one per run, touched only by the
// calling thread.
using TranslationCache = std::unordered_map<std::string, std::string>;

// One unit's answer from a batch request.
struct BatchAnswer {
    std::size_t unit_index = 0;  // position in the run's unit list
    std::string translated;
    // Set when every request for the unit failed and `translated` is only its
    // source kept as it was; `error` then holds the last failure's display
    // text. Such an answer is reported by the run and never stored: a later
    // run would otherwise take the English for a translation.
    bool source_kept = false;
    std::string error;
    // With source_kept: the service answered other parts of the unit's batch
    // and refused every request that held this unit. Asking it once more
    // alone would only be refused again.
    bool refused = false;
};

// One line of the file, as read.
struct CheckpointEntry {
    std::string source;
    std::string translated;
};

// The compact line (no "\n") stored for one answer: "source", "target_lang"
// and "translated", keys in byte order.
std::string checkpoint_line(std::string_view source, std::string_view target_lang,
                            std::string_view translated);

// A line of the file holds one paragraph and its translation, a few
// kilobytes. One of many megabytes is damage (or a file that is no
// checkpoint): it is skipped unread rather than held in memory whole.
inline constexpr std::size_t kMaxCheckpointLineBytes = std::size_t{16} << 20;

// The usable entries of a checkpoint text for a run into `target_lang`, in
// file order. A line is used when it is valid UTF-8 and one JSON object with
// string members "source" and "translated" and, if it has one, a string
// "target_lang" equal to the run's (older lines have none and match). Other
// lines, a torn last line and lines longer than kMaxCheckpointLineBytes
// among them, are skipped one by one.
std::vector<CheckpointEntry> read_checkpoint_entries(std::string_view text,
                                                     std::string_view target_lang);

// The source texts a run may look up in its cache; views into its units.
using CheckpointSources = std::unordered_set<std::string_view>;

// Fills the run's cache from the file named by ZVK_TRANSLATE_CHECKPOINT: each
// usable entry (read_checkpoint_entries) whose source is one of `sources`,
// with its translation normalised, a later line replacing an earlier one with
// the same source. The file is read in pieces and the entries of other texts
// are passed over, so that a file of many runs costs no more memory than this
// run's entries. True when the file was read, even without a usable line;
// false when the variable is unset or empty or the file can't be read or is
// no regular file (a FIFO would block, a device might never end). Never fails.
bool load_checkpoint_cache(TranslationCache& cache, std::string_view target_lang,
                           const CheckpointSources& sources);

// A cached translation may stand as the unit's answer: its placeholder
// tokens are the source's (placeholder_tokens_match), it is not oversized
// (is_oversized_answer), it keeps the source's comma-list items, and it
// either holds 8 or more CJK characters or is neither still English nor
// faulty by the answer tests (needs_translation_again for `target_lang`, the
// run's). One refused is asked of the service again.
bool accept_cached_translation(std::string_view source, std::string_view cached, std::string_view target_lang);

// Appends one line per answer to the file named by ZVK_TRANSLATE_CHECKPOINT
// (read at the time of the call; unset or empty: nothing), as one write under
// a process-wide lock, so that the blocks of concurrent batches never mix.
// Answers with `source_kept` are left out. A path that names no regular file
// (a FIFO, a device, a directory) is left alone. Never fails: the run goes on
// without the lines, and what is returned is the warning for the caller when
// they could not be written ("the checkpoint file '{path}' cannot be written
// ({reason}): ..."), none otherwise.
std::optional<std::string> append_checkpoint(std::span<const Segment> units, std::span<const BatchAnswer> answers,
                                             std::string_view target_lang);

}  // namespace zvk
