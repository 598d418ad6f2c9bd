// The run over planned units, against the real LLM client and the stand-in
// service: which units cost a request, how answers spread to units of the
// same text, what a failed or refused request leaves behind, and the pools.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "support/scoped_env.h"
#include "translate/reference_fixture.h"
#include "support/temp_dir.h"
#include "translate/checkpoint.h"
#include "translate/placeholders.h"
#include "translate/prompts.h"
#include "translate/stand_in_translator.h"
#include "translate/translation_run.h"

namespace zvk {
namespace {

using test::ScopedEnv;
using test::StandInTranslator;
using test::TempDir;

const std::string kFiller = "\xe8\xaf\x91\xe6\x96\x87";  // the stand-in's default answer
const std::string kEmptyContent =
    "translation failed: LLM response had empty message.content (reasoning tokens are ignored)";

// A document of one glyph per unit (glyph i belongs to unit i), units with
// ids 100.. so that ids are never positions.
struct Fixture {
    ExtractedDocument document;
    std::vector<Segment> units;

    explicit Fixture(const std::vector<std::string>& sources) {
        for (std::size_t i = 0; i < sources.size(); ++i) {
            Glyph glyph;
            glyph.id = static_cast<std::uint32_t>(i);
            glyph.unicode = "x";
            document.glyphs.push_back(glyph);
            Segment unit;
            unit.glyph_ids = {glyph.id};
            unit.source = sources[i];
            unit.id = static_cast<std::uint32_t>(100 + i);
            unit.page_index = static_cast<std::uint32_t>(i / 3);
            units.push_back(unit);
        }
    }
};

TranslateOptions options_with(std::uint64_t batch_size) {
    TranslateOptions options;
    options.batch_size = batch_size;
    options.model = "m";
    return options;
}

std::vector<std::uint64_t> sent_segment_ids(StandInTranslator& stand_in) {
    std::vector<std::uint64_t> ids;
    for (const auto& request : stand_in.sent()) {
        for (const auto& segment : request.user.at("segments")) ids.push_back(segment.at("id").get<std::uint64_t>());
    }
    return ids;
}

// A word of its own for each i: texts told apart by a number would be one
// question to the service (the number travels as a placeholder).
std::string word_for(int i) {
    static constexpr std::string_view kConsonants = "bdfgklmnprstvz";
    static constexpr std::string_view kVowels = "aeiou";
    std::string word;
    do {
        word += kConsonants[static_cast<std::size_t>(i) % kConsonants.size()];
        i /= static_cast<int>(kConsonants.size());
        word += kVowels[static_cast<std::size_t>(i) % kVowels.size()];
        i /= static_cast<int>(kVowels.size());
    } while (i > 0);
    return word;
}

const std::string kA = "The cells release calcium in waves across the tissue.";
const std::string kB = "Each wave travels a few hundred micrometres before it fades.";

TEST(TranslationRun, UnitsThatNeedNoRequestAndRepeatedTexts) {
    StandInTranslator stand_in;
    Fixture f({kA, kB, kA, "  \n", "https://example.org/paper", kA});
    const auto outcome = translate_planned_units(f.document, f.units, {}, options_with(8), stand_in.translator(), 1);
    ASSERT_TRUE(outcome.has_value()) << outcome.error().display();
    // One request for the two distinct texts; the repeats come from the cache.
    EXPECT_EQ(sent_segment_ids(stand_in), (std::vector<std::uint64_t>{100, 101}));
    EXPECT_EQ(outcome->calls, 1u);
    EXPECT_EQ(outcome->cache_hits, 2u);
    const std::vector<std::string> expected = {kFiller, kFiller, kFiller, "  \n", "https://example.org/paper", kFiller};
    ASSERT_EQ(outcome->translations.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(outcome->translations[k].translated, expected[k]) << k;
        EXPECT_EQ(outcome->translations[k].id, f.units[k].id) << k;
        EXPECT_EQ(f.document.glyphs[k].disposition, GlyphDisposition::translated_pending_rewrite(expected[k])) << k;
    }
    EXPECT_TRUE(f.document.diagnostics.empty());
}

// A text of no letter (equation numbers, formula placeholders, a dash) never
// reaches the service and keeps its source, nor does an equation number with
// a letter in it; any other letter of any script sends it.
TEST(TranslationRun, TextsWithoutALetterAndEquationNumbersAreNeverSent) {
    struct Case {
        std::string source;
        bool sent;
    };
    const std::vector<Case> cases = {
        {"(3)", false},
        {"\u27e60\u27e7 (13)", false},
        {"\u2014", false},
        {"2.1 \u2264 4", false},
        {"(A.7)", false},
        {" (S12) ", false},
        {"(2.3b)", false},
        {"(Eq.4)", false},
        // Letters inside protected spans only: a citation, a version, an
        // address beside a number.
        {"[12]", false},
        {"(Smith et al., 2020)", false},
        {"v3.0.1", false},
        {"https://example.org/a 12", false},
        {"(a)", true},
        {"Figure 3.", true},
        {"(A.)", true},
        {"(A.7", true},
        {"(see 3)", true},
        {"(ABC1)", true},
        {"(2.3bc)", true},
        {"(A.7) gives", true},
        {"\u03b1\u03bd\u03ac\u03bb\u03c5\u03c3\u03b7", true},
        {kA, true},
    };
    std::vector<std::string> sources;
    for (const Case& c : cases) sources.push_back(c.source);
    StandInTranslator stand_in;
    Fixture f(sources);
    const auto outcome = translate_planned_units(f.document, f.units, {}, options_with(8), stand_in.translator(), 1);
    ASSERT_TRUE(outcome.has_value()) << outcome.error().display();
    std::vector<std::uint64_t> expected_ids;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        if (cases[k].sent) expected_ids.push_back(f.units[k].id);
    }
    EXPECT_EQ(sent_segment_ids(stand_in), expected_ids);
    ASSERT_EQ(outcome->translations.size(), cases.size());
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const std::string& answer = outcome->translations[k].translated;
        if (cases[k].sent) {
            // The stand-in's filler, followed by the source's digits.
            EXPECT_TRUE(answer.starts_with(kFiller)) << cases[k].source << " -> " << answer;
        } else {
            EXPECT_EQ(answer, cases[k].source) << cases[k].source;
        }
    }
}

// A glossary term alone travels as a token: it is not sent, and takes the
// term's target as an answer that copied the token would have.
TEST(TranslationRun, AGlossaryTermAloneIsNotSent) {
    StandInTranslator stand_in;
    Fixture f({"Transformer", kA});
    TranslateOptions options = options_with(8);
    options.glossary = {{"Transformer", "\xe5\x8f\x98\xe6\x8d\xa2\xe5\x99\xa8"}};
    const auto outcome = translate_planned_units(f.document, f.units, {}, options, stand_in.translator(), 1);
    ASSERT_TRUE(outcome.has_value()) << outcome.error().display();
    EXPECT_EQ(sent_segment_ids(stand_in), (std::vector<std::uint64_t>{101}));
    EXPECT_EQ(outcome->translations[0].translated, "\xe5\x8f\x98\xe6\x8d\xa2\xe5\x99\xa8");
}

