// The keys of options_json: one row per key, with its alias and the call that
// reads it. The parsers look every key up through this table, and the
// options reference (docs/options.md) is held to it by
// tests/python/test_options_doc.py, so a key added here is a key a user can
// find there; a key read under a literal of its own would be neither.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace zvk {

// The order is the table's order; Count stays last and is no key.
enum class OptionKey : unsigned char {
    // translate and save, in the order the parser reads them.
    SourceLang,
    TargetLang,
    Model,
    BaseUrl,
    Translator,
    ContextWindow,
    BatchSize,
    Jobs,
    Temperature,
    TimeoutSecs,
    MaxTokens,
    SkipReferences,
    SkipFigures,
    SkipTables,
    CjkFont,
    CjkSans,
    CjkSizeScale,
    CjkLeading,
    BilingualLayout,
    OutputMode,
    Bilingual,
    Glossary,
    // Present means refused: keys belong in the environment, never in text
    // that callers log or store.
    ApiKey,
    GoogleApiKey,
    // The members of one entry of the glossary's array form.
    GlossarySource,
    GlossaryTarget,
    // extract: loading the PDF.
    Password,
    MaxDecompressedSize,
    Strict,
    // extract and save: the limits of content interpretation.
    MaxPages,
    MaxStreamBytes,
    MaxDepth,
    Count
};

inline constexpr std::size_t kOptionKeyCount = static_cast<std::size_t>(OptionKey::Count);

struct OptionKeyRow {
    OptionKey option;
    std::string_view key;    // exactly as written in options_json
    std::string_view alias;  // read when the key is absent or its value not accepted; empty: none
    std::string_view call;   // who reads it: "translate", "glossary entry", "extract" or "extract, save"
};

// "translate" covers save as well: both parse the same options.
inline constexpr std::array<OptionKeyRow, kOptionKeyCount> kOptionKeys{{
    {OptionKey::SourceLang, "source_lang", "from", "translate"},
    {OptionKey::TargetLang, "target_lang", "to", "translate"},
    {OptionKey::Model, "model", "", "translate"},
    {OptionKey::BaseUrl, "base_url", "baseUrl", "translate"},
    {OptionKey::Translator, "translator", "backend", "translate"},
    {OptionKey::ContextWindow, "context_window", "", "translate"},
    {OptionKey::BatchSize, "batch_size", "", "translate"},
    {OptionKey::Jobs, "jobs", "translate_jobs", "translate"},
    {OptionKey::Temperature, "temperature", "", "translate"},
    {OptionKey::TimeoutSecs, "timeout_secs", "", "translate"},
    {OptionKey::MaxTokens, "max_tokens", "", "translate"},
    {OptionKey::SkipReferences, "skip_references", "", "translate"},
    {OptionKey::SkipFigures, "skip_figures", "", "translate"},
    {OptionKey::SkipTables, "skip_tables", "", "translate"},
    {OptionKey::CjkFont, "cjk_font", "cjk_serif", "translate"},
    {OptionKey::CjkSans, "cjk_sans", "", "translate"},
    {OptionKey::CjkSizeScale, "cjk_size_scale", "cjkSizeScale", "translate"},
    {OptionKey::CjkLeading, "cjk_leading", "cjkLeading", "translate"},
    {OptionKey::BilingualLayout, "bilingual_layout", "layout", "translate"},
    {OptionKey::OutputMode, "output_mode", "mode", "translate"},
    {OptionKey::Bilingual, "bilingual", "", "translate"},
    {OptionKey::Glossary, "glossary", "", "translate"},
    {OptionKey::ApiKey, "api_key", "apiKey", "translate"},
    {OptionKey::GoogleApiKey, "google_api_key", "", "translate"},
    {OptionKey::GlossarySource, "source", "from", "glossary entry"},
    {OptionKey::GlossaryTarget, "target", "to", "glossary entry"},
    {OptionKey::Password, "password", "", "extract"},
    {OptionKey::MaxDecompressedSize, "max_decompressed_size", "", "extract"},
    {OptionKey::Strict, "strict", "", "extract"},
    {OptionKey::MaxPages, "max_pages", "", "extract, save"},
    {OptionKey::MaxStreamBytes, "max_stream_bytes", "", "extract, save"},
    {OptionKey::MaxDepth, "max_depth", "", "extract, save"},
}};

// A key without its row leaves a value-initialised row behind (the first
// key, an empty name): both are caught here.
consteval bool option_rows_in_order() {
    for (std::size_t i = 0; i < kOptionKeys.size(); ++i) {
        if (static_cast<std::size_t>(kOptionKeys[i].option) != i || kOptionKeys[i].key.empty()) return false;
    }
    return true;
}
static_assert(option_rows_in_order(), "every OptionKey needs its row, at its own index");

constexpr const OptionKeyRow& option_row(OptionKey option) { return kOptionKeys[static_cast<std::size_t>(option)]; }

constexpr std::string_view option_key(OptionKey option) { return option_row(option).key; }

constexpr std::optional<std::string_view> option_alias(OptionKey option) {
    const std::string_view alias = option_row(option).alias;
    if (alias.empty()) return std::nullopt;
    return alias;
}

}  // namespace zvk
