// The option table is the parsers' own list: every row's key, and its alias,
// changes what the parser of its call gives. A row the parser does not read
// would put a key without effect into the users' reference, which the
// reference's test holds to this table.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/option_keys.h"
#include "api/options.h"

namespace zvk {
namespace {

using nlohmann::json;

// One value of each form a key may take; for every key one of them differs
// from what the base object gives.
const std::vector<json>& sample_values() {
    static const std::vector<json> values = {json("overlay"), json(3), json(false), json(true), json::object({{"a", "b"}})};
    return values;
}

std::string summary_of(const Result<ParsedTranslateOptions>& parsed) {
    if (!parsed) return "error: " + parsed.error().display();
    const TranslateOptions& o = parsed->options;
    std::ostringstream out;
    out << o.source_lang << '|' << o.target_lang << '|' << o.glossary.size() << '|' << o.model.value_or("-") << '|'
        << o.base_url.value_or("-") << '|' << o.translator.value_or("-") << '|' << o.cjk_font.value_or("-") << '|'
        << o.cjk_sans.value_or("-") << '|' << o.max_tokens.value_or(0) << '|' << o.context_window << '|'
        << o.batch_size << '|' << o.jobs << '|' << o.timeout_secs << '|' << o.temperature << '|' << o.cjk_size_scale
        << '|' << o.cjk_leading << '|' << o.skip_references << o.skip_figures << o.skip_tables << '|'
        << int(o.output_mode.value) << '|' << parsed->warnings.size();
    return out.str();
}

std::string summary_of_load(const std::string& text) {
    auto load = parse_load_options(text);
    auto limits = parse_extract_limits(text);
    if (!load || !limits) return "error";
    std::ostringstream out;
    out << load->password.value_or("-") << '|' << load->max_decompressed_size << '|' << load->strict << '|'
        << limits->max_pages.value_or(0) << limits->max_pages.has_value() << '|' << limits->max_stream_bytes << '|'
        << limits->max_depth;
    return out.str();
}

// Whether some sample value under `name`, added to `base`, changes what
// `summary` makes of the object.
template <typename Summary>
bool name_is_read(const json& base, const std::string& name, Summary summary) {
    const std::string before = summary(base.dump());
    for (const json& value : sample_values()) {
        json object = base;
        object[name] = value;
        if (summary(object.dump()) != before) return true;
    }
    return false;
}

std::vector<std::string> names_of(const OptionKeyRow& row) {
    std::vector<std::string> names{std::string(row.key)};
    if (!row.alias.empty()) names.emplace_back(row.alias);
    return names;
}

TEST(OptionKeys, EveryTranslateKeyAndAliasIsRead) {
    // Bilingual output in the base: the layout word is read only then.
    const json base = {{"bilingual", true}};
    auto summary = [](const std::string& text) { return summary_of(parse_translate_options(text)); };
    for (const OptionKeyRow& row : kOptionKeys) {
        if (row.call != "translate") continue;
        for (const std::string& name : names_of(row)) {
            EXPECT_TRUE(name_is_read(base, name, summary)) << name << " is in the option table but not read";
        }
    }
}

TEST(OptionKeys, EveryGlossaryEntryKeyAndAliasIsRead) {
    const OptionKeyRow& source = option_row(OptionKey::GlossarySource);
    const OptionKeyRow& target = option_row(OptionKey::GlossaryTarget);
    for (const std::string& source_name : names_of(source)) {
        for (const std::string& target_name : names_of(target)) {
            const json options = {{"glossary", json::array({{{source_name, "a"}, {target_name, "b"}}})}};
            auto parsed = parse_translate_options(options.dump());
            ASSERT_TRUE(parsed.has_value());
            EXPECT_EQ(parsed->options.glossary.size(), 1u) << source_name << ", " << target_name;
        }
    }
}

// The tests above pick rows by their call: a row with another word would
// escape all of them.
TEST(OptionKeys, EveryRowNamesAKnownCall) {
    for (const OptionKeyRow& row : kOptionKeys) {
        EXPECT_TRUE(row.call == "translate" || row.call == "glossary entry" || row.call == "extract" ||
                    row.call == "extract, save")
            << row.key << ": " << row.call;
    }
}

TEST(OptionKeys, EveryLoadAndLimitKeyIsRead) {
    for (const OptionKeyRow& row : kOptionKeys) {
        if (row.call != "extract" && row.call != "extract, save") continue;
        for (const std::string& name : names_of(row)) {
            EXPECT_TRUE(name_is_read(json::object(), name, summary_of_load))
                << name << " is in the option table but not read";
        }
    }
}

}  // namespace
}  // namespace zvk