// Texts that differ only in their protected spans are one question: the
// first is sent, the others take its answer with their own spans, unless
// their spans cannot be told apart in it; then they are asked themselves,
// after their leader. One job or eight, the same requests and answers.
TEST(TranslationRun, TextsThatDifferInTheirSpansOnlyAreAskedOnce) {
    const std::vector<std::string> sources = {"Figure 3.", kA, "Figure 5.", "Page 1 of 12", "Page 2 of 12",
                                              "Figure 7."};
    for (const unsigned jobs : {1u, 8u}) {
        StandInTranslator stand_in;
        // A page line's answer names its page twice: which "1" is the page's
        // cannot be told, so the second page line is asked itself.
        const std::string page = "\xe9\xa1\xb5";  // 页
        const std::string answer = "\xe7\xac\xac\xe2\x9f\xa6" "0\xe2\x9f\xa7" + page + "\xe5\x85\xb1\xe2\x9f\xa6" "1\xe2\x9f\xa7" + page +
                                   "\xe7\xac\xac\xe2\x9f\xa6" "0\xe2\x9f\xa7" + page;  // 第⟦0⟧页共⟦1⟧页第⟦0⟧页
        stand_in.server().command({{"answers", {{"Page", answer}}}});
        Fixture f(sources);
        const auto outcome =
            translate_planned_units(f.document, f.units, {}, options_with(2), stand_in.translator(), jobs);
        ASSERT_TRUE(outcome.has_value()) << outcome.error().display();
        std::multiset<std::string> texts;
        for (const auto& request : stand_in.sent()) {
            for (const auto& segment : request.user.at("segments")) texts.insert(segment.at("text"));
        }
        const std::string token0 = "\xe2\x9f\xa6" "0\xe2\x9f\xa7";
        const std::string token1 = "\xe2\x9f\xa6" "1\xe2\x9f\xa7";
        const std::multiset<std::string> expected = {"Figure " + token0 + ".", kA, "Page " + token0 + " of " + token1,
                                                     "Page " + token0 + " of " + token1};
        EXPECT_EQ(texts, expected) << jobs;
        auto page_line = [&](const std::string& n) {
            return "\xe7\xac\xac" + n + page + "\xe5\x85\xb1" "12" + page + "\xe7\xac\xac" + n + page;
        };
        const std::vector<std::string> translated = {kFiller + "3", kFiller,        kFiller + "5",
                                                     page_line("1"), page_line("2"), kFiller + "7"};
        for (std::size_t k = 0; k < sources.size(); ++k)
            EXPECT_EQ(outcome->translations[k].translated, translated[k]) << jobs << " " << k;
    }
}

TEST(TranslationRun, AFollowerTakesItsLeadersAnswerWithItsOwnSpans) {
    struct Case {
        const char* name;
        std::string answer;
        std::vector<std::string> from;
        std::vector<std::string> to;
        std::optional<std::string> moved;
    };
    const std::vector<Case> cases = {
        {"a number", "\xe5\x9b\xbe" "3\xe3\x80\x82", {"3"}, {"15"}, "\xe5\x9b\xbe" "15\xe3\x80\x82"},
        {"two spans, one inside the other's digits", "1 / 12", {"1", "12"}, {"2", "12"}, "2 / 12"},
        {"spans in another order", "12 then 1", {"1", "12"}, {"2", "30"}, "30 then 2"},
        {"a span glued to digits only", "112", {"1", "12"}, {"2", "12"}, std::nullopt},
        {"a span twice", "3 and 3", {"3"}, {"4"}, std::nullopt},
        {"a span lost", "nothing here", {"3"}, {"4"}, std::nullopt},
        {"the same span for two tokens", "3 and 3", {"3", "3"}, {"4", "5"}, std::nullopt},
        {"the same spans", "3 and 3", {"3"}, {"3"}, "3 and 3"},
        {"an address", "see https://a.org/x now", {"https://a.org/x"}, {"https://b.org/y"},
         "see https://b.org/y now"},
    };
    for (const Case& c : cases) EXPECT_EQ(answer_with_spans_of(c.answer, c.from, c.to), c.moved) << c.name;
}

TEST(TranslationRun, EmptyRunStartsNothing) {
    StandInTranslator stand_in;
    Fixture f({});
    const auto outcome = translate_planned_units(f.document, f.units, {}, options_with(8), stand_in.translator(), 8);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(outcome->translations.empty());
    EXPECT_EQ(outcome->calls, 0u);
    EXPECT_EQ(outcome->cache_hits, 0u);
    EXPECT_TRUE(stand_in.sent().empty());
}

// Every batch is taken by one worker once, whatever the job count, and the
// request counter adds up the workers' own counters.
TEST(TranslationRun, PoolSendsEachBatchOnce) {
    std::vector<std::string> sources;
    for (int i = 0; i < 11; ++i) sources.push_back("Paragraph " + word_for(i) + " of the methods section.");
    for (const unsigned jobs : {1u, 3u, 8u}) {
        StandInTranslator stand_in;
        Fixture f(sources);
        const auto outcome =
            translate_planned_units(f.document, f.units, {}, options_with(2), stand_in.translator(), jobs);
        ASSERT_TRUE(outcome.has_value()) << outcome.error().display();
        std::vector<std::uint64_t> ids = sent_segment_ids(stand_in);
        std::sort(ids.begin(), ids.end());
        std::vector<std::uint64_t> all;
        for (const Segment& unit : f.units) all.push_back(unit.id);
        EXPECT_EQ(ids, all) << "jobs " << jobs;
        EXPECT_EQ(outcome->calls, 6u) << "jobs " << jobs;
        EXPECT_EQ(stand_in.sent().size(), 6u) << "jobs " << jobs;
        for (std::size_t k = 0; k < f.units.size(); ++k) EXPECT_EQ(outcome->translations[k].translated, kFiller) << k;
    }
}

// With every request held for a while, the service sees at most one request
// per worker and never more workers than batches; a pool of several workers
// does overlap its requests. Each batch still goes out once and `calls`
// counts exactly the requests the service saw.
TEST(TranslationRun, PoolKeepsItsRequestsInFlightWithinItsSize) {
    struct Case {
        unsigned jobs;
        int units;  // one unit a batch
        std::size_t most;
        std::size_t least;
    };
    const Case cases[] = {{1, 6, 1, 1}, {3, 9, 3, 2}, {8, 3, 3, 2}, {8, 12, 8, 2}};
    test::LlmServer server;
    server.command({{"latency", 0.15}});
    for (const Case& c : cases) {
        StandInTranslator stand_in(server);
        std::vector<std::string> sources;
        for (int i = 0; i < c.units; ++i)
            sources.push_back("Paragraph " + word_for(i) + " of the results section.");
        Fixture f(sources);
        const auto outcome =
            translate_planned_units(f.document, f.units, {}, options_with(1), stand_in.translator(), c.jobs);
        ASSERT_TRUE(outcome.has_value()) << outcome.error().display();
        const nlohmann::json log = server.requests();
        std::size_t peak = 0;
        for (const auto& request : log) peak = std::max<std::size_t>(peak, request.at("in_flight").get<std::size_t>());
        EXPECT_LE(peak, c.most) << "jobs " << c.jobs << ", " << c.units << " batches";
        EXPECT_GE(peak, c.least) << "jobs " << c.jobs << ", " << c.units << " batches";
        EXPECT_EQ(outcome->calls, log.size()) << "jobs " << c.jobs;
        std::vector<std::uint64_t> ids = sent_segment_ids(stand_in);
        std::sort(ids.begin(), ids.end());
        std::vector<std::uint64_t> all;
        for (const Segment& unit : f.units) all.push_back(unit.id);
        EXPECT_EQ(ids, all) << "jobs " << c.jobs;
    }
}

