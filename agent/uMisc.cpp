#include "uMisc.h"

#include "Plat.h"

namespace {

std::string AgentRelative(const std::string& fileName) { return ExtractPath(plat::ModuleFileName()) + fileName; }

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

}  // namespace

std::int32_t ReadIniInt(const char* section, const char* key, const char* fileName, std::uint16_t def) {
    return static_cast<std::int32_t>(plat::ProfileInt(section, key, def, AgentRelative(fileName)));
}

std::string ReadIniString(const char* section, const char* key, const std::string& fileName, const std::string& def) {
    return plat::ProfileString(section, key, def, AgentRelative(fileName));
}

bool FileExists(const std::string& path) {
    const auto found = plat::FindFiles(path, 1);
    return !found.empty() && !found.front().directory;
}

bool EndsWith(const std::string& suffix, const std::string& text) {
    if (suffix.size() > text.size() || suffix.empty()) return false;
    // The tail of a NUL-terminated text is itself NUL-terminated, so no copy is needed.
    return LocaleCompare(text.c_str() + (text.size() - suffix.size()), suffix.c_str()) == 0;
}

int LocaleCompare(const char* first, const char* second) { return plat::CompareLocale(first, second) - 2; }

std::string ExtractPath(std::string_view path) {
    const auto slash = path.rfind('\\');
    return std::string(slash == std::string_view::npos ? path : path.substr(0, slash + 1));
}

std::string TrimText(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

bool ByteToBool(std::uint8_t value) { return value != 0; }
