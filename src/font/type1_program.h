// The private part of an embedded Type 1 font program (Adobe Type 1 Font
// Format): its eexec-encrypted section decrypted, and the charstrings and
// subroutines found in it, each decrypted. Only as much of the PostScript
// is read as finding them needs.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zvk::font {

// The keys of the two encryptions: the eexec section and each charstring.
inline constexpr std::uint16_t kEexecKey = 55665;
inline constexpr std::uint16_t kCharStringKey = 4330;

// Decrypts `cipher` with the key and drops the first `skip` plain bytes
// (the random bytes every encrypted piece begins with); empty when the
// piece is not longer than them.
std::string type1_decrypt(std::string_view cipher, std::uint16_t key, std::size_t skip);

struct Type1Program {
    // The FontMatrix of the clear text (thousandths of an em when absent).
    std::array<double, 6> font_matrix{0.001, 0.0, 0.0, 0.001, 0.0, 0.0};
    // Subroutines by index, decrypted; an index the program does not fill
    // is empty.
    std::vector<std::string> subrs;
    // Charstrings by glyph name, decrypted.
    std::map<std::string, std::string> char_strings;
};

// None when the program has no eexec section, no CharStrings, or a
// FontMatrix that cannot be read.
std::optional<Type1Program> read_type1_program(std::string_view program);

}  // namespace zvk::font