// The caller hears once per run that the workers are taking requests: for a
// run that sends, before its first answer (the requests are held until every
// worker has sent one, so that a notice given at the end comes too late),
// and also for a run that sends nothing or fails, which the caller would
// otherwise wait on for ever.
TEST(TranslationRun, WorkersStartedIsToldOnceBeforeTheFirstAnswer) {
    struct Case {
        const char* name;
        unsigned jobs;
        std::vector<std::string> sources;
        nlohmann::json script;  // actions for the requests, in order
        bool sends;
        bool fails;
        // No answer can come before the notice is due: one worker, or
        // requests held until every worker has sent one.
        bool before_answers;
        bool interrupted = false;  // the call was interrupted before the run
    };
    std::vector<std::string> four;
    for (int i = 0; i < 4; ++i) four.push_back("Paragraph " + word_for(i) + " of the results section.");
    const Case cases[] = {
        {"four workers held together", 4, four, nlohmann::json(std::vector<nlohmann::json>(4, {{"barrier", 4}})),
         true, false, true},
        {"one worker", 1, four, nlohmann::json::array(), true, false, true},
        {"nothing to send", 4, {"(3)", "12.5"}, nlohmann::json::array(), false, false, false},
        {"refused key", 2, {kA, kB}, nlohmann::json(std::vector<nlohmann::json>(40, test::status(401))), true,
         true, false},
        {"interrupted before it sends", 4, four, nlohmann::json::array(), false, true, false, true},
    };
    for (const Case& c : cases) {
        StandInTranslator stand_in;
        stand_in.script(c.script);
        Fixture f(c.sources);
        std::atomic<int> told{0};
        std::atomic<double> told_at{0};
        InterruptFlag flag{c.interrupted};
        const InterruptScope scope(&flag);
        RunWatch watch;
        watch.workers_started = [&] {
            told_at.store(std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count());
            ++told;
        };
        const auto outcome =
            translate_planned_units(f.document, f.units, {}, options_with(1), stand_in.translator(), c.jobs, watch);
        EXPECT_EQ(outcome.has_value(), !c.fails) << c.name;
        EXPECT_EQ(told.load(), 1) << c.name;
        const nlohmann::json log = stand_in.server().requests();
        EXPECT_EQ(log.empty(), !c.sends) << c.name;
        if (!c.before_answers) continue;
        // The stand-in stamps its answers with the same monotonic clock.
        for (const auto& request : log) EXPECT_LT(told_at.load(), request.at("done").get<double>()) << c.name;
    }
}

// Some requests fail: the run succeeds, the paragraphs whose requests failed
// keep their source with a diagnostic each, and the outcome says how many
// and why, for the call's warning.
TEST(TranslationRun, FailedBatchesKeepSourcesAndAreCounted) {
    StandInTranslator stand_in;
    // The first request is answered; status 400 is not retried, so every
    // later request fails at once.
    std::vector<nlohmann::json> script{nlohmann::json::object()};
    script.resize(40, test::status(400));
    stand_in.script(nlohmann::json(script));
    const std::string long_source = std::string(90, 'w') + " and then some more words here.";
    Fixture f({kA, long_source, kB, long_source});
    const auto outcome = translate_planned_units(f.document, f.units, {}, options_with(1), stand_in.translator(), 1);
    ASSERT_TRUE(outcome.has_value()) << outcome.error().display();
    EXPECT_EQ(outcome->translations[0].translated, kFiller);
    for (std::size_t k = 1; k < f.units.size(); ++k) EXPECT_EQ(outcome->translations[k].translated, f.units[k].source);
    ASSERT_EQ(f.document.diagnostics.size(), 2u);  // the repeat of a failed text adds none
    const std::string prefix = "left a paragraph unchanged after the translation request failed: ";
    EXPECT_EQ(f.document.diagnostics[0].message.substr(0, prefix.size() + 81),
              prefix + std::string(80, 'w') + " ");
    EXPECT_NE(f.document.diagnostics[0].message.find("(translation failed: LLM HTTP status 400"), std::string::npos);
    EXPECT_EQ(f.document.diagnostics[0].page_index, 0u);
    EXPECT_EQ(outcome->failed_units, 3u);
    EXPECT_EQ(outcome->failure, "translation failed: LLM HTTP status 400");
    EXPECT_EQ(failed_requests_warning(*outcome),
              "3 paragraphs keep their source because their translation requests failed "
              "(translation failed: LLM HTTP status 400): \"wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww...\", "
              "\"Each wave travels a few hundred micromet...\", \"wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww...\"");
}

// A run in which every request failed translated nothing: it fails with the
// first failure instead of returning the English as its result.
TEST(TranslationRun, EveryRequestFailingEndsTheRun) {
    struct Case {
        nlohmann::json action;
        std::string error;
    };
    const std::vector<Case> cases{
        {test::status(400), "translation failed: LLM HTTP status 400"},
        {test::status(503), "translation failed: LLM HTTP status 503"},
        {{{"drop", true}}, "translation failed: io: "},
    };
    for (const Case& c : cases) {
        StandInTranslator stand_in;
        stand_in.script(nlohmann::json(std::vector<nlohmann::json>(200, c.action)));
        Fixture f({kA, kB});
        const auto outcome =
            translate_planned_units(f.document, f.units, {}, options_with(1), stand_in.translator(), 2);
        ASSERT_FALSE(outcome.has_value()) << c.action.dump();
        EXPECT_TRUE(outcome.error().display().starts_with(c.error)) << outcome.error().display();
    }
}

// With a budget, a service failing every request is given up after a few
// failed requests in a row: the run neither retries nor halves nor sends
// paragraphs alone after that, and fails with the cause.
TEST(TranslationRun, OutageSpendsTheBudgetAndEndsTheRun) {
    for (const unsigned jobs : {1u, 8u}) {
        StandInTranslator stand_in(std::make_shared<RequestBudget>());
        stand_in.script(nlohmann::json(std::vector<nlohmann::json>(400, test::status(503))));
        std::vector<std::string> sources;
        for (int i = 0; i < 24; ++i) sources.push_back(kA + " Paragraph " + word_for(i) + ".");
        Fixture f(sources);
        const auto outcome =
            translate_planned_units(f.document, f.units, {}, options_with(2), stand_in.translator(), jobs);
        ASSERT_FALSE(outcome.has_value()) << jobs;
        EXPECT_EQ(outcome.error().display(), "translation failed: LLM HTTP status 503");
        // The limit (2 per worker, at least 12), plus the requests already
        // under way when it was reached, plus the two halves of each
        // worker's first failed batch: sent once to learn whether one
        // paragraph is at fault, they repeat a failure counted already.
        const std::size_t limit = std::max<std::size_t>(2 * jobs, 12);
        EXPECT_LE(stand_in.server().requests().size(), limit + 3 * jobs) << jobs;
        EXPECT_GE(stand_in.server().requests().size(), limit) << jobs;
    }
}

