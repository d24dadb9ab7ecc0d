/*
 * Converts between UTF-8 and UTF-16, recognises a file's encoding and looks up values in
 * initialisation text, without any system call or shared state. Decode is the single UTF-8 reader:
 * conversion, validation and cutting all walk the text with it, so they agree on what a character
 * is and on a bad byte counting as one. DetectEncoding builds on the validation to tell UTF-8 from
 * ANSI. FindIniValue takes text without a byte order mark and returns the value as text, which
 * IniInteger can then turn into a number.
 */
#include "PlatText.h"

namespace plat {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// One character from the front of the UTF-8 text; `size` gets the bytes it took (1 for a bad byte).
char32_t Decode(std::string_view text, std::size_t at, std::size_t& size, bool& valid) {
    // char may be signed, so each byte is widened as unsigned before it is compared with limits
    // such as 0x80.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    // Set before anything can fail: after a bad byte the callers move on by exactly one byte, so
    // their loops always advance and pick up again at the next character.
    size = 1;
    valid = true;
    if (lead < 0x80) return lead;
    std::size_t need = 0;
    char32_t code = 0, least = 0;
    // need is the number of continuation bytes and least the smallest code that deserves this
    // length. C0 and C1 could only start overlong forms and F5 and above would pass U+10FFFF, so
    // they keep need at 0 and are refused.
    if (lead >= 0xC2 && lead <= 0xDF) need = 1, code = lead & 0x1Fu, least = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) need = 2, code = lead & 0x0Fu, least = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) need = 3, code = lead & 0x07u, least = 0x10000;
    valid = false;
    // at + need is the index of the last byte, so a sequence cut off by the end of the text is
    // refused before it is read.
    if (need == 0 || at + need >= text.size())
        return kReplacement;
    for (std::size_t i = 1; i <= need; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return kReplacement;
        // Each continuation byte adds six bits: E2 82 AC starts with 2, becomes 0x82 and ends as
        // 0x20AC, the euro sign.
        code = (code << 6) | (byte(i) & 0x3Fu);
    }
    // Refuses what has the right shape but is not allowed: E0 80 80 gives 0, below 0x800, and ED
    // A0 80 gives the surrogate 0xD800.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return kReplacement;
    size = need + 1;
    valid = true;
    return code;
}

// Only A to Z change, whatever the locale, so the bytes of non-ASCII characters pass through
// untouched.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    // Enough for any input: no byte yields more than one unit, and a four-byte character takes
    // two.
    out.reserve(utf8.size());
    for (std::size_t at = 0, size = 0; at < utf8.size(); at += size) {
        bool valid = false;
        const char32_t code = Decode(utf8, at, size, valid);
        if (code >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, give D83D and its lower
            // ten, 0x200, give DE00.
            out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t code = utf16[i];
        // A high surrogate counts only with a low one right behind it, and the pair is then
        // consumed together. The length is checked before the next unit is read.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF)
            code = 0x10000 + ((code - 0xD800) << 10) + (utf16[++i] - 0xDC00);
        else if (code >= 0xD800 && code <= 0xDFFF)
            code = kReplacement;
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

bool IsUtf8(std::string_view bytes) {
    for (std::size_t at = 0, size = 0; at < bytes.size(); at += size) {
        bool valid = false;
        Decode(bytes, at, size, valid);
        if (!valid) return false;
    }
    return true;
}

std::string CutToUtf16Units(std::string_view utf8, std::size_t units) {
    std::size_t at = 0, used = 0;
    while (at < utf8.size()) {
        std::size_t size = 0;
        bool valid = false;
        const char32_t code = Decode(utf8, at, size, valid);
        // A bad byte costs one unit, as U+FFFD would after conversion, but the result keeps the
        // byte itself.
        const std::size_t cost = code >= 0x10000 ? 2 : 1;
        // Stops at the first character that does not fit, even if a later one would: with 2 units,
        // "a" followed by U+1F600 and "b" is cut to "a".
        if (used + cost > units) break;
        used += cost;
        at += size;
    }
    return std::string(utf8.substr(0, at));
}

FileEncoding DetectEncoding(std::string_view bytes) {
    // Both byte orders count as UTF-16.
    if (bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF')))
        return FileEncoding::Utf16;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return FileEncoding::Utf8Bom;
    bool wide = false;
    for (char c : bytes) wide |= static_cast<unsigned char>(c) >= 0x80;
    // The byte pair C3 A9 is valid and gives Utf8; a lone E9 is not and gives Ansi. Plain ASCII
    // and an empty file are Ansi as well.
    return wide && IsUtf8(bytes) ? FileEncoding::Utf8 : FileEncoding::Ansi;
}

std::optional<std::string> FindIniValue(std::string_view text, std::string_view section, std::string_view key) {
    bool inSection = false, sectionSeen = false;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = text.find('\n', pos);
        end = end == std::string_view::npos ? text.size() : end + 1;
        const std::string_view line = Trim(text.substr(pos, end - pos));
        // Moved on before the line is looked at, so every continue below goes to the next line.
        // The line's own CR and LF went with Trim.
        pos = end;
        if (!line.empty() && line.front() == '[') {
            // Only the first section of that name counts.
            if (inSection) return std::nullopt;
            const auto close = line.find(']');
            // Without a closing bracket the rest of the line is taken as the name.
            inSection = !sectionSeen &&
                        EqualNoCase(Trim(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)),
                                    section);
            sectionSeen |= inSection;
            continue;
        }
        const auto eq = line.find('=');
        // The order matters: an empty line has no '=' and is skipped before front() would be
        // called on it.
        if (!inSection || eq == std::string_view::npos || line.front() == ';' || !EqualNoCase(Trim(line.substr(0, eq)), key))
            continue;
        std::string_view value = Trim(line.substr(eq + 1));
        // The size test keeps a single quote character from counting as a pair. Blanks were
        // trimmed before the quotes are dropped, so those inside the quotes survive.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        // A text ends at a NUL, as the platform's buffers do.
        return std::string(value.substr(0, value.find('\0')));
    }
    return std::nullopt;
}

std::uint32_t IniInteger(std::string_view value, std::int32_t def) {
    if (value.empty()) return static_cast<std::uint32_t>(def);
    // Cut before the blanks are skipped, so leading blanks use up part of the 29.
    std::string_view text = value.substr(0, 29);
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    bool minus = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        minus = text.front() == '-';
        text.remove_prefix(1);
    }
    std::uint32_t base = 10;
    // The sign comes before the prefix, so "-0x10" is read as minus 16. An upper-case "0X10" is no
    // prefix and gives 0, as the digits end at the X.
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'b' || text[1] == 'o' || text[1] == 'x')) {
        base = text[1] == 'b' ? 2 : text[1] == 'o' ? 8 : 16;
        text.remove_prefix(2);
    }
    std::uint32_t total = 0;
    for (char c : text) {
        const std::uint32_t digit = c >= '0' && c <= '9'   ? static_cast<std::uint32_t>(c - '0')
                                    : c >= 'A' && c <= 'Z' ? static_cast<std::uint32_t>(c - 'A' + 10)
                                    : c >= 'a' && c <= 'z' ? static_cast<std::uint32_t>(c - 'a' + 10)
                                                           : 99;
        // The first character that is no digit of the base ends the number without an error:
        // "12ab" gives 12, and text without any digits gives 0, not def.
        if (digit >= base) break;
        total = total * base + digit;
    }
    // Negative numbers come back modulo 2^32, so "-1" is 4294967295; a number too large for 32
    // bits wraps in the same way.
    return minus ? 0u - total : total;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

}  // namespace plat
