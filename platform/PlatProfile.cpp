// Which reader an initialisation file needs, decided from its bytes; portable, so the same choice runs on
// Windows and against the in-memory platform of the unit tests.
#include "Plat.h"
#include "PlatText.h"

namespace plat {

namespace {

// The file's text when the platform would misread it (UTF-8), else nothing.
std::optional<std::string> Utf8Text(const std::string& path) {
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) return std::nullopt;
    switch (DetectEncoding(bytes)) {
        case FileEncoding::Utf8Bom: return bytes.substr(3);
        case FileEncoding::Utf8: return bytes;
        default: return std::nullopt;
    }
}

std::string CutToBuffer(const std::string& text, std::size_t bufferSize) {
    return CutToUtf16Units(text, bufferSize > 0 ? bufferSize - 1 : 0);
}

}  // namespace

std::uint32_t ProfileInt(const char* section, const char* key, std::int32_t def, const std::string& path) {
    if (const auto text = Utf8Text(path)) {
        const auto value = FindIniValue(*text, section, key);
        // The platform reads the value as text into 30 characters first.
        return value ? IniInteger(CutToUtf16Units(*value, 29), def) : static_cast<std::uint32_t>(def);
    }
    return SystemProfileInt(section, key, def, path);
}

std::string ProfileString(const char* section, const char* key, const std::string& def, const std::string& path,
                          std::size_t bufferSize) {
    if (const auto text = Utf8Text(path)) {
        const auto value = FindIniValue(*text, section, key);
        return CutToBuffer(value ? *value : def, bufferSize);
    }
    return SystemProfileString(section, key, def, path, bufferSize);
}

bool ProfileWrite(const char* section, const char* key, const std::string& value, const std::string& path) {
    std::string bytes;
    const bool exists = ReadFileBytes(path, bytes);
    const FileEncoding encoding = exists ? DetectEncoding(bytes) : FileEncoding::Ansi;
    std::string text;  // UTF-8, when the file has to become UTF-16 first
    bool convert = true;
    switch (encoding) {
        case FileEncoding::Utf16: convert = false; break;
        case FileEncoding::Utf8Bom: text = bytes.substr(3); break;
        case FileEncoding::Utf8: text = bytes; break;
        case FileEncoding::Ansi:
            convert = !FitsAnsi(value);
            if (convert) text = AnsiToUtf8(bytes);
            break;
    }
    if (convert) {
        const std::u16string wide = u"\xFEFF" + Utf8ToUtf16(text);
        std::string little;
        little.reserve(wide.size() * 2);
        for (char16_t unit : wide) {
            little += static_cast<char>(unit & 0xFF);
            little += static_cast<char>(unit >> 8);
        }
        if (!WriteFileBytes(path, little)) return false;
    }
    return SystemProfileWrite(section, key, value, path);
}

}  // namespace plat