// Six paragraphs told apart by a word (a number would go out as a
// placeholder), and options that send each alone with no neighbour as
// context, so that a request holds the words of its own paragraph only.
std::vector<std::string> named_items(const std::string& base) {
    std::vector<std::string> sources;
    for (const char* name : {"alpha", "beta", "gamma", "delta", "epsilon", "zeta"})
        sources.push_back(base + " Item " + name + ".");
    return sources;
}

TranslateOptions alone_without_context() {
    TranslateOptions options = options_with(1);
    options.context_window = 0;
    return options;
}

// One paragraph whose every request fails, again and again once the others
// are done, spends the budget on its own requests only: the run keeps what it
// translated and counts that paragraph for the warning.
TEST(TranslationRun, OneFailingParagraphUnderTheBudgetIsAWarning) {
    StandInTranslator stand_in(std::make_shared<RequestBudget>());
    stand_in.server().command({{"fail_text", {"zeta", 503}}});
    const std::vector<std::string> sources = named_items(kB);
    Fixture f(sources);
    const TranslateOptions options = alone_without_context();
    const auto outcome = translate_planned_units(f.document, f.units, {}, options, stand_in.translator(), 2);
    ASSERT_TRUE(outcome.has_value()) << outcome.error().display();
    for (std::size_t k = 0; k < 5; ++k) EXPECT_TRUE(outcome->translations[k].translated.starts_with(kFiller)) << k;
    EXPECT_EQ(outcome->translations[5].translated, sources[5]);
    EXPECT_EQ(outcome->failed_units, 1u);
    EXPECT_EQ(outcome->failure, "translation failed: LLM HTTP status 503");
}

// Paragraphs the service refuses every time (a 503 for any request that holds
// them), in one batch of eight with paragraphs it answers: the refusals of
// each are one cause, not an outage. Only they keep their source, the run's
// budget is not spent, and they are not sent alone once more at the end.
TEST(TranslationRun, RefusedParagraphsCostTheirOwnRequestsOnly) {
    struct Case {
        const char* name;
        std::vector<std::size_t> refused;
    };
    const Case cases[] = {
        {"one in the middle", {4}},
        {"the first", {0}},
        {"three in a row", {2, 3, 4}},
    };
    const char* names[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto budget = std::make_shared<RequestBudget>();
        StandInTranslator stand_in(budget);
        std::vector<std::string> sources;
        for (const char* name : names) sources.push_back(kB + " Item " + name + ".");
        nlohmann::json rules = nlohmann::json::array();
        for (const std::size_t k : c.refused)
            rules.push_back({{"segment", std::string("Item ") + names[k]}, {"action", test::status(503)}});
        stand_in.server().command({{"rules", rules}});
        Fixture f(sources);
        const auto outcome = translate_planned_units(f.document, f.units, {}, options_with(8), stand_in.translator(), 1);
        ASSERT_TRUE(outcome.has_value()) << outcome.error().display();
        EXPECT_FALSE(budget->spent());
        for (std::size_t k = 0; k < sources.size(); ++k) {
            const bool refused = std::ranges::find(c.refused, k) != c.refused.end();
            EXPECT_EQ(outcome->translations[k].translated == sources[k], refused) << k;
        }
        EXPECT_EQ(outcome->failed_units, c.refused.size());
        const std::vector<std::pair<std::string, std::size_t>> reasons = {{"LLM HTTP status 503", c.refused.size()}};
        EXPECT_EQ(outcome->failure_reasons, reasons);
        const std::string alone = build_paragraph_alone_prompt(language_display_name("zh"));
        for (const auto& request : stand_in.sent()) EXPECT_NE(request.system, alone);
        // The halving (at most 15 requests for 8 paragraphs) and four
        // requests, each of one attempt, per refused paragraph.
        EXPECT_LE(stand_in.sent().size(), 15 + 4 * c.refused.size());
    }
}

// Paragraphs that keep their source for different reasons are counted per
// reason in the warning, each by its own failure, whatever failed first.
TEST(TranslationRun, KeptParagraphsAreCountedPerReason) {
    StandInTranslator stand_in(std::make_shared<RequestBudget>());
    const nlohmann::json not_json = {{"status", 200}, {"body", "<html>Service Unavailable</html>"}};
    const nlohmann::json wrong_shape = {{"content", R"({"result": "ok"})"}};
    stand_in.server().command({{"rules",
                                {{{"when", "alpha"}, {"action", test::status(400)}},
                                 {{"when", "gamma"}, {"action", not_json}},
                                 {{"when", "delta"}, {"action", not_json}},
                                 {{"when", "epsilon"}, {"action", wrong_shape}}}}});
    const std::vector<std::string> sources = named_items(kB);
    Fixture f(sources);
    const auto outcome =
        translate_planned_units(f.document, f.units, {}, alone_without_context(), stand_in.translator(), 2);
    ASSERT_TRUE(outcome.has_value()) << outcome.error().display();
    for (const std::size_t k : {1u, 5u}) EXPECT_TRUE(outcome->translations[k].translated.starts_with(kFiller)) << k;
    for (const std::size_t k : {0u, 2u, 3u, 4u}) EXPECT_EQ(outcome->translations[k].translated, sources[k]) << k;
    EXPECT_EQ(outcome->failed_units, 4u);
    const std::vector<std::pair<std::string, std::size_t>> reasons = {
        {"LLM HTTP status 400", 1},
        {"json: expected value", 2},
        {"translation JSON has no translations array", 1},
    };
    EXPECT_EQ(outcome->failure_reasons, reasons);
    const std::string warning = failed_requests_warning(*outcome).value_or("");
    EXPECT_TRUE(warning.starts_with("4 paragraphs keep their source because their translation requests failed "
                                    "(translation failed: json: expected value for 2; LLM HTTP status 400 for 1; "
                                    "translation JSON has no translations array for 1): \""))
        << warning;
}

// Batches refused in the first pass are tried again on the pool, several at
// once, not one after another.
TEST(TranslationRun, SecondTryRunsOnThePool) {
    StandInTranslator stand_in;
    std::vector<nlohmann::json> script(6, test::status(400));  // not retried by the client
    stand_in.script(nlohmann::json(script));
    stand_in.server().command({{"latency", 0.3}});
    Fixture f(named_items(kA));
    const TranslateOptions options = alone_without_context();
    const auto outcome = translate_planned_units(f.document, f.units, {}, options, stand_in.translator(), 3);
    ASSERT_TRUE(outcome.has_value()) << outcome.error().display();
    for (const auto& record : outcome->translations) EXPECT_TRUE(record.translated.starts_with(kFiller));
    const auto requests = stand_in.server().requests();
    ASSERT_EQ(requests.size(), 12u);
    int most = 0;
    for (std::size_t r = 6; r < requests.size(); ++r) most = std::max(most, requests[r].at("in_flight").get<int>());
    EXPECT_GE(most, 2);
}

