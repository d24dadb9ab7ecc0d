// The configuration program's settings routines and language listing; no windows.h, so they build anywhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// MPerch.ini in the configuration program's own folder.
std::string SettingsPath();
// The configuration program's folder, with its final backslash.
std::string ProgramFolder();

// One key of the settings file as the platform reads it; the dialog's loading reads through TSettingsReader
// (uSettingsContract), which applies the agent's rules on top. A text comes back whole, however long, untrimmed;
// a yes/no is the settings file's rule (the low 8 bits).
std::string ReadSettingString(const char* key, const std::string& def);
std::int32_t ReadSettingInt(const char* key, std::int32_t def);
bool ReadSettingBool(const char* key, std::int32_t def);

// Each gives false when the platform reports the write as failed.
bool WriteSettingString(const char* key, const std::string& value);
bool WriteSettingInt(const char* key, std::int32_t number);
bool WriteSettingBool(const char* key, bool flag);
// The same into another file of the same form (a save's new file).
bool WriteSettingStringTo(const std::string& path, const char* key, const std::string& value);
std::string ReadSettingStringFrom(const std::string& path, const char* key, const std::string& def);

// Names (without folder) of every entry matching the wildcard pattern, in the file system's order.
std::vector<std::string> ListFiles(const std::string& pattern);
// The language list from the names found in MPerch-lang: "English" first, then each name up to its
// first dot, skipping the one named exactly "English.ini".
std::vector<std::string> LanguageList(const std::vector<std::string>& fileNames);
// LanguageList over the files in MPerch-lang beside the program.
std::vector<std::string> AvailableLanguages();
