/*
 * Runs the whole translate-and-write sequence for one PDF. Options and extraction limits are both
 * parsed from the same JSON, the output is checked, and then the document is loaded, the
 * translator chosen, the text extracted and translated with a resolved worker count, the pages
 * rewritten and the document saved. Each step returns its error through fail() at once, so no
 * later step runs on a failed Result. Marks go onto the optional StageClock as steps finish, and
 * the warnings are built only after the file is saved.
 */
#include "api/save.h"

#include <utility>

#include "api/coverage.h"
#include "api/options.h"
#include "api/pdf_files.h"

namespace zvk {

namespace {

// Lets every step mark its end unconditionally; with no clock given, the mark is dropped.
void mark(StageClock* stages, std::string_view stage) {
    if (stages != nullptr) stages->mark(stage);
}

}  // namespace

Result<SavedTranslation> save_translated_pdf(const std::string& path, const std::string& output,
                                             const std::string& options_json, SaveHooks hooks) {
    auto parsed = parse_translate_options(options_json);
    if (!parsed) return fail(parsed.error());
    // save reports none of the option warnings.
    auto limits = parse_extract_limits(options_json);
    if (!limits) return fail(limits.error());
    // An output that can never be written (a FIFO, a device, a link
    // loop, a missing or read-only directory) fails the call before a
    // single request is paid for.
    auto writable = check_save_output(output);
    if (!writable) return fail(writable.error());
    auto document = load_pdf_document(path, LoadOptions{});
    if (!document) return fail(document.error());
    // hooks.llm is moved here, so it must not be read again below; the translator is chosen only
    // after the output check and the load have passed.
    auto translator = select_translator(parsed->options, std::move(hooks.llm), hooks.google);
    if (!translator) return fail(translator.error());
    // This "load" mark covers everything before it: option parsing, the output check, the load and
    // the translator choice.
    mark(hooks.stages, "load");
    auto extraction = extract_document(*document, *limits);
    if (!extraction) return fail(extraction.error());
    mark(hooks.stages, "extract");
    auto jobs = resolve_job_count(parsed->options);
    if (!jobs) return fail(jobs.error());
    auto outcome = translate_document(*extraction, parsed->options, *translator, *jobs, hooks.watch,
                                      hooks.disposition_texts);
    if (!outcome) return fail(outcome.error());
    mark(hooks.stages, "translate");
    auto rewrite_options = rewrite::build_rewrite_options(parsed->options);
    // The same disposition_texts setting goes to both the translation run and the rewrite, so the
    // two agree.
    rewrite_options.disposition_texts = hooks.disposition_texts;
    auto rewritten = rewrite::rewrite_document(*document, *extraction, *outcome, rewrite_options, hooks.drawn);
    if (!rewritten) return fail(rewritten.error());
    mark(hooks.stages, "rewrite");
    // Writes the document that rewrite_document just changed, so this must stay after the rewrite.
    auto saved = save_pdf_document(*document, output);
    if (!saved) return fail(saved.error());
    mark(hooks.stages, "write");
    // extraction and outcome are moved out only here, after their last use by the rewrite; both
    // warnings start empty.
    SavedTranslation result{std::move(*extraction), std::move(*outcome), std::nullopt, std::nullopt};
    result.coverage_warning = report_incomplete_coverage(result.extraction);
    // Joins the two warnings: coverage "A" and failed requests "B" give "A; B", and "B" alone
    // gives "B".
    if (auto failed = failed_requests_warning(result.outcome)) {
        result.coverage_warning =
            result.coverage_warning ? *result.coverage_warning + "; " + *failed : *failed;
    }
    result.checkpoint_warning = result.outcome.checkpoint_warning;
    return result;
}

}  // namespace zvk
