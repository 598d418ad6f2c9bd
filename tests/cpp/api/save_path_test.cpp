// The whole of `save` in this process, as the module runs it but without an
// interpreter: options JSON, load, extraction, the translation run on eight
// workers against the stand-in service (watched by the calling thread, as a
// Python call is), the rewrite and the file. Built with ThreadSanitizer this
// is the race check of the save path (scripts/tsan); built with
// AddressSanitizer it is its leak check. The written files are read back by
// qpdf and pdftotext.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <regex>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/options.h"
#include "api/pdf_files.h"
#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"
#include "font/subset_check.h"
#include "rewrite/output/output_fonts.h"
#include "rewrite/driver/rewrite_document.h"
#include "support/llm_server.h"
#include "support/pdftotext.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "translate/translation_run.h"
#include "translator/select.h"

namespace zvk {
namespace {

namespace fs = std::filesystem;
using font::test::run_command;

const fs::path kCorpus(ZVK_CORPUS_DIR);

bool have_tools() {
    return run_command("command -v qpdf").status == 0 && run_command("command -v pdftotext").status == 0;
}

// What one save did, for the checks after the threads are joined (gtest's
// assertions stay on the main thread).
struct SaveReport {
    std::string error;  // empty when the file was written
    std::size_t translated = 0;
    std::size_t rewritten = 0;
    bool no_cjk_font = false;
};

// `save(input, output, options_json)` as the module runs it, minus the
// interpreter: the translator selected from the options and the environment,
// the run watched by this thread when `watched` (the module's way), else this
// thread works as one of the workers.
SaveReport save_document(const std::string& input, const std::string& output, const std::string& options_json,
                         bool watched) {
    SaveReport report;
    auto parsed = parse_translate_options(options_json);
    if (!parsed) return {.error = parsed.error().display()};
    auto limits = parse_extract_limits(options_json);
    if (!limits) return {.error = limits.error().display()};
    auto document = load_pdf_document(input, LoadOptions{});
    if (!document) return {.error = document.error().display()};
    auto stop = std::make_shared<std::atomic<bool>>(false);
    LlmClientHooks hooks;
    hooks.sleeper = [](std::chrono::seconds) {};  // retries never pause in a test
    hooks.stop = stop;
    auto translator = select_translator(parsed->options, std::move(hooks));
    if (!translator) return {.error = translator.error().display()};
    auto extraction = extract_document(*document, *limits);
    if (!extraction) return {.error = extraction.error().display()};
    auto jobs = resolve_job_count(parsed->options);
    if (!jobs) return {.error = jobs.error().display()};
    RunWatch watch;
    if (watched) watch = RunWatch{[] { return true; }, stop, {}};
    auto outcome = translate_document(*extraction, parsed->options, *translator, *jobs, watch);
    if (!outcome) return {.error = outcome.error().display()};
    for (const Glyph& g : extraction->glyphs) {
        report.translated += g.disposition.state == DispositionState::TranslatedPendingRewrite;
    }
    auto rewritten = rewrite::rewrite_document(*document, *extraction, *outcome,
                                               rewrite::build_rewrite_options(parsed->options));
    if (!rewritten) return {.error = rewritten.error().display()};
    for (const Glyph& g : extraction->glyphs) report.rewritten += g.disposition.state == DispositionState::Rewritten;
    for (const Diagnostic& d : extraction->diagnostics) report.no_cjk_font |= d.message == rewrite::kNoCjkFontMessage;
    auto saved = save_pdf_document(*document, output);
    if (!saved) return {.error = saved.error().display()};
    return report;
}

std::string options_json(const test::LlmServer& server, const char* mode, unsigned jobs,
                         std::uint64_t timeout_secs = 30) {
    // One unit a request, so that eight workers have work at once.
    return nlohmann::json{{"translator", "llm"},      {"base_url", server.base_url()},
                          {"model", "m"},             {"output_mode", mode},
                          {"jobs", jobs},             {"timeout_secs", timeout_secs},
                          {"batch_size", 1}}
        .dump();
}

// The file's bytes without the trailer's /ID, whose second half the writer
// makes afresh for every file.
std::string bytes_without_id(const std::string& path) {
    static const std::regex id(R"(/ID \[<[0-9a-f]*> ?<[0-9a-f]*>\])");
    return std::regex_replace(test::read_file(path), id, "/ID []");
}

std::size_t page_count(const std::string& path) {
    const auto pages = run_command("qpdf --show-npages '" + path + "'");
    return pages.status == 0 ? std::stoul(pages.output) : 0;
}

std::size_t ideographs_in(const std::string& text) {
    std::size_t count = 0;
    for (const Utf8Step step : Utf8Range(text)) count += is_cjk_ideograph(step.scalar) ? 1 : 0;
    return count;
}

// The file is sound, has the source's page count, and shows Chinese (when
// the machine has a CJK font to draw it with).
void expect_sound_translation(const std::string& input, const std::string& output, const SaveReport& report) {
    ASSERT_TRUE(report.error.empty()) << report.error;
    EXPECT_GT(report.translated, 100u);
    const auto check = run_command("qpdf --check '" + output + "'");
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_EQ(page_count(output), page_count(input));
    if (report.no_cjk_font) return;
    EXPECT_GE(report.rewritten, report.translated / 2);
    EXPECT_GT(ideographs_in(test::pdftotext(output).value_or("")), 100u);
}

class SavePath : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::is_directory(kCorpus)) GTEST_SKIP() << "no corpus at " << kCorpus;
        if (!have_tools()) GTEST_SKIP() << "qpdf or pdftotext missing";
        server_ = std::make_unique<test::LlmServer>();
        server_->command({{"answer_scale", 2}});  // answers about as long as a translation
    }

    test::CleanZvkEnv clean_;
    test::ScopedEnv key_{"ZVK_LLM_API_KEY", "sk-test"};
    std::unique_ptr<test::LlmServer> server_;
    test::TempDir dir_;
};

