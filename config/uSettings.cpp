/*
 * Reads and writes single keys in one section of the settings file beside the running program, and
 * lists the language files in a folder next to it. The integer and yes/no writers turn their value
 * into text and end in WriteSettingString, while the readers go to the platform layer's text or
 * integer call. No state is kept: the path is worked out again on each call, unless the caller
 * passes one.
 */
#include "uSettings.h"

#include "Plat.h"
#include "uSettingsContract.h"

namespace {

constexpr const char* kSection = kSettingsSection;

}  // namespace

// Cuts just after the last backslash, so "C:\Apps\x.exe" gives "C:\Apps\" and a file name can be
// appended directly; a path without a backslash comes back whole.
std::string ProgramFolder() {
    const std::string path = plat::ModuleFileName();
    const auto slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(0, slash + 1);
}

std::string SettingsPath() { return ProgramFolder() + kSettingsFile; }

std::string ReadSettingString(const char* key, const std::string& def) {
    return plat::ProfileString(kSection, key, def, SettingsPath(), kLongTextBuffer);
}

std::int32_t ReadSettingInt(const char* key, std::int32_t def) {
    return static_cast<std::int32_t>(plat::ProfileInt(kSection, key, def, SettingsPath()));
}

bool ReadSettingBool(const char* key, std::int32_t def) {
    return FlagValue(static_cast<std::uint32_t>(ReadSettingInt(key, def)));
}

bool WriteSettingString(const char* key, const std::string& value) {
    return plat::ProfileWrite(kSection, key, value, SettingsPath());
}

bool WriteSettingStringTo(const std::string& path, const char* key, const std::string& value) {
    return plat::ProfileWrite(kSection, key, value, path);
}

std::string ReadSettingStringFrom(const std::string& path, const char* key, const std::string& def) {
    return plat::ProfileString(kSection, key, def, path, kLongTextBuffer);
}

bool WriteSettingInt(const char* key, std::int32_t number) { return WriteSettingString(key, std::to_string(number)); }

bool WriteSettingBool(const char* key, bool flag) { return WriteSettingInt(key, flag ? 1 : 0); }

std::vector<std::string> ListFiles(const std::string& pattern) {
    std::vector<std::string> names;
    // The returned vector lives until the loop ends, so its names can be moved out instead of
    // copied.
    for (auto& found : plat::FindFiles(pattern)) names.push_back(std::move(found.name));
    return names;
}

std::vector<std::string> LanguageList(const std::vector<std::string>& fileNames) {
    std::vector<std::string> languages{"English"};
    for (const auto& name : fileNames)
        if (name != "English.ini") languages.push_back(name.substr(0, name.find('.')));
    return languages;
}

std::vector<std::string> AvailableLanguages() { return LanguageList(ListFiles(ProgramFolder() + kLanguageFolder + "\\*.ini")); }
