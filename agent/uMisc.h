// Routines the agent's units share: initialisation-file readers relative to the agent's folder,
// a file test, text helpers and the locale-aware comparison behind title endings. The settings file's own
// rules (trimming, yes/no, the hotkey) are in uSettingsContract.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "uSettingsContract.h"

// fileName is relative to the agent's folder and may name a subfolder ("MPerch-lang\\Deutsch.ini").
std::int32_t ReadIniInt(const char* section, const char* key, const char* fileName, std::uint16_t def);
std::string ReadIniString(const char* section, const char* key, const std::string& fileName, const std::string& def,
                          std::size_t bufferSize = 260);

// True when the first match of the path (wildcards included) is not a folder.
bool FileExists(const std::string& path);

// An empty suffix never matches; the tail is compared by LocaleCompare.
bool EndsWith(const std::string& suffix, const std::string& text);
// -1, 0, +1 as the platform orders the two texts; -2 when the comparison fails.
int LocaleCompare(const char* first, const char* second);

// The path up to and including its last backslash; a path without one is returned whole.
std::string ExtractPath(std::string_view path);
// A yes/no value of the settings file's rule: any of the low 8 bits set.
bool ByteToBool(std::uint8_t value);

// The keys of a hotkey as the user reads them: modifiers (RegisterHotKey's flags) and a virtual-key code,
// "Ctrl+Alt+F12", "Win+T".
std::string HotkeyText(std::uint32_t modifiers, std::uint32_t key);
// The text with every "%1" replaced by value; a text without "%1" gets value appended in brackets. No format
// string: language files are the user's to edit.
std::string FillIn(const std::string& text, const std::string& value);