// Eight workers, watched by the calling thread, write the file one worker
// writes, byte for byte: the order the batches finish in changes nothing. The
// service also misbehaves now and then (from a fixed seed, the same faults
// for the same requests whatever their order): English, empty, malformed and
// overlong answers, 503s and stalls past the time limit, so that retries and
// abandoned requests run on the workers too.
TEST_F(SavePath, EightWorkersWriteTheFileOfOne) {
    const std::string input = (kCorpus / "papers/gadr.pdf").string();
    struct Case {
        const char* mode;
        bool misbehaving;
    };
    constexpr Case kCases[] = {{"replace", false}, {"side-by-side", false}, {"replace", true}};
    std::map<std::string, std::size_t> plain_requests;  // by mode, without faults
    for (const Case& c : kCases) {
        const std::string name = std::string(c.mode) + (c.misbehaving ? "-misbehaving" : "");
        SCOPED_TRACE(name);
        // Stalls last longer than the time limit; a sound answer comes well within it.
        const std::uint64_t timeout = c.misbehaving ? 2 : 30;
        const nlohmann::json misbehave =
            c.misbehaving ? nlohmann::json{{"seed", 64}, {"rate", 0.25}, {"stall", 3}} : nlohmann::json(nullptr);
        const std::string one = dir_.file(name + "-1.pdf");
        const std::string eight = dir_.file(name + "-8.pdf");
        // Each save meets the same faults: setting the misbehaviour counts
        // the request bodies seen from zero again.
        server_->command({{"misbehave", misbehave}});
        server_->command({{"clear", true}});
        const SaveReport alone = save_document(input, one, options_json(*server_, c.mode, 1, timeout), false);
        expect_sound_translation(input, one, alone);
        const std::size_t requests = server_->requests().size();
        server_->command({{"misbehave", misbehave}});
        server_->command({{"clear", true}});
        const SaveReport pooled = save_document(input, eight, options_json(*server_, c.mode, 8, timeout), true);
        expect_sound_translation(input, eight, pooled);
        EXPECT_EQ(server_->requests().size(), requests);
        // Faults cost requests: failed batches are asked again.
        if (c.misbehaving) {
            EXPECT_GT(requests, plain_requests.at(c.mode));
        } else {
            plain_requests[c.mode] = requests;
        }
        EXPECT_EQ(pooled.translated, alone.translated);
        EXPECT_EQ(pooled.rewritten, alone.rewritten);
        EXPECT_TRUE(bytes_without_id(eight) == bytes_without_id(one)) << "outputs differ";
    }
}

// Two documents saved on two threads at once, each with eight workers, one
// in each layout, against one service, give the files each gives saved
// alone: nothing of one save (font caches, the connection pool, the page
// composition, the writer) reaches into the other.
TEST_F(SavePath, TwoDocumentsSavedAtOnceAsOneAtATime) {
    const std::vector<std::string> inputs = {(kCorpus / "papers/gadr.pdf").string(),
                                             (kCorpus / "papers/1001._0908.0054.pdf").string()};
    const std::vector<std::string> options = {options_json(*server_, "replace", 8),
                                              options_json(*server_, "side-by-side", 8)};
    std::vector<std::string> alone;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        alone.push_back(dir_.file("alone-" + std::to_string(i) + ".pdf"));
        const SaveReport report = save_document(inputs[i], alone[i], options[i], true);
        expect_sound_translation(inputs[i], alone[i], report);
    }
    std::vector<std::string> together;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        together.push_back(dir_.file("together-" + std::to_string(i) + ".pdf"));
    }
    std::vector<SaveReport> reports(inputs.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        threads.emplace_back([&, i] { reports[i] = save_document(inputs[i], together[i], options[i], true); });
    }
    for (auto& thread : threads) thread.join();
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(inputs[i]);
        expect_sound_translation(inputs[i], together[i], reports[i]);
        EXPECT_TRUE(bytes_without_id(together[i]) == bytes_without_id(alone[i])) << "outputs differ";
    }
}

}  // namespace
}  // namespace zvk