// A service that fails now and then, never many times in a row, still gets
// every paragraph translated under the budget.
TEST(TranslationRun, OccasionalFailuresDoNotSpendTheBudget) {
    StandInTranslator stand_in(std::make_shared<RequestBudget>());
    std::vector<nlohmann::json> script;
    for (int i = 0; i < 60; ++i) script.push_back(i % 3 == 2 ? test::status(503) : nlohmann::json::object());
    stand_in.script(nlohmann::json(script));
    std::vector<std::string> sources;
    for (int i = 0; i < 12; ++i) sources.push_back(kB + " Item " + word_for(i) + ".");
    Fixture f(sources);
    const auto outcome = translate_planned_units(f.document, f.units, {}, options_with(2), stand_in.translator(), 2);
    ASSERT_TRUE(outcome.has_value()) << outcome.error().display();
    for (const auto& record : outcome->translations) EXPECT_NE(record.translated, record.source);
    EXPECT_EQ(outcome->failed_units, 0u);
    EXPECT_FALSE(failed_requests_warning(*outcome).has_value());
}

// A refused key fails every request: the run ends with that error instead of
// returning every paragraph in English as a success.
TEST(TranslationRun, RefusedKeyEndsTheRun) {
    for (const int code : {401, 403}) {
        StandInTranslator stand_in;
        stand_in.script(nlohmann::json(std::vector<nlohmann::json>(40, test::status(code))));
        Fixture f({kA, kB});
        const auto outcome =
            translate_planned_units(f.document, f.units, {}, options_with(1), stand_in.translator(), 2);
        ASSERT_FALSE(outcome.has_value()) << code;
        EXPECT_EQ(outcome.error().display(), "translation failed: LLM HTTP status " + std::to_string(code));
    }
}

// The failing text's cached entry was refused as English; its repeat must
// not take it as an answer when the text's own batch fails.
TEST(TranslationRun, RefusedCheckpointEntryAnswersNoRepeat) {
    StandInTranslator stand_in;
    // The first request (kB, alone) is answered, every later one refused.
    std::vector<nlohmann::json> script{nlohmann::json::object()};
    script.resize(40, test::status(400));
    stand_in.script(nlohmann::json(script));
    TempDir dir;
    const std::string refused = "Sorry, I am unable to translate this passage about calcium waves.";
    const std::string path = dir.write("checkpoint.jsonl", checkpoint_line(kA, "zh", refused) + "\n");
    ScopedEnv checkpoint("ZVK_TRANSLATE_CHECKPOINT", path.c_str());
    Fixture f({kB, kA, kA});
    const auto outcome = translate_planned_units(f.document, f.units, {}, options_with(1), stand_in.translator(), 1);
    ASSERT_TRUE(outcome.has_value()) << outcome.error().display();
    EXPECT_EQ(outcome->translations[0].translated, kFiller);
    EXPECT_EQ(outcome->translations[1].translated, kA);
    EXPECT_EQ(outcome->translations[2].translated, kA);
    EXPECT_EQ(outcome->cache_hits, 0u);
}

// Answers that never come in the target language, retries and all: such a
// paragraph keeps its source and counts as failed with its reason, and a run
// in which no answer came in the target language fails as one whose every
// request failed. The target decides, not the answers: for French the checks
// read no language, and the same answers pass. A name comes back as it is.
// A service that answers every batch with the source is given up on as an
// outage is: after as many batches in a row as failures may follow each other
// (12 for two workers), not after every paragraph was asked in its batch and
// then alone. A target whose answers these checks cannot read goes on.
TEST(TranslationRun, AnEchoingServiceIsGivenUpOnAfterAStreakOfBatches) {
    std::vector<std::string> sources;
    for (int i = 0; i < 60; ++i)
        sources.push_back("The wave " + word_for(i) + " spreads across the tissue of the retina.");
    struct Case {
        const char* target;
        bool fails;
    };
    for (const Case c : {Case{"zh", true}, Case{"fr", false}}) {
        SCOPED_TRACE(c.target);
        StandInTranslator stand_in;
        stand_in.server().command({{"echo", true}});
        Fixture f(sources);
        TranslateOptions options = options_with(1);
        options.target_lang = c.target;
        const auto outcome = translate_planned_units(f.document, f.units, {}, options, stand_in.translator(), 2);
        const std::size_t sent = stand_in.server().requests().size();
        if (!c.fails) {
            ASSERT_TRUE(outcome.has_value()) << outcome.error().display();
            EXPECT_GE(sent, sources.size());
            continue;
        }
        ASSERT_FALSE(outcome.has_value());
        EXPECT_EQ(outcome.error().display(),
                  "translation failed: no answer came back in Chinese (Simplified): the answers to 12 batches in a "
                  "row were the source again or other English, so the run stopped");
        // Each batch of the streak asks again for what came back unchanged;
        // the two workers may each have one more under way.
        EXPECT_LT(sent, sources.size());
    }
}

