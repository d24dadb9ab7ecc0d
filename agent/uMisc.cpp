/*
 * Stateless helpers: ini reads and a file test on top of the plat layer, and text routines for
 * paths, title endings, hotkeys and balloon texts. The ini readers tie their file name to the
 * running module's folder through AgentRelative. FileExists takes its path as given, so a caller
 * has to add the folder.
 */
#include "uMisc.h"

#include "Plat.h"

namespace {

// The current directory plays no part. An absolute fileName would get the folder put in front of
// it too, so pass relative names only.
std::string AgentRelative(const std::string& fileName) { return ExtractPath(plat::ModuleFileName()) + fileName; }

}  // namespace

std::int32_t ReadIniInt(const char* section, const char* key, const char* fileName, std::uint16_t def) {
    return static_cast<std::int32_t>(plat::ProfileInt(section, key, def, AgentRelative(fileName)));
}

std::string ReadIniString(const char* section, const char* key, const std::string& fileName, const std::string& def,
                          std::size_t bufferSize) {
    return plat::ProfileString(section, key, def, AgentRelative(fileName), bufferSize);
}

bool FileExists(const std::string& path) {
    const auto found = plat::FindFiles(path, 1);
    return !found.empty() && !found.front().directory;
}

bool EndsWith(const std::string& suffix, const std::string& text) {
    // The size test must come before the subtraction below, which would wrap around for a text
    // shorter than the suffix.
    if (suffix.size() > text.size() || suffix.empty()) return false;
    // The tail of a NUL-terminated text is itself NUL-terminated, so no copy is needed.
    return LocaleCompare(text.c_str() + (text.size() - suffix.size()), suffix.c_str()) == 0;
}

// The platform answers 1, 2 or 3 for less, equal or greater and 0 for failure. EndsWith thus takes
// a failed comparison, -2, as no match.
int LocaleCompare(const char* first, const char* second) { return plat::CompareLocale(first, second) - 2; }

std::string ExtractPath(std::string_view path) {
    const auto slash = path.rfind('\\');
    return std::string(slash == std::string_view::npos ? path : path.substr(0, slash + 1));
}

bool ByteToBool(std::uint8_t value) { return FlagValue(value); }

std::string HotkeyText(std::uint32_t modifiers, std::uint32_t key) {
    static const struct {
        // The order here fixes the order in the text, whatever the bits' values.
        std::uint32_t flag;
        const char* name;
    } kModifiers[] = {{kModControl, "Ctrl"}, {kModAlt, "Alt"}, {kModShift, "Shift"}, {kModWin, "Win"}};
    std::string text;
    for (const auto& m : kModifiers)
        if (modifiers & m.flag) text += std::string(m.name) + '+';
    // Digits and letters have their own character as code; the settings also let the six signs after '9' through.
    if (key >= 0x30 && key <= 0x5A)
        text += static_cast<char>(key);
    else if (key >= 0x70 && key <= 0x87)  // VK_F1 to VK_F24
        text += 'F' + std::to_string(key - 0x6F);
    else {
        // Two digits show the low 8 bits, enough for a virtual-key code: 0x20 gives "key 0x20".
        static const char kHex[] = "0123456789ABCDEF";
        text += "key 0x";
        text += kHex[(key >> 4) & 0xF];
        text += kHex[key & 0xF];
    }
    return text;
}

std::string FillIn(const std::string& text, const std::string& value) {
    if (text.find("%1") == std::string::npos) return text + " (" + value + ")";
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        // Only text is scanned, not what was inserted, so a "%1" inside value stays as it is and
        // cannot loop. A lone "%" at the end compares unequal and is copied.
        if (text.compare(at, 2, "%1") == 0) {
            out += value;
            at += 2;
        } else {
            out += text[at++];
        }
    }
    return out;
}
