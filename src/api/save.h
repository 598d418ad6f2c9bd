// The save sequence shared by the module's `save` and the corpus tools: the
// options, the output checked writable, the PDF loaded, extracted and
// translated, the rewrite, the file written and the warnings it earns. The
// callers keep only what is theirs (the interpreter lock and Ctrl-C, their
// own reports).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/core_error.h"
#include "base/options.h"
#include "base/stage_times.h"
#include "content/records.h"
#include "rewrite/driver/rewrite_document.h"
#include "translate/outcome.h"
#include "translate/translation_run.h"
#include "translator/select.h"

namespace zvk {

// What a caller may give the sequence beyond its three arguments.
struct SaveHooks {
    // The translator's hooks (a stop flag for requests and pauses under way).
    LlmClientHooks llm;
    GoogleClientHooks google;
    // The translation run's watch.
    RunWatch watch;
    // Whether the glyphs' dispositions carry their texts, in the translation
    // run and in the rewrite: `save` itself reads none of them.
    DispositionTexts disposition_texts = DispositionTexts::Kept;
    // When given, receives what the pages got drawn anew.
    rewrite::DrawnOutput* drawn = nullptr;
    // When given, each step's end is marked on it.
    StageClock* stages = nullptr;
};

// A written file: the extraction with every glyph's final disposition, the
// translation run's outcome, and the warnings due once the file is there.
struct SavedTranslation {
    ExtractedDocument extraction;
    TranslationOutcome outcome;
    // The incomplete coverage and the failed requests, in one text.
    std::optional<std::string> coverage_warning;
    std::optional<std::string> checkpoint_warning;
};

// Translates the PDF at `path` and writes it to `output`, each step's failure
// ending the sequence (nothing is written then, an old output stays). The
// option warnings are not reported. An output that can never be written
// fails before the translator is chosen, so before any request is paid for.
Result<SavedTranslation> save_translated_pdf(const std::string& path, const std::string& output,
                                             const std::string& options_json, SaveHooks hooks = {});

}  // namespace zvk
