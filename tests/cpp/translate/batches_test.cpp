// Batches against the stand-in service through the real LLM client: which
// units each request carries and under which prompt, how failures halve a
// batch and end in fallbacks, the two repair passes, the retry test and the
// tidying of answers. Failures are the kinds the client hands straight up
// (blank content, status 400 or 401): it retries the others itself.
#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "translate/batches.h"
#include "translate/prompts.h"
#include "translate/stand_in_translator.h"

namespace zvk {
namespace {

using test::answer_json;
using test::blank;
using test::says;
using test::StandInTranslator;
using test::status;

// Drives translate_batch_with_retries against a scripted translator and checks, case by case, the
// ids and system prompt of every request it sends, the answers it returns and its call counter;
// tidy_answer and is_retryable_error are checked on their own. Each test builds a Units fixture,
// scripts the answers, and reads back the sent requests through sent_ids and prompt_text. Scripted
// answers are used in order, and after them the default answer, kFiller, is given, so a case lists
// only the failures and odd answers it needs.
const std::string kFiller = "\xe8\xaf\x91\xe6\x96\x87";  // 译文, the stand-in's default
const std::string kJia = "\xe7\x94\xb2";                  // 甲
const std::string kYi = "\xe4\xb9\x99";                   // 乙
const std::string kBing = "\xe4\xb8\x99";                 // 丙
const std::string kUrl = "https://example.org/data";
// The display text expected when every request came back blank: the client's empty-content message
// under the translation failed prefix, carried by each kept source in
// BlankContentThroughoutEndsFlagged.
const std::string kEmptyContent =
    "translation failed: LLM response had empty message.content (reasoning tokens are ignored)";

// Nine one-sentence units with ids 100.. (never their positions); the last
// one holds a span that travels as a placeholder.
struct Units {
    // Parallel to protected_texts, since add pushes to both in one step: entry i of each belongs
    // to the same unit, and a batch's indexes address both.
    std::vector<Segment> units;
    std::vector<ProtectedText> protected_texts;
    // Default options; their glossary is what protect_text uses here, so the protected texts match
    // the options that inputs hands on.
    TranslateOptions options;
    Units() {
        // The eight plain sentences get ids 100 to 107, and the sentence added after them gets
        // 108, so batch index 8 is sent as id 108.
        const char* sources[] = {
            "Alpha measures the first quantity.",   "Beta records the second reading.",
            "Gamma explains the third method.",     "Delta compares the fourth result.",
            "Epsilon describes the fifth sample.",  "Zeta reports the sixth outcome.",
            "Eta summarises the seventh finding.",  "Theta closes the eighth section.",
        };
        for (const char* source : sources) add(source);
        add("See " + kUrl + " for the data.");
    }
    void add(const std::string& source) {
        Segment unit;
        unit.source = source;
        // Id is 100 plus the position, e.g. the first unit gets 100 and the ninth 108, so a test
        // can tell an id from an index; the single-sentence retries are seen sent under id 0,
        // which no unit uses.
        unit.id = static_cast<std::uint32_t>(100 + units.size());
        units.push_back(unit);
        // The protected form is what requests carry as segment text and context, which is why
        // later checks compare sent text with protected_texts rather than with source.
        protected_texts.push_back(protect_text(source, options.glossary));
    }
    // Bundles the fixture with one translator's backend; each test passes the result straight to
    // translate_batch_with_retries.
    BatchInputs inputs(const TranslatorBackend& translator) const {
        return {units, protected_texts, options, translator};
    }
};

// The segment ids of each request, in order.
std::vector<std::vector<std::uint64_t>> sent_ids(StandInTranslator& stand_in) {
    std::vector<std::vector<std::uint64_t>> out;
    for (const auto& request : stand_in.sent()) {
        std::vector<std::uint64_t> ids;
        // Reads each segment's id from the request's user JSON; at throws if a request lacks
        // segments or a segment lacks an id, which fails the test.
        for (const auto& segment : request.user.at("segments")) ids.push_back(segment.at("id"));
        out.push_back(ids);
    }
    return out;
}

// One value per system prompt the batch code is expected to use, so cases name prompts and compare
// them with each request's full system text.
enum class Prompt { Plain, PlaceholderHint, CopiedHint, Stricter, Independent };

std::string prompt_text(Prompt prompt) {
    switch (prompt) {
        // The two flags select the placeholder hint and the copied-source hint respectively, as
        // PlaceholderHint and CopiedHint below map them.
        case Prompt::Plain: return build_system_prompt("en", "zh", false, false);
        case Prompt::PlaceholderHint: return build_system_prompt("en", "zh", true, false);
        case Prompt::CopiedHint: return build_system_prompt("en", "zh", false, true);
        // The stricter and independent prompts are built from the target language's display name,
        // not from its code.
        case Prompt::Stricter: return build_stricter_prompt(language_display_name("zh"));
        case Prompt::Independent: return build_independent_translator_prompt(language_display_name("zh"));
    }
    return {};
}

// Concatenates piece the given number of times; zero or a negative count gives an empty string.
std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(Batches, RequestsHalvingAndFallbacks) {
    // Repeated 40 times after kFiller in the size-bound case, so that the answer for unit 108
    // grows past the bound that case names.
    const std::string token = "\xe2\x9f\xa6" "0\xe2\x9f\xa7";
    const Units fixture;
    // Kept-source answers for units 0 and 1 must equal these texts exactly.
    const std::string src0 = fixture.units[0].source;
    const std::string src1 = fixture.units[1].source;
    // Each case gives the batch as unit indexes, the scripted answers, and either the expected
    // answers or, with texts empty, the batch error; ids and prompts then pin down every request
    // in order.
    struct Case {
        const char* name;
        std::vector<std::size_t> batch;
        std::vector<nlohmann::json> script;  // then the stand-in's default answers
        std::vector<std::string> texts;      // empty: the batch fails with `error`
        std::vector<bool> kept;              // source_kept of each answer
        std::string error;  // the batch's, or that of its kept sources
        std::vector<std::vector<std::uint64_t>> ids;  // of each request
        std::vector<Prompt> prompts;                  // of each request
    };
    // Halving splits n units into n/2 rounded down and the rest: 4 gives 2 and 2, 5 gives 2 and 3.
    // A failing single unit goes through two checked requests under its own id, then a sentence
    // retry under id 0 with the copied hint and an independent retry, as the last four cases show.
    const Case cases[] = {
        {"ids reordered", {0, 1, 2},
         {says(answer_json({{102, kBing}, {100, kJia}, {101, kYi}}))},
         {kJia, kYi, kBing}, {false, false, false}, "",
         {{100, 101, 102}}, {Prompt::Plain}},
        {"an extra id is ignored", {0, 1},
         {says(answer_json({{100, kJia}, {999, kBing}, {101, kYi}}))},
         {kJia, kYi}, {false, false}, "", {{100, 101}}, {Prompt::Plain}},
        {"an item with a word for id is ignored", {0, 1},
         {says(nlohmann::json{{"translations",
                               {{{"id", 100}, {"text", kJia}}, {{"id", "x"}, {"text", kBing}}, {{"id", 101}, {"text", kYi}}}}}
                   .dump())},
         {kJia, kYi}, {false, false}, "", {{100, 101}}, {Prompt::Plain}},
        {"a repeated id: the first counts", {0, 1},
         {says(answer_json({{100, kJia}, {100, kBing}, {101, kYi}}))},
         {kJia, kYi}, {false, false}, "", {{100, 101}}, {Prompt::Plain}},
        {"an omitted id halves 4 into 2 and 2", {0, 1, 2, 3},
         {says(answer_json({{100, kJia}, {101, kYi}, {103, kBing}}))},
         {kFiller, kFiller, kFiller, kFiller}, {false, false, false, false}, "",
         {{100, 101, 102, 103}, {100, 101}, {102, 103}},
         {Prompt::Plain, Prompt::Plain, Prompt::Plain}},
        {"an omitted id halves 5 into 2 and 3", {0, 1, 2, 3, 4},
         {says(answer_json({{100, kJia}, {101, kYi}, {102, kBing}, {103, kJia}}))},
         {kFiller, kFiller, kFiller, kFiller, kFiller}, {false, false, false, false, false}, "",
         {{100, 101, 102, 103, 104}, {100, 101}, {102, 103, 104}},
         {Prompt::Plain, Prompt::Plain, Prompt::Plain}},
        {"a lost placeholder: one repeat with the hint", {8, 0},
         {says(answer_json({{108, kFiller}, {100, kJia}}))},
         {kFiller + kUrl, kFiller}, {false, false}, "",
         {{108, 100}, {108, 100}}, {Prompt::Plain, Prompt::PlaceholderHint}},
        {"lost again: halving", {8, 0},
         {says(answer_json({{108, kFiller}, {100, kJia}})),
          says(answer_json({{108, kYi}, {100, kJia}}))},
         {kFiller + kUrl, kFiller}, {false, false}, "",
         {{108, 100}, {108, 100}, {108}, {100}},
         {Prompt::Plain, Prompt::PlaceholderHint, Prompt::Plain, Prompt::Plain}},
        {"a restoration past its size bound counts as a lost placeholder", {8},
         {says(answer_json({{108, kFiller + repeated(token, 40)}}))},
         {kFiller + kUrl}, {false}, "",
         {{108}, {108}}, {Prompt::Plain, Prompt::PlaceholderHint}},
        {"status 401 ends a batch of 8 at once", {0, 1, 2, 3, 4, 5, 6, 7},
         {status(401)}, {}, {}, "translation failed: LLM HTTP status 401",
         {{100, 101, 102, 103, 104, 105, 106, 107}}, {Prompt::Plain}},
        {"a first half that fails for good: the second is still sent, the first keeps its sources", {0, 1, 2, 3},
         {blank(), status(401)}, {src0, src1, kFiller, kFiller}, {true, true, false, false},
         "translation failed: LLM HTTP status 401",
         {{100, 101, 102, 103}, {100, 101}, {102, 103}}, {Prompt::Plain, Prompt::Plain, Prompt::Plain}},
        {"a second half that fails for good keeps its sources", {0, 1, 2, 3},
         {blank(), {}, status(401)}, {kFiller, kFiller, fixture.units[2].source, fixture.units[3].source},
         {false, false, true, true}, "translation failed: LLM HTTP status 401",
         {{100, 101, 102, 103}, {100, 101}, {102, 103}}, {Prompt::Plain, Prompt::Plain, Prompt::Plain}},
        {"both halves failing for good fail the batch", {0, 1, 2, 3},
         {blank(), status(401), status(401)}, {}, {}, "translation failed: LLM HTTP status 401",
         {{100, 101, 102, 103}, {100, 101}, {102, 103}}, {Prompt::Plain, Prompt::Plain, Prompt::Plain}},
        // The client would try a 503 four times with pauses; a batch is split
        // at once instead, and once a half is answered every request about
        // the refused paragraph goes once.
        {"a paragraph refused with 503 while its neighbours are answered", {0, 1, 2, 3},
         {status(503), {}, status(503), {}, status(503), status(503), status(503), status(503)},
         {kFiller, kFiller, kFiller, fixture.units[3].source}, {false, false, false, true},
         "translation failed: LLM HTTP status 503",
         {{100, 101, 102, 103}, {100, 101}, {102, 103}, {102}, {103}, {103}, {0}, {0}},
         {Prompt::Plain, Prompt::Plain, Prompt::Plain, Prompt::Plain, Prompt::Plain, Prompt::Plain,
          Prompt::CopiedHint, Prompt::Independent}},
        {"the first paragraph refused: the second half tells", {0, 1, 2, 3},
         {status(503), status(503), {}, status(503), {}, status(503), status(503), status(503)},
         {fixture.units[0].source, kFiller, kFiller, kFiller}, {true, false, false, false},
         "translation failed: LLM HTTP status 503",
         {{100, 101, 102, 103}, {100, 101}, {102, 103}, {100}, {101}, {100}, {0}, {0}},
         {Prompt::Plain, Prompt::Plain, Prompt::Plain, Prompt::Plain, Prompt::Plain, Prompt::Plain,
          Prompt::CopiedHint, Prompt::Independent}},
        {"a single unit's second checked request", {0},
         {blank()}, {kFiller}, {false}, "", {{100}, {100}}, {Prompt::Plain, Prompt::Plain}},
        {"a single unit rescued by the sentence retry", {0},
         {blank(), status(400)}, {kFiller}, {false}, "", {{100}, {100}, {0}},
         {Prompt::Plain, Prompt::Plain, Prompt::CopiedHint}},
        {"a single unit rescued by the independent retry", {1},
         {blank(), blank(), says(answer_json({{0, src1}}))}, {kFiller}, {false}, "",
         {{101}, {101}, {0}, {0}},
         {Prompt::Plain, Prompt::Plain, Prompt::CopiedHint, Prompt::Independent}},
        {"a single unit that keeps its source, flagged", {0},
         // the second checked request's failure travels with the source
         {blank(), status(400), blank(), blank()}, {src0}, {true},
         "translation failed: LLM HTTP status 400",
         {{100}, {100}, {0}, {0}},
         {Prompt::Plain, Prompt::Plain, Prompt::CopiedHint, Prompt::Independent}},
    };
    // One server serves every case; each case builds a fresh translator on it, so its script and
    // sent list start empty.
    test::LlmServer server;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandInTranslator stand_in(server);
        // A null entry ({} in a case) is answered with the default, as the second-half cases show
        // by expecting kFiller for that request.
        stand_in.script(nlohmann::json(c.script));
        std::uint64_t calls = 0;
        // calls is passed by reference and counted up by the batch code as it sends.
        auto got = translate_batch_with_retries(fixture.inputs(stand_in.translator()), c.batch, calls);
        // A failed batch yields no answers at all, and its error is checked by display text, which
        // includes the translation failed prefix.
        if (c.texts.empty()) {
            ASSERT_FALSE(got);
            EXPECT_EQ(got.error().display(), c.error);
        } else {
            ASSERT_TRUE(got) << got.error().display();
            ASSERT_EQ(got->size(), c.batch.size());
            for (std::size_t i = 0; i < got->size(); ++i) {
                // Answers come back in batch order whatever order the model gave its ids, as the
                // reordered case shows.
                EXPECT_EQ((*got)[i].unit_index, c.batch[i]) << i;
                EXPECT_EQ((*got)[i].translated, c.texts[i]) << i;
                EXPECT_EQ((*got)[i].source_kept, c.kept[i]) << i;
                // The failure's text travels only with a kept source.
                EXPECT_EQ((*got)[i].error, c.kept[i] ? c.error : "") << i;
            }
        }
        // Checked for failed batches too, so the number and order of requests is pinned in every
        // case.
        EXPECT_EQ(sent_ids(stand_in), c.ids);
        auto sent = stand_in.sent();
        ASSERT_EQ(sent.size(), c.prompts.size());
        // Prompts are compared as full text rebuilt through prompt_text.
        for (std::size_t i = 0; i < sent.size(); ++i)
            EXPECT_EQ(sent[i].system, prompt_text(c.prompts[i])) << "request " << i;
        // Equal to the sent count here because each failure in these cases is handed straight back
        // by the client; in BothHalvesRefusedTakeTheClientsAttemptsAgain the two differ.
        EXPECT_EQ(calls, sent.size());
    }
}

// Neither half answered: the service itself may be down, and the requests
// from there on take the client's attempts again, as a request did before
// any split.
TEST(Batches, BothHalvesRefusedTakeTheClientsAttemptsAgain) {
    const Units fixture;
    StandInTranslator stand_in;
    // Four 503s go to the batch, both halves and the first unit's next request; the requests after
    // them get the default.
    stand_in.script(nlohmann::json::array({status(503), status(503), status(503), status(503)}));
    std::uint64_t calls = 0;
    const std::vector<std::size_t> batch = {0, 1};
    auto got = translate_batch_with_retries(fixture.inputs(stand_in.translator()), batch, calls);
    ASSERT_TRUE(got) << got.error().display();
    ASSERT_EQ(got->size(), 2u);
    for (const BatchAnswer& answer : *got) {
        EXPECT_EQ(answer.translated, kFiller);
        EXPECT_FALSE(answer.source_kept);
    }
    // The batch and its halves once each; the first unit's repeat is tried
    // again by the client after its 503, then answered.
    const std::vector<std::vector<std::uint64_t>> ids = {{100, 101}, {100}, {101}, {100}, {100}, {101}};
    EXPECT_EQ(sent_ids(stand_in), ids);
    // Six requests but five calls: the client's own repeat after the first unit's third 503 falls
    // within one call, so calls counts calls into the translator, not requests on the wire.
    EXPECT_EQ(calls, 5u);
}

TEST(Batches, BlankContentThroughoutEndsFlagged) {
    const Units fixture;
    const std::vector<std::size_t> batch = {0, 1, 2, 3, 4, 5, 6, 7};
    // 8, then 4 + 4, then four 2s, then each unit twice and its two fallbacks.
    const std::size_t expected = 1 + 2 + 4 + 8 * 4;
    StandInTranslator stand_in;
    stand_in.script(nlohmann::json(std::vector<nlohmann::json>(expected, blank())));
    std::uint64_t calls = 0;
    auto got = translate_batch_with_retries(fixture.inputs(stand_in.translator()), batch, calls);
    ASSERT_TRUE(got) << got.error().display();
    ASSERT_EQ(got->size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ((*got)[i].unit_index, i);
        EXPECT_EQ((*got)[i].translated, fixture.units[i].source);
        EXPECT_TRUE((*got)[i].source_kept);
        // Every kept source carries the blank-content error, as every request in this test failed
        // the same way.
        EXPECT_EQ((*got)[i].error, kEmptyContent);
    }
    auto sent = stand_in.sent();
    EXPECT_EQ(sent.size(), expected);
    EXPECT_EQ(calls, expected);
    // The halving, in order.
    auto ids = sent_ids(stand_in);
    // Both halves of a batch are sent before either is split further.
    const std::vector<std::vector<std::uint64_t>> head = {
        {100, 101, 102, 103, 104, 105, 106, 107}, {100, 101, 102, 103}, {104, 105, 106, 107},
        {100, 101}, {102, 103}, {100}, {101}, {100}};
    // Only the first eight requests are pinned in order; the per-unit requests after them are
    // counted per unit below.
    ASSERT_GE(ids.size(), head.size());
    EXPECT_EQ(std::vector(ids.begin(), ids.begin() + head.size()), head);
    // Each unit: two checked requests under its id, two retries of its text under id 0.
    for (std::size_t u = 0; u < 8; ++u) {
        std::size_t own = 0, retries = 0;
        for (const auto& request : sent) {
            const auto& segments = request.user.at("segments");
            // Only single-segment requests count, which skips the larger batches that also carry
            // each unit's id.
            if (segments.size() != 1) continue;
            if (segments[0].at("id") == fixture.units[u].id) ++own;
            // Retries all share id 0, so they are told apart by the unit's protected text.
            if (segments[0].at("id") == 0 && segments[0].at("text") == fixture.protected_texts[u].text)
                ++retries;
        }
        EXPECT_EQ(own, 2u) << u;
        EXPECT_EQ(retries, 2u) << u;
    }
}

TEST(Batches, WorkersShareTheTranslatorAndCountAlone) {
    // Four batches at once, one per thread, each with a counter of its own;
    // the first batch loses an id and halves.
    const Units fixture;
    StandInTranslator stand_in;
    // One scripted answer naming only id 100: whichever batch reaches the server first gets it and
    // misses at least one of its own ids, while every other request gets the default.
    stand_in.script(nlohmann::json::array({says(answer_json({{100, kJia}}))}));
    // One BatchInputs, and with it one translator, shared by all four threads.
    const BatchInputs inputs = fixture.inputs(stand_in.translator());
    const std::vector<std::vector<std::size_t>> batches = {{0, 1}, {2, 3}, {4, 5}, {6, 7}};
    // One counter per batch, so no counter is written from two threads.
    std::vector<std::uint64_t> calls(batches.size(), 0);
    std::vector<std::optional<Result<std::vector<BatchAnswer>>>> results(batches.size());
    {
        // jthread joins on destruction, so leaving this block waits for all four batches before
        // results are read.
        std::vector<std::jthread> workers;
        for (std::size_t b = 0; b < batches.size(); ++b)
            workers.emplace_back([&, b] {
                results[b] = translate_batch_with_retries(inputs, batches[b], calls[b]);
            });
    }
    std::uint64_t total = 0;
    for (std::size_t b = 0; b < batches.size(); ++b) {
        // Checks both that the thread stored a result and that the result is a success.
        ASSERT_TRUE(results[b] && *results[b]) << b;
        const auto& answers = **results[b];
        ASSERT_EQ(answers.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(answers[i].unit_index, batches[b][i]);
        total += calls[b];
    }
    // Whichever batch met the scripted answer lost an id and sent two halves.
    EXPECT_EQ(total, 4u + 2u);
    // Here each call sent exactly one request, so the server's count equals the summed counters.
    EXPECT_EQ(stand_in.sent().size(), total);
}

TEST(Batches, CopiedEnglishRepair) {
    const Units fixture;
    const std::string src0 = fixture.units[0].source;
    const std::string src2 = fixture.units[2].source;
    StandInTranslator stand_in;
    // The first answer copies the English source for 100 and 102 while 101 is translated, so only
    // 100 and 102 go into the repair request.
    stand_in.script(nlohmann::json::array({
        says(answer_json({{100, src0}, {101, kYi}, {102, src2}})),
        // the repair request: unit 100 translated, 102 English again
        says(answer_json({{100, kJia}, {102, src2}})),
        // 102 by sentences: English again; independently: Chinese
        says(answer_json({{0, src2}})),
        says(answer_json({{0, kBing}})),
    }));
    std::uint64_t calls = 0;
    auto got = translate_batch_with_retries(fixture.inputs(stand_in.translator()),
                                            std::vector<std::size_t>{0, 1, 2}, calls);
    ASSERT_TRUE(got) << got.error().display();
    ASSERT_EQ(got->size(), 3u);
    EXPECT_EQ((*got)[0].translated, kJia);
    EXPECT_EQ((*got)[1].translated, kYi);
    EXPECT_EQ((*got)[2].translated, kBing);
    auto sent = stand_in.sent();
    // Four requests: batch, repair, then 102 alone by sentences and independently; 101 is never
    // asked again.
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(calls, 4u);
    EXPECT_EQ(sent_ids(stand_in), (std::vector<std::vector<std::uint64_t>>{{100, 101, 102}, {100, 102}, {0}, {0}}));
    EXPECT_EQ(sent[1].system, prompt_text(Prompt::CopiedHint));
    EXPECT_EQ(sent[2].system, prompt_text(Prompt::CopiedHint));
    EXPECT_EQ(sent[3].system, prompt_text(Prompt::Independent));
    // The repair request carries each unit's context like any batch request.
    const auto& repaired = sent[1].user.at("segments");
    // Context comes from the fixture's neighbouring units, not from the repair request: 100's
    // context_after holds 101 and 102 though 101 is absent from this request.
    EXPECT_EQ(repaired[0].at("context_after"),
              (nlohmann::json{fixture.protected_texts[1].text, fixture.protected_texts[2].text}));
    EXPECT_EQ(repaired[1].at("context_before"),
              (nlohmann::json{fixture.protected_texts[0].text, fixture.protected_texts[1].text}));
}

TEST(Batches, CopiedEnglishRepairRequestFails) {
    const Units fixture;
    const std::string src0 = fixture.units[0].source;
    StandInTranslator stand_in;
    // A 400 on the repair request does not end the batch: unit 0 moves on to the sentence retry,
    // which answers it, so three calls are made and nothing is kept.
    stand_in.script(nlohmann::json::array({
        says(answer_json({{100, src0}})),
        status(400),                            // the repair request
        says(answer_json({{0, kJia}})),          // by sentences
    }));
    std::uint64_t calls = 0;
    auto got = translate_batch_with_retries(fixture.inputs(stand_in.translator()),
                                            std::vector<std::size_t>{0}, calls);
    ASSERT_TRUE(got) << got.error().display();
    EXPECT_EQ((*got)[0].translated, kJia);
    EXPECT_FALSE((*got)[0].source_kept);
    EXPECT_EQ(calls, 3u);
    EXPECT_EQ(stand_in.sent().size(), 3u);
}

TEST(Batches, QualityRepair) {
    // 数据 数据 分析: a doubled word and a gap between ideographs.
    const std::string doubled = "\xe6\x95\xb0\xe6\x8d\xae \xe6\x95\xb0\xe6\x8d\xae \xe5\x88\x86\xe6\x9e\x90";
    const std::string tidied = "\xe6\x95\xb0\xe6\x8d\xae\xe5\x88\x86\xe6\x9e\x90";        // 数据分析
    const std::string other = "\xe5\x88\x86\xe6\x9e\x90\xe6\x95\xb0\xe6\x8d\xae";         // 分析数据
    // 数据。分析。结果。: more sentence ends than the source has.
    const std::string worse = "\xe6\x95\xb0\xe6\x8d\xae\xe3\x80\x82\xe5\x88\x86\xe6\x9e\x90\xe3\x80\x82"
                              "\xe7\xbb\x93\xe6\x9e\x9c\xe3\x80\x82";
    struct Case {
        const char* name;
        nlohmann::json stricter;  // the answer to the stricter request
        std::string want;
    };
    // The new answer replaces the old only when it carries the unit's id, is not English and has
    // no more problems than the tidied old one; a tie goes to the new one, and every other outcome
    // gives the tidied old answer.
    const Case cases[] = {
        {"a tie: the tidied new answer wins", says(answer_json({{100, other}})), other},
        {"the new answer has more problems: the tidied old one", says(answer_json({{100, worse}})), tidied},
        {"the request fails: the old answer tidied", status(400), tidied},
        {"the answer lacks the unit's id: the old answer tidied", says(answer_json({{0, other}})), tidied},
        {"the new answer is English: the old answer tidied",
         says(answer_json({{100, "Alpha measures the first quantity."}})), tidied},
    };
    const Units fixture;
    test::LlmServer server;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandInTranslator stand_in(server);
        // Every case's first answer is the doubled text, and every case then expects a second
        // request under the stricter prompt.
        stand_in.script(nlohmann::json::array({says(answer_json({{100, doubled}})), c.stricter}));
        std::uint64_t calls = 0;
        auto got = translate_batch_with_retries(fixture.inputs(stand_in.translator()),
                                                std::vector<std::size_t>{0}, calls);
        ASSERT_TRUE(got) << got.error().display();
        EXPECT_EQ((*got)[0].translated, c.want);
        auto sent = stand_in.sent();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(calls, 2u);
        EXPECT_EQ(sent[1].system, prompt_text(Prompt::Stricter));
        // The stricter request carries the unit alone with empty context arrays, unlike batch and
        // repair requests, even though unit 0 has neighbours in the fixture.
        const nlohmann::json alone = {{"segments",
                                       {{{"context_after", nlohmann::json::array()},
                                         {"context_before", nlohmann::json::array()},
                                         {"id", 100},
                                         {"text", fixture.protected_texts[0].text}}}}};
        EXPECT_EQ(sent[1].user, alone);
    }
}

TEST(Batches, TidyAnswer) {
    struct Case {
        std::string source;
        std::string answer;
        std::string want;
    };
    // Doubled words collapse to one, even three in a row, unless the source has the same doubling;
    // repeated numbers are left alone and matching is case-sensitive. Spaces between ideographs
    // go, but not around a digit. Inner whitespace runs become one space, trailing whitespace
    // goes, leading whitespace stays, and empty or all-blank answers come back unchanged.
    const Case cases[] = {
        // 数据 数据 分析 -> 数据分析
        {"Data analysis", "\xe6\x95\xb0\xe6\x8d\xae \xe6\x95\xb0\xe6\x8d\xae \xe5\x88\x86\xe6\x9e\x90",
         "\xe6\x95\xb0\xe6\x8d\xae\xe5\x88\x86\xe6\x9e\x90"},
        // 第 3 章: the digit stands between the ideographs
        {"Chapter 3", "\xe7\xac\xac 3 \xe7\xab\xa0", "\xe7\xac\xac 3 \xe7\xab\xa0"},
        {"in 2024", "2024 2024", "2024 2024"},
        {"it is very very good", "very very \xe5\xa5\xbd", "very very \xe5\xa5\xbd"},
        {"it is good", "very very \xe5\xa5\xbd", "very \xe5\xa5\xbd"},
        {"x", "a a a b", "a b"},
        {"x", " \t a   b\n c \t", " \t a b c"},
        {"x", "a A a", "a A a"},
        {"x", "", ""},
        {"x", "   ", "   "},
    };
    for (const Case& c : cases) EXPECT_EQ(tidy_answer(c.source, c.answer), c.want) << c.answer;
}

TEST(Batches, TidyAnswerReadsALongSourceOnce) {
    // 50,000 doubled words against a source of 200,000 words: asking the
    // source about each doubled word anew would read it 50,000 times.
    std::string source;
    // Words w0 to w199999, each followed by a space.
    for (int i = 0; i < 200000; ++i) source += "w" + std::to_string(i) + " ";
    // Only w7 is doubled in the source, so only w7 stays doubled in the expected text.
    source += "w7 w7";  // the source doubles one of them
    std::string answer;
    std::string want;
    for (int i = 0; i < 50000; ++i) {
        const std::string word = "w" + std::to_string(i);
        answer += word + " " + word + " ";
        // want joins the 50,000 words with single spaces and no trailing space, keeping w7
        // doubled; the answer's trailing space is thus expected to be dropped.
        want += (i == 0 ? "" : " ") + (i == 7 ? word + " " + word : word);
    }
    EXPECT_EQ(tidy_answer(source, answer), want);
}

TEST(Batches, RetryableErrors) {
    struct Case {
        CoreError error;
        bool retryable;
    };
    // Timeouts, malformed or incomplete model output, lost placeholders, blank content, 5xx and
    // 429 statuses and connection faults are retryable; 401, 404, a missing key, an unknown
    // translator kind and a bare request failure are not. Matching ignores case, as the
    // capitalised connection and TIMEOUT cases show.
    const Case cases[] = {
        {CoreError::translation("timeout: slow body"), true},
        {CoreError::translation("the translation service did not answer within timeout_secs = 30 s"), true},
        {CoreError::translation("model omitted segment 3"), true},
        {CoreError::translation("invalid translation JSON: x at line 1 column 2"), true},
        {CoreError::translation("model response did not contain a JSON translation object"), true},
        {CoreError::translation("translation JSON has no translations array"), true},
        {CoreError::translation("translation item missing id"), true},
        {CoreError::translation("translation item 4 missing text"), true},
        {CoreError::translation("placeholder was not preserved after retry: missing placeholder"), true},
        {CoreError::translation("LLM response had empty message.content (reasoning tokens are ignored)"), true},
        {CoreError::translation("LLM HTTP status 500"), true},
        {CoreError::translation("Google HTTP status 502"), true},
        {CoreError::translation("LLM HTTP status 503"), true},
        {CoreError::translation("LLM HTTP status 429"), true},
        {CoreError::translation("IO: connection refused"), true},
        {CoreError::translation("Connection Reset by peer"), true},
        {CoreError::message("TIMEOUT while reading"), true},  // the whole display text is read
        {CoreError::translation("LLM HTTP status 401"), false},
        {CoreError::translation("LLM HTTP status 404"), false},
        {CoreError::translation("ZVK_LLM_API_KEY is not set"), false},
        {CoreError::translation("unknown translator kind"), false},
        {CoreError::translation("LLM request failed"), false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_retryable_error(c.error), c.retryable) << c.error.display();
}

}  // namespace
}  // namespace zvk
