// Translate options: the options_json keys of translate and save (read
// through the table of api/option_keys.h), the output-mode words, and the
// resolver of the worker count (the LLM settings resolve in
// base/settings.cpp).
#include <algorithm>
#include <cstdlib>
#include <exception>
#include <new>

#include "api/options.h"
#include "api/options_json.h"
#include "base/ascii.h"
#include "base/checked.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/utf8.h"

namespace zvk {

namespace {

using nlohmann::json;

// The resolved worker count is capped at kMaxJobs; kDefaultJobs is used when neither the options
// nor the environment give one.
constexpr std::uint64_t kMaxJobs = 8;
constexpr std::uint64_t kDefaultJobs = 4;

// A JSON true or false under the option's key.
std::optional<bool> read_bool(const json& object, OptionKey option) {
    // An absent member, or one that is not a JSON boolean (the string "true", the number 1), gives
    // nullopt, so the option keeps its default.
    const json* member = find_member(object, option);
    if (member == nullptr || !member->is_boolean()) return std::nullopt;
    return member->get<bool>();
}

std::optional<std::uint64_t> read_integer(const json& object, OptionKey option) {
    const json* member = find_member(object, option);
    if (member == nullptr) return std::nullopt;
    return read_non_negative_integer(*member);
}

// One worker-count member: a non-negative JSON integer, or a string holding an
// unsigned decimal after trimming.
std::optional<std::uint64_t> read_jobs_value(const json& object, std::string_view key) {
    // Takes a raw key, so it serves both the primary key and its alias. For example, the string "
    // 3 " trims to "3" and reads as 3.
    const json* member = find_member(object, key);
    if (member == nullptr) return std::nullopt;
    if (member->is_string())
        return parse_unsigned_decimal(trim_white_space(member->get_ref<const std::string&>()));
    return read_non_negative_integer(*member);
}

// Starts from the defaults and overlays each key that is present. A value that is not an object
// (an array, a number) gives the defaults with no error. Only a jobs of 0, a bad output mode or a
// batch_size of 0 fail.
Result<ParsedTranslateOptions> parse_object(const json& object) {
    ParsedTranslateOptions parsed;
    TranslateOptions& o = parsed.options;
    if (!object.is_object()) return parsed;

    // Any of these three names present, whatever its value, adds the warning; the break keeps it
    // to one warning even when several are present.
    for (std::string_view key : {option_key(OptionKey::ApiKey), option_row(OptionKey::ApiKey).alias,
                                 option_key(OptionKey::GoogleApiKey)}) {
        if (find_member(object, key) != nullptr) {
            parsed.warnings.emplace_back(kApiKeyWarning);
            break;
        }
    }

    if (auto v = read_string_option(object, OptionKey::SourceLang)) o.source_lang = std::move(*v);
    if (auto v = read_string_option(object, OptionKey::TargetLang)) o.target_lang = std::move(*v);
    if (auto v = read_string_option(object, OptionKey::Model)) o.model = std::move(*v);
    if (auto v = read_string_option(object, OptionKey::BaseUrl)) o.base_url = std::move(*v);
    if (auto v = read_string_option(object, OptionKey::Translator)) o.translator = std::move(*v);
    if (auto v = read_integer(object, OptionKey::ContextWindow)) o.context_window = *v;
    if (auto v = read_integer(object, OptionKey::BatchSize)) o.batch_size = *v;

    std::optional<std::uint64_t> jobs = read_jobs_value(object, option_key(OptionKey::Jobs));
    // The alias is read only when the primary key is absent or unreadable. A primary "abc" gives
    // nullopt, so the alias is then tried.
    if (!jobs) jobs = read_jobs_value(object, option_row(OptionKey::Jobs).alias);
    if (jobs) {
        // An explicit 0 is refused here, because 0 in o.jobs means unset, and resolve_job_count
        // would then read the environment.
        if (*jobs == 0) return fail(CoreError::invalid_options("jobs must be at least 1"));
        o.jobs = *jobs;
    }

    // Any JSON number, as the nearest float; one whose float is not finite is
    // not accepted (the temperature stays 0).
    if (const json* member = find_member(object, OptionKey::Temperature)) {
        if (auto v = read_finite_f32(*member)) o.temperature = *v;
    }
    if (auto v = read_integer(object, OptionKey::TimeoutSecs)) o.timeout_secs = *v;
    // Saturates: 4294967297 is 4294967295, not its low 32 bits (1).
    if (auto v = read_integer(object, OptionKey::MaxTokens))
        o.max_tokens = saturate_cast<std::uint32_t>(*v);
    if (auto v = read_bool(object, OptionKey::SkipReferences)) o.skip_references = *v;
    if (auto v = read_bool(object, OptionKey::SkipFigures)) o.skip_figures = *v;
    if (auto v = read_bool(object, OptionKey::SkipTables)) o.skip_tables = *v;
    if (auto v = read_string_option(object, OptionKey::CjkFont)) o.cjk_font = std::move(*v);
    if (auto v = read_string_option(object, OptionKey::CjkSans)) o.cjk_sans = std::move(*v);
    if (auto v = read_float_option(object, OptionKey::CjkSizeScale)) o.cjk_size_scale = *v;
    if (auto v = read_float_option(object, OptionKey::CjkLeading)) o.cjk_leading = *v;

    // The layout word is read first, so that both the output_mode branch and the bilingual branch
    // can hand it on.
    std::optional<std::string> layout_word = read_string_option(object, OptionKey::BilingualLayout);
    std::optional<std::string> mode_word = read_string_option(object, OptionKey::OutputMode);
    std::optional<std::string_view> layout_view;
    if (layout_word) layout_view = *layout_word;
    // output_mode wins over bilingual. bilingual counts only as a JSON true; false, absent or
    // non-boolean leaves the default mode.
    if (mode_word) {
        auto mode = parse_output_mode(*mode_word, layout_view);
        if (!mode) return fail(mode.error());
        o.output_mode = *mode;
    } else if (const json* bilingual = find_member(object, OptionKey::Bilingual);
               bilingual != nullptr && bilingual->is_boolean() && bilingual->get<bool>()) {
        auto mode = parse_output_mode("bilingual", layout_view);
        if (!mode) return fail(mode.error());
        o.output_mode = *mode;
    }

    // Only an array or an object is read; a glossary of any other type is ignored.
    if (const json* glossary = find_member(object, OptionKey::Glossary)) {
        if (glossary->is_array()) o.glossary = collect_glossary_array(*glossary);
        else if (glossary->is_object()) o.glossary = collect_glossary_map(*glossary);
    }

    // Checked after every key is read, so a batch_size of 0 is refused whichever way it was set.
    if (o.batch_size == 0) return fail(CoreError::invalid_options("batch_size must be at least 1"));
    return parsed;
}

}  // namespace

Result<ParsedTranslateOptions> parse_translate_options(std::string_view options_json) {
    // Blank or whitespace-only text gives the defaults with no warnings, without parsing anything.
    if (trim_white_space(options_json).empty()) return ParsedTranslateOptions{};
    try {
        auto value = read_json(options_json);
        if (!value) return fail(CoreError::invalid_options(std::move(value.error())));
        return parse_object(*value);
    } catch (const std::bad_alloc&) {
        return fail(CoreError::out_of_memory());
    } catch (const std::exception& e) {
        return fail(CoreError::invalid_options(e.what()));
    }
}

// Trims, lowercases ASCII and turns underscores into hyphens: " Side_By_Side " becomes
// "side-by-side".
std::string normalize_mode_word(std::string_view word) {
    std::string out(trim_white_space(word));
    for (char& c : out) {
        c = c == '_' ? '-' : ascii_lower_char(c);
    }
    return out;
}

namespace {

// Expects a word already passed through normalize_mode_word.
std::optional<BilingualLayout> layout_of_word(std::string_view normalized) {
    if (normalized == "side-by-side" || normalized == "sidebyside" || normalized == "parallel")
        return BilingualLayout::SideBySide;
    if (normalized == "alternate" || normalized == "alternating" || normalized == "interleaved")
        return BilingualLayout::Alternating;
    if (normalized == "overlay") return BilingualLayout::Overlay;
    return std::nullopt;
}

}  // namespace

Result<BilingualLayout> parse_bilingual_layout(std::string_view layout_word) {
    std::string word = normalize_mode_word(layout_word);
    if (auto layout = layout_of_word(word)) return *layout;
    // The error quotes the normalized word, not the text as given.
    return fail(CoreError::invalid_options("unknown bilingual layout `" + word +
                                           "`; use side-by-side, alternating, or overlay"));
}

Result<OutputMode> parse_output_mode(std::string_view mode_word,
                                     std::optional<std::string_view> layout_word) {
    std::string word = normalize_mode_word(mode_word);
    if (word == "replace" || word == "mono" || word == "translation") return OutputMode::replace();
    // The layout words that are also mode words ignore the layout word.
    if (auto layout = layout_of_word(word)) return OutputMode::bilingual(*layout);
    if (word == "bilingual" || word == "bi") {
        // With no layout word, side-by-side is used; an unknown layout word fails the whole mode.
        auto layout = parse_bilingual_layout(layout_word.value_or("side-by-side"));
        if (!layout) return fail(layout.error());
        return OutputMode::bilingual(*layout);
    }
    return fail(CoreError::invalid_options(
        "unknown output mode `" + word +
        "`; use replace, side-by-side, alternating, or overlay"));
}

// A jobs of 0 means unset, and ZVK_TRANSLATE_JOBS is read instead. A missing or blank variable
// gives 4; "0" or a non-number fails. The result is then capped, so the variable "12" gives 8.
Result<std::uint32_t> resolve_job_count(const TranslateOptions& options) {
    std::uint64_t jobs = options.jobs;
    if (jobs == 0) {
        std::optional<std::string> env = read_environment("ZVK_TRANSLATE_JOBS");
        std::string_view trimmed = env ? trim_white_space(*env) : std::string_view();
        if (trimmed.empty()) {
            jobs = kDefaultJobs;
        } else {
            std::optional<std::uint64_t> value = parse_unsigned_decimal(trimmed);
            if (!value || *value == 0)
                return fail(CoreError::invalid_options(
                    "ZVK_TRANSLATE_JOBS must be a positive integer, got `" + std::string(trimmed) +
                    "`"));
            jobs = *value;
        }
    }
    // The min keeps the value at most 8, so the cast to 32 bits cannot truncate it.
    return static_cast<std::uint32_t>(std::min(jobs, kMaxJobs));
}

}  // namespace zvk
