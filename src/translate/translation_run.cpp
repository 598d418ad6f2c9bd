#include "translate/translation_run.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/interrupt.h"
#include "base/text.h"
#include "base/utf8.h"
#include "base/workers.h"
#include "geometry/glyph_classes.h"
#include "segment/form_rows.h"
#include "translate/answer_quality.h"
#include "translate/batches.h"
#include "translate/checkpoint.h"
#include "translate/placeholders.h"
#include "translate/planning.h"
#include "translate/prompts.h"
#include "translate/proper_names.h"
#include "translate/request_queue.h"
#include "translate/retries.h"
#include "translate/heading_numbers.h"
#include "translator/placeholder_token.h"
#include "translator/request_budget.h"

namespace zvk {

namespace {

constexpr std::size_t kDiagnosticSourceChars = 80;
// Paragraphs the warning of a partly failed run names, and how much of each.
constexpr std::size_t kNamedFailures = 3;
constexpr std::size_t kNamedChars = 40;

std::string first_chars(std::string_view text, std::size_t count) {
    std::size_t taken = 0;
    for (const Utf8Step step : Utf8Range(text)) {
        if (taken == count) return std::string(text.substr(0, step.offset));
        ++taken;
    }
    return std::string(text);
}

// A paragraph's first characters, with "..." when there is more.
std::string beginning_of(std::string_view source) {
    const std::string first = first_chars(source, kNamedChars);
    return first.size() < source.size() ? first + "..." : first;
}

void add_unchanged_diagnostic(ExtractedDocument& document, const Segment& unit, std::string_view error) {
    document.diagnostics.push_back(
        {unit.page_index, "left a paragraph unchanged after the translation request failed: " +
                              first_chars(unit.source, kDiagnosticSourceChars) + " (" + std::string(error) + ")"});
}

// A refused key fails every request alike; a run that translated nothing
// because of it must say so instead of returning the English as a result.
std::optional<std::string> authentication_failure(std::string_view error) {
    for (const char* status : {"HTTP status 401", "HTTP status 403"}) {
        if (error.find(status) != std::string_view::npos) return std::string(error);
    }
    return std::nullopt;
}

constexpr std::string_view kTranslationPrefix = "translation failed: ";

// The cause of an error text, without the prefix every translation error
// display carries.
std::string failure_cause(std::string_view error) {
    if (error.starts_with(kTranslationPrefix)) error.remove_prefix(kTranslationPrefix.size());
    return std::string(error);
}

// A failure's text as the warning counts it: its cause, without the place
// in the answer where a JSON reader stopped (each answer stops elsewhere,
// and they are one reason).
std::string failure_reason(std::string_view error) {
    std::string cause = failure_cause(error);
    const std::size_t at = cause.rfind(" at line ");
    if (at != std::string::npos && cause.find(" column ", at) != std::string::npos) cause.erase(at);
    return cause;
}

// Why a request the run ended once its service had failed too many
// requests in a row failed, as the warning counts it.
std::string gave_up_reason(const std::optional<std::string>& last_failure) {
    return "the service kept failing (last failure: " + last_failure.value_or("unknown") + ")";
}

// Why an untranslated answer failed, as the warning counts it.
std::string untranslated_reason(UntranslatedAnswer verdict, std::string_view target_lang) {
    if (verdict == UntranslatedAnswer::Unchanged) return "the source came back untranslated";
    return "the answer was English, not " + language_display_name(target_lang);
}

// The error of a run in which no answer came in the target language.
CoreError no_answer_in_target(std::string_view target_lang, const std::string& detail) {
    return CoreError::translation("no answer came back in " + language_display_name(target_lang) + ": " + detail);
}

// The records the name tests read (sources and pages, in unit order),
// without the glyph ids the outcome's records carry.
std::vector<TranslationRecord> name_test_records(std::span<const Segment> units) {
    std::vector<TranslationRecord> records;
    records.reserve(units.size());
    for (const Segment& unit : units) records.push_back({unit.id, unit.page_index, {}, unit.source, {}});
    return records;
}

void count_failure_reason(std::vector<std::pair<std::string, std::size_t>>& reasons, std::string reason) {
    for (auto& [text, count] : reasons) {
        if (text == reason) {
            ++count;
            return;
        }
    }
    reasons.emplace_back(std::move(reason), 1);
}

// Failed requests in a row that end the run: two per worker, and never
// fewer than 12, so that a service failing even one request in three does
// not end it by chance (0.3^12 is about 5e-7), while one that fails every
// request does within a round or three of attempts (a request that ran out
// of time counts twice).
std::size_t consecutive_failure_limit(unsigned jobs) { return std::max<std::size_t>(2 * std::size_t{jobs}, 12); }

// The answers of one batch request, split into the answers that count and
// the units whose requests all failed (their error text).
struct BatchOutcome {
    std::vector<std::pair<std::size_t, std::string>> pairs;
    std::vector<std::pair<std::size_t, std::string>> flagged;
    // Those of the flagged units the service refused while it answered
    // their neighbours.
    std::vector<std::size_t> refused;
};

BatchOutcome split_answers(std::vector<BatchAnswer>&& answers) {
    BatchOutcome out;
    for (BatchAnswer& answer : answers) {
        if (answer.source_kept) {
            if (answer.refused) out.refused.push_back(answer.unit_index);
            out.flagged.emplace_back(answer.unit_index, std::move(answer.error));
        } else {
            out.pairs.emplace_back(answer.unit_index, std::move(answer.translated));
        }
    }
    return out;
}

// The span at `at` stands alone in the text: no ASCII letter or digit glued
// to it where it begins or ends with one ("1" in "12" is none).
bool stands_alone(std::string_view text, std::size_t at, std::size_t length) {
    auto glued = [](char c) {
        return is_ascii_letter(static_cast<unsigned char>(c)) || is_ascii_digit(static_cast<unsigned char>(c));
    };
    if (glued(text[at]) && at > 0 && glued(text[at - 1])) return false;
    const std::size_t end = at + length;
    return !(glued(text[end - 1]) && end < text.size() && glued(text[end]));
}

}  // namespace

std::optional<std::string> answer_with_spans_of(std::string_view answer, const std::vector<std::string>& from,
                                                const std::vector<std::string>& to) {
    if (from.size() != to.size()) return std::nullopt;
    if (from == to) return std::string(answer);
    std::vector<std::pair<std::size_t, std::size_t>> places;  // (byte offset, span index)
    for (std::size_t i = 0; i < from.size(); ++i) {
        const std::string& span = from[i];
        if (span.empty() || std::find(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(i), span) !=
                                from.begin() + static_cast<std::ptrdiff_t>(i))
            return std::nullopt;
        std::optional<std::size_t> found;
        for (std::size_t at = answer.find(span); at != std::string_view::npos; at = answer.find(span, at + 1)) {
            if (!stands_alone(answer, at, span.size())) continue;
            if (found) return std::nullopt;
            found = at;
        }
        if (!found) return std::nullopt;
        places.emplace_back(*found, i);
    }
    std::sort(places.begin(), places.end());
    std::string out;
    std::size_t from_byte = 0;
    for (const auto& [at, i] : places) {
        if (at < from_byte) return std::nullopt;  // two spans overlap
        out.append(answer, from_byte, at - from_byte);
        out += to[i];
        from_byte = at + from[i].size();
    }
    out.append(answer, from_byte);
    return out;
}

bool is_mostly_math_unit(const Segment& unit, std::span<const Glyph> glyphs,
                         const std::unordered_map<std::uint32_t, std::size_t>& glyph_index) {
    if (unit.glyph_ids.empty() || glyphs.empty()) return false;
    // Formulas written as placeholders go as tokens: the few words around
    // them ("and thus ⟦0⟧.") are what is sent.
    if (unit.source.find(kOpenMark) != std::string::npos) return false;
    std::size_t letters = 0;
    std::size_t math = 0;
    for (const std::uint32_t id : unit.glyph_ids) {
        const auto found = glyph_index.find(id);
        if (found == glyph_index.end()) continue;
        const Glyph& glyph = glyphs[found->second];
        if (!geometry::is_math_font_glyph(glyph) || geometry::is_footnote_marker_text(glyph.unicode)) {
            for (const char c : glyph.unicode) letters += is_ascii_letter(static_cast<unsigned char>(c)) ? 1 : 0;
        } else {
            ++math;
        }
    }
    return math >= 3 && letters <= 7 && math > letters;
}

Result<TranslationOutcome> translate_planned_units(ExtractedDocument& document, std::span<const Segment> planned,
                                                   const std::unordered_set<std::uint32_t>& reference_glyphs,
                                                   const TranslateOptions& options,
                                                   const TranslatorBackend& translator, unsigned jobs,
                                                   const RunWatch& watch, DispositionTexts texts) {
    // A numbered heading goes out as its title alone and gets its number
    // back in front of the answer; everything below works on the texts sent
    // (requests, cache, checkpoint), the outcome on the planned units.
    std::vector<std::optional<HeadingNumber>> splits(planned.size());
    std::vector<Segment> sent(planned.begin(), planned.end());
    for (std::size_t k = 0; k < planned.size(); ++k) {
        splits[k] = split_heading_number(planned[k].source);
        if (splits[k]) sent[k].source = std::string(splits[k]->title);
    }
    const std::span<const Segment> units = sent;
    jobs = std::clamp(jobs, 1u, 8u);
    // The caller hears once that the workers are taking requests, on every
    // way out of the run too, so that nothing it holds back waits for ever.
    struct StartNotice {
        const std::function<void()>& call;
        std::atomic<bool> given{false};
        void give() {
            if (call && !given.exchange(true)) call();
        }
        ~StartNotice() {
            try {
                give();
            } catch (...) {
                // A caller's notice that fails on the way out is lost, never
                // thrown out of a destructor.
            }
        }
    } started{watch.workers_started};
    // Set once the watcher says stop: workers take no more work.
    std::atomic<bool> interrupted{false};
    RequestBudget* budget = translator.budget();
    if (budget != nullptr) budget->set_limit(consecutive_failure_limit(jobs));
    auto given_up = [&] { return budget != nullptr && budget->spent(); };
    // Set when the budget was spent while batches were still waiting.
    std::atomic<bool> work_left{false};
    // The first failure a request reported, in the order they came.
    std::mutex failure_lock;
    std::optional<std::string> first_failure;
    auto note_failure = [&](std::string_view error) {
        if (is_stopped_failure(error)) return;
        const std::lock_guard lock(failure_lock);
        if (!first_failure) first_failure = failure_cause(error);
    };
    // Batches answered in a row, before any answer came in the target
    // language, with nothing but the source again or other English: a
    // service that echoes (a misnamed model, a proxy that returns what it
    // is sent) answers every request as an outage fails it, and is given up
    // on after as many of them as the budget allows failures in a row,
    // rather than be asked for every paragraph and each again alone.
    const bool cjk_target = is_cjk_target(options.target_lang);
    // Every request of the run waits here for a worker (translation_run's
    // keys below).
    RequestQueue queue;
    std::mutex untranslated_lock;
    std::size_t untranslated_in_a_row = 0;
    bool target_answer_seen = false;
    std::atomic<bool> untranslated_stop{false};
    auto judge_batch = [&](std::span<const BatchAnswer> answered) {
        if (!cjk_target) return;
        bool in_target = false;
        bool untranslated = false;
        for (const BatchAnswer& answer : answered) {
            if (answer.source_kept) continue;
            if (holds_target_script_letter(answer.translated, options.target_lang)) {
                in_target = true;
            } else if (judge_untranslated_answer(units[answer.unit_index].source, answer.translated,
                                                 options.target_lang) != UntranslatedAnswer::No) {
                untranslated = true;
            }
        }
        const std::lock_guard lock(untranslated_lock);
        if (in_target) target_answer_seen = true;
        if (target_answer_seen) {
            untranslated_in_a_row = 0;
        } else if (untranslated && ++untranslated_in_a_row >= consecutive_failure_limit(jobs)) {
            untranslated_stop.store(true);
            queue.stop();
        }
    };
    // The first checkpoint write that failed: the caller warns once, however
    // many batches found the file unwritable.
    std::optional<std::string> checkpoint_warning;
    auto store = [&](std::span<const BatchAnswer> answered) {
        std::optional<std::string> failed = append_checkpoint(units, answered, options.target_lang);
        if (!failed) return;
        const std::lock_guard lock(failure_lock);
        if (!checkpoint_warning) checkpoint_warning = std::move(failed);
    };
    auto pool = [&](unsigned count, const std::function<Result<void>(unsigned)>& body) -> Result<void> {
        if (!watch.keep_going) return run_workers(count, body);
        return run_workers_watched(count, body, watch.keep_going, [&] {
            interrupted.store(true);
            if (watch.stop) watch.stop->store(true);
            queue.stop();
        });
    };
    auto stop_check = [&]() -> Result<void> {
        if (interrupted.load()) return fail(CoreError::message(std::string(kRunInterrupted)));
        return {};
    };
    std::unordered_map<std::uint32_t, std::size_t> glyph_index;
    glyph_index.reserve(document.glyphs.size());
    for (std::size_t i = 0; i < document.glyphs.size(); ++i) glyph_index.try_emplace(document.glyphs[i].id, i);

    std::vector<ProtectedText> protected_texts;
    protected_texts.reserve(units.size());
    for (const Segment& unit : units) protected_texts.push_back(protect_text(unit.source, options.glossary));

    AnswerList answers(units.size());
    // A long book's units take a while before the first request: an
    // interrupted call ends between these steps.
    ZVK_TRY(check_interrupt());
    std::vector<bool> is_reference(units.size(), false);
    for (std::size_t k = 0; k < units.size(); ++k) {
        is_reference[k] = std::any_of(units[k].glyph_ids.begin(), units[k].glyph_ids.end(),
                                      [&](std::uint32_t id) { return reference_glyphs.contains(id); });
        if (is_reference[k]) answers[k] = units[k].source;
    }

    for (std::size_t k = 0; k < units.size(); ++k) {
        if (answers[k]) continue;
        const Segment& unit = units[k];
        // A text of no letter (an equation number, a formula placeholder, a
        // dash), an equation number with its appendix letter, a form's line
        // number or a journal's volume line holds nothing to translate: the
        // service would only answer it with words of its own.
        if (holds_no_letter(unit.source) || is_equation_number_text(unit.source) ||
            is_line_number_text(unit.source) ||
            is_volume_line_text(unit.source) || is_link_only_text(unit.source) ||
            is_mostly_math_unit(unit, document.glyphs, glyph_index)) {
            answers[k] = unit.source;
            continue;
        }
        // Nor does a text whose letters all sit in protected spans (a
        // citation, a version, an address beside a number, a footnote mark
        // over a formula): the service would get tokens and punctuation
        // alone. It keeps its text, with a glossary term's target in place
        // of the term, as an answer that copied the tokens would have.
        const ProtectedText& prot = protected_texts[k];
        if (holds_no_letter(prot.text)) {
            auto restored = restore_placeholders(prot.text, prot.originals);
            answers[k] = restored ? std::move(*restored) : unit.source;
        }
    }

    // The units a translation is asked for, of the checkpoint or the
    // service; the others keep their source on purpose.
    std::vector<bool> asked(units.size());
    for (std::size_t k = 0; k < units.size(); ++k) asked[k] = !answers[k];

    ZVK_TRY(check_interrupt());
    std::uint64_t calls = 0;
    std::uint64_t cache_hits = 0;
    // Units whose answer came from a request or the cache, not their source.
    std::size_t translated_units = 0;
    TranslationCache cache;
    CheckpointSources wanted;
    for (std::size_t k = 0; k < units.size(); ++k) {
        if (!answers[k]) wanted.insert(units[k].source);
    }
    if (load_checkpoint_cache(cache, options.target_lang, wanted)) {
        for (std::size_t k = 0; k < units.size(); ++k) {
            if (answers[k]) continue;
            const auto found = cache.find(units[k].source);
            if (found == cache.end()) continue;
            if (accept_cached_translation(units[k].source, found->second, options.target_lang)) {
                answers[k] = found->second;
                ++cache_hits;
                ++translated_units;
            } else {
                // A refused entry must not answer this text's duplicates
                // later, when the text's own batch fails.
                cache.erase(found);
            }
        }
    }

    ZVK_TRY(check_interrupt());
    std::vector<std::vector<std::size_t>> batches;
    std::vector<bool> batched(units.size(), false);
    // A text that differs from an earlier one only inside its protected
    // spans ("Figure 3." and "Figure 5.", "Page 1 of 12" on every page) is
    // the same question to the service: only the first, its leader, is
    // sent, and each follower takes the leader's final answer with its own
    // spans in place (answer_with_spans_of). A follower whose spans cannot
    // be placed so, or whose leader got no translation, is sent after all,
    // in a batch of its leader's followers once the leader has its answer.
    std::vector<std::vector<std::size_t>> followers_of(units.size());
    // The batch slot of each leader's followers sent after all, and the
    // batch and place of every batched unit (for that batch's key).
    std::vector<std::size_t> follower_slot(units.size(), 0);
    std::vector<std::size_t> slot_leader;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> place_of(units.size());
    {
        std::unordered_set<std::string_view> seen;
        std::unordered_map<std::string_view, std::size_t> leader_of_text;
        std::vector<std::size_t> current;
        const std::size_t size = static_cast<std::size_t>(std::max<std::uint64_t>(options.batch_size, 1));
        for (std::size_t k = 0; k < units.size(); ++k) {
            if (answers[k] || !seen.insert(units[k].source).second) continue;
            const auto [leader, first] = leader_of_text.try_emplace(protected_texts[k].text, k);
            if (!first) {
                followers_of[leader->second].push_back(k);
                continue;
            }
            place_of[k] = {static_cast<std::uint32_t>(batches.size()), static_cast<std::uint32_t>(current.size())};
            current.push_back(k);
            batched[k] = true;
            if (current.size() == size) batches.push_back(std::exchange(current, {}));
        }
        if (!current.empty()) batches.push_back(std::move(current));
        // Slots after the batches, in leader order, filled by the run.
        for (std::size_t k = 0; k < units.size(); ++k) {
            if (followers_of[k].empty()) continue;
            follower_slot[k] = batches.size();
            batches.emplace_back();
        }
        slot_leader.assign(batches.size(), units.size());
        for (std::size_t k = 0; k < units.size(); ++k) {
            if (!followers_of[k].empty()) slot_leader[follower_slot[k]] = k;
        }
    }
    const std::size_t batched_count = static_cast<std::size_t>(std::count(batched.begin(), batched.end(), true));

    const BatchInputs inputs{units, protected_texts, options, translator};
    std::map<std::size_t, std::string> flagged;  // unit index to its last error
    // Units the service refused in every request while answering others: not
    // sent alone once more below, where they would only be refused again.
    std::vector<bool> refused(units.size(), false);
    // Texts left unchanged by a failure, each with the failure's text.
    std::unordered_map<std::string_view, std::string> failed_sources;
    std::optional<std::string> auth_error;
    auto note_error = [&](std::string_view error) {
        if (!auth_error) auth_error = authentication_failure(error);
        note_failure(error);
    };
    auto apply = [&](BatchOutcome&& outcome) {
        for (auto& [index, error] : outcome.flagged) {
            note_error(error);
            flagged[index] = std::move(error);
        }
        for (const std::size_t index : outcome.refused) {
            if (index < units.size()) refused[index] = true;
        }
        for (const auto& pair : outcome.pairs) {
            if (pair.first < units.size()) flagged.erase(pair.first);
        }
        translated_units += outcome.pairs.size();
        apply_batch_results(units, answers, cache, outcome.pairs);
    };

    // Every request of the run is a task on one queue, taken by the first
    // free worker: the first pass of every batch, the follow-ups of each
    // batch as its answers come, the second try of a batch as soon as its
    // first failed, and the paragraphs sent alone as soon as their batch
    // ended. The keys keep one worker to the order of a run in passes (every
    // first pass, then the second tries, then the paragraphs alone, each in
    // batch or unit order); the results are merged in that order below,
    // whatever order the answers came in.
    constexpr std::uint32_t kFirstPass = 0;
    constexpr std::uint32_t kSecondTry = 1;
    constexpr std::uint32_t kAlone = 2;
    // Below a batch's key, after the two steps of its own (its request and
    // what settles it): the followers of its units that are sent after all.
    constexpr std::uint32_t kFollowersStep = 2;
    std::atomic<std::uint64_t> shared_calls{0};
    const BatchTasks tasks{inputs, queue, shared_calls};
    // Each slot is written by the one task that settles its batch or unit.
    std::vector<std::optional<BatchOutcome>> first_pass(batches.size());
    std::vector<char> failed_first(batches.size(), 0);
    // Why each batch failed in the first pass, for those not tried again.
    std::vector<std::string> first_errors(batches.size());
    std::vector<std::optional<Result<std::vector<BatchAnswer>>>> second_try(batches.size());
    std::vector<std::optional<std::string>> alone(units.size());

    // The answers followers take from their leaders (by unit).
    std::vector<std::optional<std::string>> follower_answers(units.size());
    std::function<void(std::size_t)> post_first_pass;
    // Leader j has its final answer (none: it got no translation): its
    // followers take it, or are sent after all.
    auto leader_settled = [&](std::size_t j, const std::optional<std::string>& final_text) {
        if (followers_of[j].empty()) return;
        const bool usable = final_text && !needs_translation_again(units[j].source, *final_text, options.target_lang);
        std::vector<std::size_t> ask;
        for (const std::size_t k : followers_of[j]) {
            std::optional<std::string> moved;
            if (usable) moved = answer_with_spans_of(*final_text, protected_texts[j].originals, protected_texts[k].originals);
            if (!moved) {
                ask.push_back(k);
                continue;
            }
            // Stored as its own line, so that a later run finds this text.
            BatchAnswer kept;
            kept.unit_index = k;
            kept.translated = *moved;
            store(std::span(&kept, 1));
            follower_answers[k] = std::move(moved);
        }
        if (ask.empty()) return;
        batches[follower_slot[j]] = std::move(ask);
        post_first_pass(follower_slot[j]);
    };
    // A unit whose batch ended with its answer still English is sent alone
    // once more; so is one whose batch failed twice (its answer is its
    // source), but not one the service refused while answering others.
    // `batch_text` is its batch's answer, none when it kept its source.
    auto send_alone = [&](std::size_t k, std::optional<std::string> batch_text) {
        queue.post({kAlone, static_cast<std::uint32_t>(k)}, [&, k, batch_text = std::move(batch_text)] {
            if (given_up()) return;
            std::uint64_t own_calls = 0;
            auto text = retranslate_paragraph_alone(units[k].source, options, translator, own_calls);
            shared_calls.fetch_add(own_calls);
            if (!text) {
                leader_settled(k, batch_text);
                return;
            }
            // This answer replaces the batch's for good: a later run must
            // find it in the file rather than pay for it again.
            BatchAnswer kept;
            kept.unit_index = k;
            kept.translated = *text;
            store(std::span(&kept, 1));
            leader_settled(k, text);
            alone[k] = std::move(*text);
        });
    };
    auto settle_answers = [&](std::span<const BatchAnswer> answered) {
        for (const BatchAnswer& answer : answered) {
            const std::size_t k = answer.unit_index;
            if (k >= units.size()) continue;
            const std::string& text = answer.source_kept ? units[k].source : answer.translated;
            std::optional<std::string> batch_text;
            if (!answer.source_kept) batch_text = answer.translated;
            if (!answer.refused && needs_translation_again(units[k].source, text, options.target_lang)) {
                send_alone(k, std::move(batch_text));
            } else {
                leader_settled(k, batch_text);
            }
        }
    };
    auto second_try_done = [&](std::size_t b) {
        return [&, b](Result<std::vector<BatchAnswer>> answered) {
            if (answered) {
                store(*answered);
                settle_answers(*answered);
            } else {
                for (const std::size_t k : batches[b]) {
                    if (needs_translation_again(units[k].source, units[k].source, options.target_lang)) {
                        send_alone(k, std::nullopt);
                    } else {
                        leader_settled(k, std::nullopt);
                    }
                }
            }
            second_try[b] = std::move(answered);
        };
    };
    auto first_pass_done = [&](std::size_t b) {
        return [&, b](Result<std::vector<BatchAnswer>> answered) {
            if (answered) {
                store(*answered);
                judge_batch(*answered);
                for (const BatchAnswer& answer : *answered) {
                    if (answer.source_kept) note_failure(answer.error);
                }
                settle_answers(*answered);
                first_pass[b] = split_answers(std::move(*answered));
                return;
            }
            first_errors[b] = answered.error().display();
            note_failure(first_errors[b]);
            failed_first[b] = 1;
            queue.post({kSecondTry, static_cast<std::uint32_t>(b)}, [&, b] {
                // Not tried again once the run gave up on the service.
                if (given_up()) return;
                post_batch_with_retries(tasks, batches[b], {kSecondTry, static_cast<std::uint32_t>(b)},
                                        second_try_done(b));
            });
        };
    };
    // A batch's first pass, under the key of its place: a batch of
    // followers comes right after its leader's batch.
    post_first_pass = [&](std::size_t b) {
        if (batches[b].empty()) return;
        TaskKey key{kFirstPass, static_cast<std::uint32_t>(b)};
        if (const std::size_t j = slot_leader[b]; j < units.size())
            key = {kFirstPass, place_of[j].first, kFollowersStep, place_of[j].second};
        queue.post(key, [&, b, key] {
            if (untranslated_stop.load()) return;
            if (given_up()) {
                // Work no request was ever made for.
                work_left.store(true);
                return;
            }
            post_batch_with_retries(tasks, batches[b], key, first_pass_done(b));
        });
    };
    if (!batches.empty()) {
        for (std::size_t b = 0; b < batches.size(); ++b) post_first_pass(b);
        // No more workers than paragraphs that can be asked about at once.
        const unsigned workers = static_cast<unsigned>(std::min<std::size_t>(jobs, batched_count));
        std::atomic<unsigned> taking{0};
        const Result<void> pooled = pool(workers, [&](unsigned) {
            if (taking.fetch_add(1) + 1 == workers) started.give();
            return queue.work();
        });
        calls += shared_calls.load();
        if (auto stopped = stop_check(); !stopped) return fail(stopped.error());
        if (!pooled) return fail(pooled.error());
    }
    // A run that sent nothing, or one of whose workers found no thread and
    // ran after the others.
    started.give();
    if (untranslated_stop.load()) {
        return fail(no_answer_in_target(options.target_lang,
                                        "the answers to " + std::to_string(consecutive_failure_limit(jobs)) +
                                            " batches in a row were the source again or other English, so "
                                            "the run stopped"));
    }
    for (auto& outcome : first_pass) {
        if (outcome) apply(std::move(*outcome));
    }

    // The second tries, in batch order.
    for (std::size_t b = 0; b < batches.size(); ++b) {
        if (!failed_first[b]) continue;
        if (!second_try[b]) {
            // Not tried again: the run gave up on the service first.
            for (const std::size_t k : batches[b]) flagged.try_emplace(k, first_errors[b]);
            continue;
        }
        Result<std::vector<BatchAnswer>>& answered = *second_try[b];
        if (answered) {
            apply(split_answers(std::move(*answered)));
            continue;
        }
        const std::string error = answered.error().display();
        note_error(error);
        for (const std::size_t k : batches[b]) {
            if (answers[k]) continue;
            answers[k] = units[k].source;
            failed_sources.try_emplace(units[k].source, error);
            add_unchanged_diagnostic(document, planned[k], error);
        }
    }

    for (std::size_t k = 0; k < units.size(); ++k) {
        if (!follower_answers[k] || answers[k]) continue;
        // Repeats of the follower's own text take it from the cache below.
        cache.insert_or_assign(units[k].source, *follower_answers[k]);
        answers[k] = std::move(follower_answers[k]);
        ++translated_units;
    }

    for (std::size_t k = 0; k < units.size(); ++k) {
        if (answers[k]) continue;
        const auto found = cache.find(units[k].source);
        if (found != cache.end()) {
            answers[k] = found->second;
            ++cache_hits;
            ++translated_units;
        } else {
            answers[k] = units[k].source;
        }
    }

    // Still-English answers, each paragraph sent alone, in unit order.
    std::vector<std::pair<std::size_t, std::string>> retried;
    for (std::size_t k = 0; k < units.size(); ++k) {
        if (alone[k]) retried.emplace_back(k, std::move(*alone[k]));
    }
    for (const auto& [index, text] : retried) {
        const std::string& source = units[index].source;
        for (std::size_t k = 0; k < units.size(); ++k) {
            // Reference units keep their source whatever text they share.
            if (is_reference[k] || units[k].source != source) continue;
            answers[k] = text;
            flagged.erase(k);
        }
        cache.insert_or_assign(source, text);
        ++translated_units;
    }

    for (const auto& [index, error] : flagged) {
        failed_sources.try_emplace(units[index].source, error);
        add_unchanged_diagnostic(document, planned[index], error);
    }

    if (translated_units == 0 && auth_error) return fail(CoreError::translation(failure_cause(*auth_error)));
    // A run that gave up on its service with work still waiting, or whose
    // every request failed, fails with the cause rather than hand back the
    // English as its result. One that gave up only on the requests under
    // way when it happened (the last batches, failing again and again)
    // keeps what it translated and warns of the rest.
    std::optional<std::string> cause = budget != nullptr ? budget->first_failed_call() : std::nullopt;
    if (!cause) cause = first_failure;
    if (!cause && given_up()) cause = budget->last_failure().value_or("stopped");
    if (work_left.load() || (translated_units == 0 && cause)) return fail(CoreError::translation(failure_cause(*cause)));

    for (std::size_t k = 0; k < units.size(); ++k) {
        if (splits[k] && answers[k]) answers[k] = join_heading_number(planned[k].source, *splits[k], *answers[k]);
    }
    // A paragraph whose requests failed keeps its source, and so does one
    // whose answers, retries and all, never came in the target language:
    // the source echoed, or English in other words. Both count as failed;
    // a run in which not one answer came in the target language fails as
    // one whose every request failed, rather than hand back the English.
    auto kept_by_failed_request = [&](std::size_t k) -> const std::string* {
        if (is_reference[k] || !answers[k] || *answers[k] != planned[k].source) return nullptr;
        const auto found = failed_sources.find(units[k].source);
        return found == failed_sources.end() ? nullptr : &found->second;
    };
    std::vector<UntranslatedAnswer> verdicts(units.size(), UntranslatedAnswer::No);
    if (is_cjk_target(options.target_lang)) {
        std::optional<LowerCaseWords> document_words;
        bool any_translated = false;
        std::vector<std::pair<std::string, std::size_t>> reasons;
        for (std::size_t k = 0; k < units.size(); ++k) {
            if (!asked[k] || is_reference[k] || !answers[k] || kept_by_failed_request(k)) continue;
            if (holds_target_script_letter(*answers[k], options.target_lang)) {
                any_translated = true;
                continue;
            }
            const UntranslatedAnswer verdict =
                judge_untranslated_answer(planned[k].source, *answers[k], options.target_lang);
            if (verdict == UntranslatedAnswer::No) continue;
            // A line of authors' names is kept as it stands, as the rewrite keeps it.
            if (!document_words) document_words = lower_case_words_of(name_test_records(planned));
            if (is_author_names_line(planned[k].source, *document_words)) continue;
            verdicts[k] = verdict;
            answers[k] = planned[k].source;
            count_failure_reason(reasons, untranslated_reason(verdict, options.target_lang));
        }
        if (!reasons.empty() && !any_translated) {
            std::string counts;
            for (std::size_t i = 0; i < reasons.size(); ++i) {
                if (i > 0) counts += "; ";
                counts += reasons[i].first + " for " + std::to_string(reasons[i].second);
            }
            return fail(no_answer_in_target(options.target_lang, counts));
        }
    }
    auto outcome =
        assemble_translation_outcome(document.glyphs, planned, reference_glyphs, answers, calls, cache_hits, texts);
    if (!outcome) return outcome;
    std::size_t failed = 0;
    std::string first_untranslated;
    for (std::size_t k = 0; k < units.size(); ++k) {
        std::string reason;
        if (verdicts[k] != UntranslatedAnswer::No) {
            // A one-word paragraph may have borrowed the translation the
            // other answers agree on: then it is translated after all.
            if (holds_target_script_letter(outcome->translations[k].translated, options.target_lang)) continue;
            reason = untranslated_reason(verdicts[k], options.target_lang);
            add_unchanged_diagnostic(document, planned[k], std::string(kTranslationPrefix) + reason);
            if (first_untranslated.empty()) first_untranslated = reason;
        } else if (const std::string* error = cause ? kept_by_failed_request(k) : nullptr) {
            // A request ended because the run gave up on its service failed
            // for the service's failures, not for anything the caller did:
            // the warning names those, never a stop the caller did not ask
            // for.
            reason = is_stopped_failure(*error) && given_up() && !interrupted.load()
                         ? gave_up_reason(budget->last_failure())
                         : failure_reason(*error);
        } else {
            continue;
        }
        ++failed;
        if (outcome->failed_beginnings.size() < kNamedFailures)
            outcome->failed_beginnings.push_back(beginning_of(planned[k].source));
        count_failure_reason(outcome->failure_reasons, std::move(reason));
    }
    outcome->failed_units = failed;
    if (cause) {
        outcome->failure = std::string(kTranslationPrefix) + failure_cause(*cause);
    } else if (!first_untranslated.empty()) {
        outcome->failure = std::string(kTranslationPrefix) + first_untranslated;
    }
    if (checkpoint_warning) outcome->checkpoint_warning = std::move(*checkpoint_warning);
    return outcome;
}

Result<TranslationOutcome> translate_document(ExtractedDocument& document, const TranslateOptions& options,
                                              const TranslatorBackend& translator, unsigned jobs,
                                              const RunWatch& watch, DispositionTexts texts) {
    Result<TranslationPlan> plan = plan_translation_units(document, options);
    if (!plan) return fail(plan.error());
    return translate_planned_units(document, plan->units, plan->reference_glyphs, options, translator, jobs,
                                   watch, texts);
}

}  // namespace zvk
