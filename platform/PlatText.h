// Portable text routines of the platform layer: UTF-8 and UTF-16 forms, the encoding an initialisation file is
// in, and a reader for the UTF-8 files the platform's own profile functions misread. No windows.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// UTF-8 to UTF-16 and back. A byte that starts no valid sequence becomes U+FFFD, as does a lone surrogate.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsUtf8(std::string_view bytes);
// The longest start of the UTF-8 text that takes at most `units` UTF-16 code units, cut only between two
// characters, so a surrogate pair is never split.
std::string CutToUtf16Units(std::string_view utf8, std::size_t units);
// Equal without regard to ASCII letter case, as the platform compares key and file names.
bool EqualNoCase(std::string_view a, std::string_view b);

// How an initialisation file's bytes are encoded. The platform's profile functions read Ansi (the system code
// page) and the UTF-16 forms with their byte order mark; a UTF-8 byte order mark they take for three ANSI
// characters glued to the first line.
enum class FileEncoding : std::uint8_t { Ansi, Utf16, Utf8Bom, Utf8 };
// Utf8 is a file without a mark whose bytes are valid UTF-8 and hold at least one non-ASCII character: text
// in a Western or Cyrillic code page practically never forms valid UTF-8, and a pure ASCII file reads the same
// either way.
FileEncoding DetectEncoding(std::string_view bytes);

// The value of key in the first section of that name, as the platform finds it: names without regard to
// ASCII letter case, key and value trimmed of blanks, one pair of matching quotes around the value dropped,
// the first line of the key taken. Nothing when the section or key is missing.
std::optional<std::string> FindIniValue(std::string_view text, std::string_view section, std::string_view key);
// The platform's integer reading of a value (its first 29 characters): leading blanks, a sign, a lower-case
// "0b", "0o" or "0x" prefix choosing the base, digits until one does not fit; def when the value is empty.
std::uint32_t IniInteger(std::string_view value, std::int32_t def);

}  // namespace plat