TEST(TranslationRun, UntranslatedAnswersAreFailedParagraphs) {
    const std::string heading = "Introduction";
    const std::string name = "John Smith";
    struct Case {
        const char* name;
        nlohmann::json setting;  // a stand-in command
        std::string target;
        std::string error;  // the run's error, or empty: the run succeeds
        std::vector<std::pair<std::string, std::size_t>> reasons;
        std::vector<std::size_t> kept;  // units that keep their source
        std::string named;              // how the warning names the failed one
    };
    const std::string unchanged = "the source came back untranslated";
    const std::string english = "the answer was English, not Chinese (Simplified)";
    const std::vector<Case> cases = {
        {"echo", {{"echo", true}}, "zh", "translation failed: no answer came back in Chinese (Simplified): " +
                                             unchanged + " for 3", {}, {}, ""},
        {"paraphrase", {{"paraphrase", true}}, "zh-CN",
         "translation failed: no answer came back in Chinese (Simplified): " + english + " for 3", {}, {}, ""},
        {"echo into Japanese", {{"echo", true}}, "ja",
         "translation failed: no answer came back in Japanese: " + unchanged + " for 3", {}, {}, ""},
        {"echo into French", {{"echo", true}}, "fr", "", {}, {}, ""},
        {"one paragraph echoed", {{"keep_english", "Each wave"}}, "zh", "", {{unchanged, 1}}, {1},
         "Each wave travels a few hundred micromet..."},
        {"the heading paraphrased", {{"answers", {{heading, "Opening"}}}}, "zh", "", {{english, 1}}, {2}, heading},
        {"the name kept", {{"keep_english", name}}, "zh", "", {}, {3}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandInTranslator stand_in;
        stand_in.server().command(c.setting);
        Fixture f({kA, kB, heading, name});
        TranslateOptions options = options_with(8);
        options.target_lang = c.target;
        const auto outcome = translate_planned_units(f.document, f.units, {}, options, stand_in.translator(), 2);
        if (!c.error.empty()) {
            ASSERT_FALSE(outcome.has_value());
            EXPECT_EQ(outcome.error().display(), c.error);
            continue;
        }
        ASSERT_TRUE(outcome.has_value()) << outcome.error().display();
        EXPECT_EQ(outcome->failed_units, c.reasons.empty() ? 0u : 1u);
        EXPECT_EQ(outcome->failure_reasons, c.reasons);
        for (const std::size_t k : c.kept) {
            EXPECT_EQ(outcome->translations[k].translated, f.units[k].source) << k;
            EXPECT_EQ(f.document.glyphs[k].disposition, GlyphDisposition::translated_pending_rewrite(f.units[k].source));
        }
        if (c.reasons.empty()) {
            EXPECT_FALSE(failed_requests_warning(*outcome)) << *failed_requests_warning(*outcome);
            EXPECT_TRUE(f.document.diagnostics.empty());
            continue;
        }
        const std::size_t k = c.kept.front();
        EXPECT_EQ(failed_requests_warning(*outcome),
                  "1 paragraph keeps its source because its translation requests failed (translation failed: " +
                      c.reasons.front().first + "): \"" + c.named + "\"");
        ASSERT_EQ(f.document.diagnostics.size(), 1u);
        EXPECT_EQ(f.document.diagnostics[0].message,
                  "left a paragraph unchanged after the translation request failed: " + f.units[k].source +
                      " (translation failed: " + c.reasons.front().first + ")");
    }
}

// An answer that leaves a short text untranslated (a heading echoed, a
// sentence put in other English words) is asked for again as copied English
// is, though it is too short to read as still English.
TEST(TranslationRun, ShortUntranslatedAnswersAreAskedAgain) {
    StandInTranslator stand_in;
    const std::string heading = "Introduction";
    const std::string sentence = "Results are shown below";
    stand_in.script(nlohmann::json::array(
        {test::says(test::answer_json({{100, heading}, {101, "Findings appear underneath"}}))}));
    Fixture f({heading, sentence});
    const auto outcome = translate_planned_units(f.document, f.units, {}, options_with(8), stand_in.translator(), 1);
    ASSERT_TRUE(outcome.has_value()) << outcome.error().display();
    // The batch, then its repeat under the copied-English hint, answered.
    EXPECT_EQ(outcome->calls, 2u);
    EXPECT_EQ(outcome->translations[0].translated, kFiller);
    EXPECT_EQ(outcome->translations[1].translated, kFiller);
    EXPECT_EQ(outcome->failed_units, 0u);
}

// A stored answer is held to what a fresh one must pass: one whose
// placeholder tokens are not its source's is refused, asked of the service
// again, and counts as no cache hit; one that passes answers at no cost.
TEST(TranslationRun, CheckpointAnswersAreJudgedAsServiceAnswers) {
    const std::string with_formula = "The value \u27e60\u27e7 grows with the load across the whole tissue.";
    const std::string good = "\u6570\u503c\u27e60\u27e7\u968f\u8d1f\u8f7d\u5728\u6574\u4e2a\u7ec4\u7ec7\u4e2d\u589e\u957f\u3002";
    auto repeated = [](const std::string& text, std::size_t times) {
        std::string out;
        for (std::size_t i = 0; i < times; ++i) out += text;
        return out;
    };
    auto with_token = [&](const std::string& token) {
        return "\u6570\u503c" + token + "\u968f\u8d1f\u8f7d\u5728\u6574\u4e2a\u7ec4\u7ec7\u4e2d\u589e\u957f\u3002";
    };
    struct Row {
        const char* name;
        std::string source;
        std::string stored;
        bool accepted;
    };
    const std::vector<Row> rows = {
        {"tokens as in the source", with_formula, good, true},
        {"a number past 32 bits", with_formula, with_token("\u27e64294967296\u27e7"), false},
        {"another number", with_formula, with_token("\u27e61\u27e7"), false},
        {"the token lost", with_formula, with_token(""), false},
        {"a token more", with_formula, with_token("\u27e60\u27e7\u27e61\u27e7"), false},
        {"a token where the source has none", kA, with_token("\u27e60\u27e7"), false},
        {"no token on either side", kA, with_token(""), true},
        // Three times the source's characters and a hundred more, at most.
        {"as long as a translation may be", kA, repeated("\u9499", 3 * kA.size() + 100), true},
        {"a character longer", kA, repeated("\u9499", 3 * kA.size() + 101), false},
        {"a reply repeated over and over", kA, repeated(with_token(""), 40), false},
    };
    test::LlmServer server;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StandInTranslator stand_in(server);
        TempDir dir;
        const std::string path = dir.write("checkpoint.jsonl", checkpoint_line(row.source, "zh", row.stored) + "\n");
        ScopedEnv checkpoint("ZVK_TRANSLATE_CHECKPOINT", path.c_str());
        Fixture f({row.source});
        const auto outcome =
            translate_planned_units(f.document, f.units, {}, options_with(8), stand_in.translator(), 1);
        ASSERT_TRUE(outcome.has_value()) << outcome.error().display();
        EXPECT_EQ(outcome->cache_hits, row.accepted ? 1u : 0u);
        if (row.accepted) {
            EXPECT_EQ(outcome->calls, 0u);
        } else {
            EXPECT_GE(outcome->calls, 1u);
        }
        const std::string& translated = outcome->translations[0].translated;
        if (row.accepted) {
            EXPECT_EQ(translated, row.stored);
        } else {
            EXPECT_NE(translated, row.stored);
            EXPECT_TRUE(placeholder_tokens_match(row.source, translated)) << translated;
        }
    }
}

// Answers flagged as the source kept after failed requests reach neither the
// checkpoint nor the repeats, and say why in a diagnostic.
TEST(TranslationRun, FlaggedAnswerIsReportedAndNeverStored) {
    StandInTranslator stand_in;
    // The first request (kB, alone) is answered, every later one blank.
    std::vector<nlohmann::json> script{nlohmann::json::object()};
    script.resize(60, test::blank());
    stand_in.script(nlohmann::json(script));
    TempDir dir;
    const std::string path = dir.file("checkpoint.jsonl");
    ScopedEnv checkpoint("ZVK_TRANSLATE_CHECKPOINT", path.c_str());
    Fixture f({kB, kA, kA});
    const auto outcome = translate_planned_units(f.document, f.units, {}, options_with(1), stand_in.translator(), 1);
    ASSERT_TRUE(outcome.has_value()) << outcome.error().display();
    EXPECT_EQ(outcome->translations[0].translated, kFiller);
    EXPECT_EQ(outcome->translations[1].translated, kA);
    EXPECT_EQ(outcome->translations[2].translated, kA);
    EXPECT_EQ(outcome->cache_hits, 0u);
    ASSERT_EQ(f.document.diagnostics.size(), 1u);
    EXPECT_EQ(f.document.diagnostics[0].message,
              "left a paragraph unchanged after the translation request failed: " + kA + " (" + kEmptyContent + ")");
    const std::string stored = test::read_file(path);
    EXPECT_NE(stored.find(kFiller), std::string::npos);
    EXPECT_EQ(stored.find(kA), std::string::npos);
}

