// libFuzzer target for the light content tokenizer that the label-frame edit
// runs over page streams: on any bytes the tokens lie inside the data, in
// order and without overlap; numbers are finite; every q/Q span pairs a q
// token with a later Q token; the innermost span around a position holds it
// and no shorter span does.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "rewrite/output/label_frames.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

bool token_at(std::span<const zvk::rewrite::ContentToken> tokens, std::uint64_t start, std::uint64_t end,
              std::string_view name) {
    for (const auto& t : tokens) {
        if (t.start == start && t.end == end) return t.kind == zvk::rewrite::ContentTokenKind::KnownOperator &&
                                                      t.name == name;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    using namespace zvk::rewrite;
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    const std::vector<ContentToken> tokens = tokenize_content_operators(data);
    std::uint64_t previous_end = 0;
    for (const ContentToken& t : tokens) {
        require(t.start <= t.end && t.end <= size);
        require(t.start >= previous_end);
        previous_end = t.end;
        if (t.kind == ContentTokenKind::Number) require(std::isfinite(t.value));
        if (t.kind == ContentTokenKind::KnownOperator) {
            require(t.name == "q" || t.name == "Q" || t.name == "re" || t.name == "cm" || t.name == "Tm");
            require(data.substr(t.start, t.end - t.start) == t.name);
        }
        if (t.kind != ContentTokenKind::Other) require(t.start < t.end);
    }
    const std::vector<SaveRestoreSpan> spans = save_restore_spans(tokens);
    for (const SaveRestoreSpan& s : spans) {
        require(s.start < s.end && s.end <= size);
        require(token_at(tokens, s.start, s.start + 1, "q"));
        require(token_at(tokens, s.end - 1, s.end, "Q"));
    }
    // Spans nest: two of them are disjoint or one holds the other.
    for (std::size_t i = 0; i < spans.size() && i < 64; ++i) {
        for (std::size_t j = i + 1; j < spans.size() && j < 64; ++j) {
            const auto& a = spans[i];
            const auto& b = spans[j];
            const bool disjoint = a.end <= b.start || b.end <= a.start;
            const bool nested = (a.start <= b.start && b.end <= a.end) || (b.start <= a.start && a.end <= b.end);
            require(disjoint || nested);
        }
    }
    for (std::uint64_t position : {std::uint64_t{0}, static_cast<std::uint64_t>(size / 2),
                                   static_cast<std::uint64_t>(size ? size - 1 : 0)}) {
        const auto inner = innermost_save_restore_span(spans, position);
        bool any = false;
        for (const auto& s : spans) {
            if (s.start <= position && position < s.end) {
                any = true;
                if (inner) require(s.end - s.start >= inner->end - inner->start);
            }
        }
        require(any == inner.has_value());
        if (inner) require(inner->start <= position && position < inner->end);
    }
    return 0;
}
