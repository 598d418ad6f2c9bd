// libFuzzer target for the numbers and lines of the text runs written into
// page streams. The three-decimal printer is checked against an exact
// reference (the float widened to double, which is exact, printed fixed with
// three decimals by the correctly rounding std::to_chars). A text run built
// from the input is written as its line and read back by our own content
// lexer: complete operations only, nothing left over, the numbers as written.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "content/lexer.h"
#include "rewrite/output/text_run_content.h"

namespace {

// The stream under test, shown when a check fails.
std::string written_stream;

// Names the failed check on the fuzzer's own output before stopping.
#define require(condition) \
    do {                                                                            \
        if (!(condition)) {                                                         \
            std::fprintf(stderr, "check failed at line %d: %s\n%s", __LINE__, #condition, \
                         written_stream.c_str());                                   \
            std::abort();                                                           \
        }                                                                           \
    } while (false)

std::string reference(float value) {
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                   std::chars_format::fixed, 3);
    require(ec == std::errc{});
    return std::string(buffer, end);
}

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    float number() {
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits = bits << 8 | (at < size ? data[at++] : 0);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
};

// A number small enough for a page stream, from any bits.
float tame(float value) { return std::isfinite(value) ? std::fmod(value, 100000.0f) : 0.0f; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    Reader in{bytes, size};
    for (int i = 0; i < 4; ++i) {
        const float value = in.number();
        if (std::isfinite(value)) require(zvk::rewrite::format_number(value) == reference(value));
    }

    zvk::rewrite::TextRun run;
    run.font_resource = "ZVK" + std::to_string(in.byte());
    run.font_size = tame(in.number());
    run.x = tame(in.number());
    run.baseline = tame(in.number());
    run.skew = tame(in.number()) / 1000.0f;
    run.fill_color.components = {std::fabs(tame(in.number())) / 100000.0f};
    const std::size_t count = in.byte() % 24;
    for (std::size_t i = 0; i < count; ++i) {
        run.output_glyph_ids.push_back(static_cast<std::uint16_t>(in.byte() << 8 | in.byte()));
        run.text += 'x';
        run.advances.push_back(tame(in.number()));
        if (i + 1 < count) run.gap_adjustments.push_back(tame(in.number()));
        run.marker_flags.push_back(in.byte() & 1);
    }
    run.marker_size_factor = 0.5f + (in.byte() % 8) / 8.0f;
    run.marker_rise_factor = (in.byte() % 8) / 16.0f;

    const auto line = zvk::rewrite::text_run_line(run, {});
    if (!line) return 0;
    const std::string stream = "BT\n" + *line + "ET\n";
    written_stream = stream;
    std::size_t messages = 0;
    zvk::ContentLexer lexer(stream, {}, [&](std::string) { ++messages; });
    std::size_t operations = 0;
    bool saw_font = false;
    while (auto op = lexer.next()) {
        ++operations;
        if (op->op == zvk::OperatorCode::Tf) {
            const auto& operands = op->operands.held();
            require(operands.size() == 2);
            require(operands[0].name() && operands[0].name()->text == run.font_resource);
            // The run's size, read back within the printer's rounding (and
            // the float's own spacing at this size); raised note markers
            // set sizes of their own later.
            require(operands[1].number() && std::isfinite(*operands[1].number()));
            if (!saw_font) {
                require(std::fabs(*operands[1].number() - run.font_size) <= 0.0006f * (1 + std::fabs(run.font_size)));
            }
            saw_font = true;
        }
        if (op->op == zvk::OperatorCode::Tm) {
            const auto& operands = op->operands.held();
            require(operands.size() == 6);
            require(operands[4].number() && std::fabs(*operands[4].number() - run.x) <= 0.0006f * (1 + std::fabs(run.x)));
            require(operands[5].number() &&
                    std::fabs(*operands[5].number() - run.baseline) <= 0.0006f * (1 + std::fabs(run.baseline)));
        }
    }
    require(saw_font);
    require(messages == 0);
    require(!lexer.operands_left());
    require(operations >= 4);
    return 0;
}