// The six texts differ in their numbers only: one request answers them all,
// and every text's answer is stored, so that the next run sends nothing.
TEST(TranslationRun, WarmCheckpointSendsNothing) {
    TempDir dir;
    const std::string path = dir.file("checkpoint.jsonl");
    std::vector<std::string> sources;
    for (int i = 0; i < 6; ++i) sources.push_back("Sentence " + std::to_string(i) + " about the model.");
    for (const int run : {1, 2}) {
        StandInTranslator stand_in;
        ScopedEnv checkpoint("ZVK_TRANSLATE_CHECKPOINT", path.c_str());
        Fixture f(sources);
        const auto outcome =
            translate_planned_units(f.document, f.units, {}, options_with(2), stand_in.translator(), 8);
        ASSERT_TRUE(outcome.has_value()) << outcome.error().display();
        EXPECT_EQ(outcome->calls, run == 1 ? 1u : 0u) << run;
        EXPECT_EQ(outcome->cache_hits, run == 1 ? 0u : 6u) << run;
        for (std::size_t k = 0; k < f.units.size(); ++k)
            EXPECT_EQ(outcome->translations[k].translated, kFiller + std::to_string(k)) << run << " " << k;
    }
}

// A paragraph whose batch answer still reads as English is sent alone; its
// new text reaches every unit of that text except those in a reference
// section, which keep their source.
TEST(TranslationRun, StillEnglishParagraphSentAlone) {
    for (const unsigned jobs : {1u, 4u}) {
        StandInTranslator stand_in;
        const std::string english = "An entirely different English sentence that the model gave back instead.";
        // The batch request and its repeat for copied English both answer in
        // English, and the batch's own repairs of each paragraph (by
        // sentences, then independently) fail; every later request gets the
        // stand-in's translation.
        const auto in_english = test::says(test::answer_json({{100, english}, {101, english}}));
        stand_in.script(nlohmann::json::array({in_english, in_english, test::status(400), test::status(400),
                                               test::status(400), test::status(400)}));
        Fixture f({kA, kB, kA, kA});
        const std::unordered_set<std::uint32_t> references = {2};  // unit 2's glyph
        const auto outcome =
            translate_planned_units(f.document, f.units, references, options_with(8), stand_in.translator(), jobs);
        ASSERT_TRUE(outcome.has_value()) << outcome.error().display();
        const std::vector<std::string> expected = {kFiller, kFiller, kA, kFiller};
        for (std::size_t k = 0; k < expected.size(); ++k)
            EXPECT_EQ(outcome->translations[k].translated, expected[k]) << "jobs " << jobs << " unit " << k;
        // Two batch requests, four failed repairs, then one request for each
        // of the two paragraphs alone.
        EXPECT_EQ(outcome->calls, 8u) << jobs;
        const auto sent = stand_in.sent();
        ASSERT_EQ(sent.size(), 8u) << jobs;
        std::multiset<std::string> alone;
        for (std::size_t r = 6; r < sent.size(); ++r) {
            ASSERT_EQ(sent[r].user.at("segments").size(), 1u) << jobs;
            alone.insert(sent[r].user.at("segments")[0].at("text").get<std::string>());
        }
        EXPECT_EQ(alone, (std::multiset<std::string>{kA, kB})) << jobs;
        EXPECT_EQ(f.document.glyphs[2].disposition, GlyphDisposition::pending()) << jobs;
    }
}

// A batch whose answer leaves six paragraphs in English asks about each of
// them again, by sentences, independently and alone: with a slow service and
// 8 jobs those questions go out together, not one after another on the
// worker that got the batch's answer, while one job asks the same questions
// in the same order as ever and both end with the same result.
TEST(TranslationRun, ABatchsQuestionsAgainGoOutTogether) {
    test::LlmServer server;
    server.command({{"latency", 0.2}});
    // Every paragraph that names an item comes back in English, however it
    // is asked; the other two are translated.
    server.command({{"keep_english", "Item"}});
    std::vector<std::string> sources = named_items(kB);
    sources.insert(sources.begin(), kA);
    sources.push_back("Calcium waves spread through the glial network of the retina.");
    struct Run {
        std::vector<std::string> translated;
        std::uint64_t calls = 0;
        std::multiset<std::string> bodies;
        int most_in_flight = 0;
    };
    auto run = [&](unsigned jobs) {
        StandInTranslator stand_in(server);
        Fixture f(sources);
        const auto outcome =
            translate_planned_units(f.document, f.units, {}, options_with(8), stand_in.translator(), jobs);
        EXPECT_TRUE(outcome.has_value()) << outcome.error().display();
        Run got;
        if (!outcome) return got;
        for (const auto& record : outcome->translations) got.translated.push_back(record.translated);
        got.calls = outcome->calls;
        const std::string independent = build_independent_translator_prompt(language_display_name("zh"));
        for (const auto& request : server.requests()) {
            const std::string body = request.at("body").get<std::string>();
            got.bodies.insert(body);
            // The paragraphs sent alone at the end of the run went out on the
            // pool before as well: what shows is the batch's own questions.
            if (nlohmann::json::parse(body).at("messages").at(0).at("content") == independent)
                got.most_in_flight = std::max(got.most_in_flight, request.at("in_flight").get<int>());
        }
        return got;
    };
    const Run one = run(1);
    const Run eight = run(8);
    EXPECT_EQ(one.most_in_flight, 1);
    // The batch request, its repeat for copied English, then for each of the
    // six paragraphs two by sentences (the first, the same in all six, is
    // sent once and answered from the client's cache after), one independent
    // and one alone.
    EXPECT_EQ(one.calls, 2u + 6u * 4u);
    EXPECT_EQ(one.bodies.size(), 2u + 6u * 3u + 1u);
    EXPECT_EQ(eight.calls, one.calls);
    EXPECT_EQ(eight.bodies, one.bodies);
    EXPECT_EQ(eight.translated, one.translated);
    EXPECT_GE(eight.most_in_flight, 6);
}

// A numbered heading (a contents entry too) is sent as its title alone and
// comes back behind its number exactly as the source writes it: sent whole,
// "2.4.1" went out as two number tokens around a dot that the answer is free
// to translate. Texts that only open with a count are sent whole.
TEST(TranslationRun, SectionNumbersStayOutOfTheRequest) {
    StandInTranslator stand_in;
    stand_in.server().command({{"answer_words", 1.6}});
    const std::string count = "3 hours were needed before the cells released any calcium at all.";
    Fixture f({"2.4.1 Blowfish", "6.1.1 Time and space", "A.2 Proofs", count});
    const auto outcome = translate_planned_units(f.document, f.units, {}, options_with(8), stand_in.translator(), 1);
    ASSERT_TRUE(outcome.has_value()) << outcome.error().display();
    std::multiset<std::string> texts;
    for (const auto& request : stand_in.sent()) {
        for (const auto& segment : request.user.at("segments")) texts.insert(segment.at("text").get<std::string>());
    }
    // The count goes out whole, its number as a token.
    EXPECT_EQ(texts, (std::multiset<std::string>{"Blowfish", "Time and space", "Proofs",
                                                 "\u27e60\u27e7" + count.substr(1)}));
    const std::vector<std::string> numbers = {"2.4.1 ", "6.1.1 ", "A.2 "};
    for (std::size_t k = 0; k < numbers.size(); ++k) {
        const std::string& translated = outcome->translations[k].translated;
        EXPECT_EQ(outcome->translations[k].source, f.units[k].source);
        ASSERT_TRUE(translated.starts_with(numbers[k])) << translated;
        const std::string title = translated.substr(numbers[k].size());
        EXPECT_FALSE(title.empty());
        EXPECT_EQ(title.find_first_of("0123456789. "), std::string::npos) << translated;
        EXPECT_EQ(f.document.glyphs[k].disposition, GlyphDisposition::translated_pending_rewrite(translated));
    }
}

