// Protection, protected ranges, restoration and answer parsing over a
// megabyte of each hostile pattern, beside a megabyte of ordinary paragraphs:
// every figure should stay within a small factor of the ordinary one.
//
//     zvk_translate_text_bench [--mib N] [--terms N]
//
// Run by hand; never a test.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "translator/answers.h"
#include "translate/placeholders.h"

namespace {

// Repeats piece until the result holds at least bytes bytes, so it can run past the mark by up to
// one piece less a byte: "a-" with bytes 5 gives "a-a-a-", six bytes. The reserve allows for that
// overshoot, so the string never regrows while it fills.
std::string repeat_to(std::string_view piece, std::size_t bytes) {
    std::string out;
    out.reserve(bytes + piece.size());
    while (out.size() < bytes) out += piece;
    return out;
}

// Wall time of one call of work, in milliseconds, on the steady clock so that clock changes do not
// skew it; each figure is a single run, not the best of several.
double ms(const std::function<void()>& work) {
    auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Ordinary prose mixing citations, bracketed references, a link, a mail address, braces and a
// placeholder token: the baseline that every hostile pattern is measured against.
constexpr std::string_view kParagraph =
    "Recent work on memory-safe systems languages (Smith et al., 2020; Jones 2019) shows that Rust and "
    "RISC-V toolchains [3, 7–9] cut defects by 40.5% in 1,000 projects; see https://example.org/report.pdf "
    "or write to a.b@example.com. As Lee and Kim (2021, pp. 4–6) argue, {config} values and ⟦0⟧ formulas "
    "must survive translation. Table 2 lists the results of the neural network baseline. ";

}  // namespace

int main(int argc, char** argv) {
    std::size_t mib = 1;
    std::size_t terms = 5000;
    // Flags are read as pairs, so a flag given as the last argument has no value and is ignored;
    // strtoul gives 0 for a value that is not a number, and --mib 0 makes every pattern empty.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--mib") mib = std::strtoul(argv[i + 1], nullptr, 10);
        if (std::string(argv[i]) == "--terms") terms = std::strtoul(argv[i + 1], nullptr, 10);
    }
    // Mebibytes to bytes: --mib 2 gives 2,097,152.
    const std::size_t bytes = mib << 20;

    // The generated terms make glossary size show in the protect time; the last two entries share
    // a word, so the paragraph holds one term inside a longer one.
    std::vector<zvk::GlossaryEntry> glossary;
    for (std::size_t i = 0; i < terms; ++i)
        glossary.push_back({"term" + std::to_string(i), "T" + std::to_string(i)});
    glossary.push_back({"neural network", "神经网络"});
    glossary.push_back({"network", "网络"});

    struct Pattern {
        const char* name;
        std::string text;
    };
    const std::vector<Pattern> patterns = {
        {"paragraphs", repeat_to(kParagraph, bytes)},
        {"open marks", repeat_to("\u27e6", bytes)},
        {"open marks and digits", repeat_to("\u27e6123", bytes)},
        {"a-b-c run", repeat_to("a-", bytes)},
        {"A-B-C run", repeat_to("A-", bytes)},
        {"a.b@ runs", repeat_to("a.b.c@d", bytes)},
        {"{ flood", repeat_to("{", bytes)},
        {"( flood", repeat_to("(", bytes)},
        {"[ flood", repeat_to("[", bytes)},
        {"t flood (glossary)", repeat_to("t", bytes)},
        {"term flood (glossary)", repeat_to("term ", bytes)},
    };

    std::printf("%-24s %10s %10s %10s %8s\n", "pattern", "protect", "ranges", "restore", "tokens");
    for (const Pattern& p : patterns) {
        zvk::ProtectedText protected_text;
        // Restoration works on the protected text and its originals, so protection must run first;
        // the tokens column counts those originals.
        const double t_protect = ms([&] { protected_text = zvk::protect_text(p.text, glossary); });
        std::size_t ranges = 0;
        const double t_ranges = ms([&] { ranges = zvk::protected_ranges(p.text).size(); });
        bool restored = false;
        const double t_restore =
            ms([&] { restored = zvk::restore_placeholders(protected_text.text, protected_text.originals).has_value(); });
        std::printf("%-24s %8.1fms %8.1fms %8.1fms %8zu%s\n", p.name, t_protect, t_ranges, t_restore,
                    protected_text.originals.size(), restored ? "" : " (restore failed)");
        (void)ranges;
    }

    // Restoration that would grow without bound stops at its limit.
    const std::string url = "https://example.com/" + std::string(1000, 'p');
    // Every token in the flood names original 0, a link over a thousand bytes long, so restoring
    // them all would multiply an input already eight times the pattern size.
    const std::string flood = repeat_to("\u27e60\u27e7", 8 * bytes);
    bool refused = false;
    const double t_flood = ms([&] { refused = !zvk::restore_placeholders(flood, {url}).has_value(); });
    std::printf("%-24s %8.1fms (%s)\n", "repeated token flood", t_flood, refused ? "refused" : "ACCEPTED");

    // Answers in the translator's JSON shape beside floods of bare brackets and braces; each row
    // shows the item count parsed or the start of the error.
    const std::vector<Pattern> answers = {
        {"answer: paragraphs",
         "{\"translations\":[" + repeat_to("{\"id\":1,\"text\":\"\\u4e2d\\u6587 text\"},", bytes) +
             "{\"id\":2,\"text\":\"end\"}]}"},
        {"answer: {} values", repeat_to("{}", 8 * bytes)},
        {"answer: loose items", repeat_to("{\"id\":7,\"text\":\"x\"}", bytes)},
        {"answer: { flood", repeat_to("{", bytes)},
        {"answer: [ flood", repeat_to("[", bytes)},
        {"answer: prose {x", repeat_to("{x", bytes)},
    };
    for (const Pattern& a : answers) {
        std::string outcome;
        const double t = ms([&] {
            auto items = zvk::parse_translation_answer(a.text);
            // The error text is cut to 60 bytes so that each pattern keeps to one printed row.
            outcome = items ? std::to_string(items->size()) + " items" : items.error().display().substr(0, 60);
        });
        std::printf("%-24s %8.1fms  %s\n", a.name, t, outcome.c_str());
    }
    return 0;
}