// The whole stage on an extracted page: prose translated, the reference
// section left as it was with its glyphs kept as references, and a margin
// note kept with segmentation's reason.
TEST(TranslationRun, DocumentWithReferences) {
    const std::string prose = "This section describes the data that we used";
    const std::vector<test::PlacedLine> lines = {
        {0, 72, 720, prose},
        {0, 72, 660, "References", 12, true},
        {0, 72, 630, "[1] A. Author, A study of many things, 2019."},
        {0, 72, 600, "[2] B. Writer, Another study of things, 2020."},
        {0, 20, 300, "arXiv:2101.00001v1 [cs.LG] 1 Jan 2021", 10, false, true},
    };
    auto doc = test::extract_placed_lines(lines);
    ASSERT_TRUE(doc);
    StandInTranslator stand_in;
    const auto outcome = translate_document(doc->extraction, options_with(8), stand_in.translator(), 4);
    ASSERT_TRUE(outcome.has_value()) << outcome.error().display();
    ASSERT_EQ(outcome->translations.size(), 4u);
    EXPECT_EQ(outcome->translations[0].translated, kFiller);
    for (std::size_t k = 1; k < 4; ++k) {
        EXPECT_EQ(outcome->translations[k].translated, outcome->translations[k].source) << k;
    }
    EXPECT_EQ(sent_segment_ids(stand_in), (std::vector<std::uint64_t>{outcome->translations[0].id}));
    EXPECT_EQ(outcome->calls, 1u);
    for (const Glyph& g : doc->extraction.glyphs) {
        const std::size_t line = doc->line_of[g.id];
        if (line == 0) {
            EXPECT_EQ(g.disposition, GlyphDisposition::translated_pending_rewrite(kFiller)) << g.id;
        } else if (line == 4) {
            EXPECT_EQ(g.disposition, GlyphDisposition::kept_original("margin")) << g.id;
        } else if (g.unicode != " ") {
            EXPECT_EQ(g.disposition, GlyphDisposition::kept_original("references")) << g.id;
        }
    }
}

struct MathCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> glyphs;  // (font name, text)
    bool mostly_math;
    std::string source = {};  // the unit's text
};

std::vector<std::pair<std::string, std::string>> repeat(int count, const std::string& font, const std::string& text) {
    return std::vector<std::pair<std::string, std::string>>(count, {font, text});
}

std::vector<std::pair<std::string, std::string>> operator+(std::vector<std::pair<std::string, std::string>> a,
                                                          const std::vector<std::pair<std::string, std::string>>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<MathCase> kMathCases = {
    {"four math glyphs, three letters", repeat(4, "CMMI10", "x") + repeat(3, "Times", "a"), true},
    {"four math glyphs, four letters", repeat(4, "CMMI10", "x") + repeat(4, "Times", "a"), false},
    {"eight letters outweigh any math", repeat(20, "CMSY10", "x") + repeat(8, "Times", "a"), false},
    {"two math glyphs are too few", repeat(2, "CMMI10", "x"), false},
    {"markers in a math font are letters", repeat(3, "CMMI10", "\xe2\x80\xa0") + repeat(3, "CMMI10", "*"), false},
    {"symbol fonts count as math", repeat(3, "Symbol", "a"), true},
    {"a blank math glyph counts as math", repeat(3, "CambriaMath", " "), true},
    {"letters counted per glyph text", repeat(3, "STIXGeneral", "x") + repeat(1, "Times", "abc"), false},
    {"words around a formula's placeholder", repeat(4, "CMMI10", "x") + repeat(3, "Times", "a"), false,
     "and \u27e60\u27e7."},
    {"the same words with the formula written out", repeat(4, "CMMI10", "x") + repeat(3, "Times", "a"), true,
     "and xxxx."},
};

// The still-English pass's answers are final, so they go to the checkpoint
// like batch answers: a second run finds every paragraph there and sends
// nothing.
TEST(TranslationRun, StillEnglishPassAnswersReachTheCheckpoint) {
    TempDir dir;
    const std::string path = dir.file("checkpoint.jsonl");
    const std::string english = "An entirely different English sentence that the model gave back instead.";
    const auto in_english = test::says(test::answer_json({{100, english}, {101, english}}));
    for (const int run : {1, 2}) {
        StandInTranslator stand_in;  // clears the ZVK_ variables while it lives
        ScopedEnv checkpoint("ZVK_TRANSLATE_CHECKPOINT", path.c_str());
        if (run == 1)
            stand_in.script(nlohmann::json::array({in_english, in_english, test::status(400), test::status(400),
                                                   test::status(400), test::status(400)}));
        Fixture f({kA, kB, kA});
        const auto outcome =
            translate_planned_units(f.document, f.units, {}, options_with(8), stand_in.translator(), 4);
        ASSERT_TRUE(outcome.has_value()) << outcome.error().display();
        for (std::size_t k = 0; k < f.units.size(); ++k)
            EXPECT_EQ(outcome->translations[k].translated, kFiller) << "run " << run << " unit " << k;
        EXPECT_EQ(outcome->calls, run == 1 ? 8u : 0u) << run;
        if (run == 2) {
            EXPECT_EQ(outcome->cache_hits, 3u);
        }
    }
    std::unordered_map<std::string, std::string> last;
    for (const CheckpointEntry& entry : read_checkpoint_entries(test::read_file(path), options_with(8).target_lang))
        last[entry.source] = entry.translated;
    EXPECT_EQ(last, (std::unordered_map<std::string, std::string>{{kA, kFiller}, {kB, kFiller}}));
}

TEST(TranslationRun, MostlyMathUnits) {
    for (const MathCase& c : kMathCases) {
        std::vector<Glyph> glyphs;
        Segment unit;
        std::unordered_map<std::uint32_t, std::size_t> index;
        for (std::size_t i = 0; i < c.glyphs.size(); ++i) {
            Glyph glyph;
            glyph.id = static_cast<std::uint32_t>(50 + i);
            glyph.font_name = c.glyphs[i].first;
            glyph.unicode = c.glyphs[i].second;
            index.emplace(glyph.id, i);
            glyphs.push_back(glyph);
            unit.glyph_ids.push_back(glyph.id);
        }
        unit.source = c.source;
        unit.glyph_ids.push_back(9999);  // found by no glyph: skipped
        EXPECT_EQ(is_mostly_math_unit(unit, glyphs, index), c.mostly_math) << c.name;
    }
}

}  // namespace
}  // namespace zvk
