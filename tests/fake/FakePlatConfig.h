// In-memory stand-in for the configuration program's platform needs: a registry with both views, shell
// folders, environment variables and shell links. Files and folders are those of fake::world(), and every
// call is one line in fake::world().calls.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "PlatConfig.h"

namespace fake {

struct FakeKey {
    std::vector<std::string> subkeys;  // in the registry's order
    std::map<std::string, std::string> strings;
    std::map<std::string, std::vector<std::uint8_t>> binaries;
};

struct ConfigWorld {
    bool is64 = true;
    // Keyed by RegistryKeyName(hive, path, view).
    std::map<std::string, FakeKey> registry;
    std::map<int, std::string> shellFolders;
    std::map<std::string, std::string> environment;
    // Link files (lower-case path) and their targets; each is also a file of fake::world().
    std::map<std::string, std::string> links;
    bool linkSaveFails = false;
    bool registryWriteFails = false;
    bool replaceFails = false;                        // every ReplaceWithFile fails
    std::uint32_t ownProcessId = 1;
    std::vector<std::string> started;                 // every StartProgram, in order
    plat::ProgramStart startAnswer{true, 0, {}};
    plat::CloseReply closeAnswer = plat::CloseReply::Answered;
    std::vector<plat::Window> closeAsked;
    std::vector<std::uint32_t> hotkeysTaken;  // (modifiers << 16) | key of combinations someone holds
    // The registered messages sent (with the answer given, or none: no answer in time) and posted.
    std::map<std::string, std::uintptr_t> registeredAnswers;
    std::vector<std::string> registeredAsked, registeredPosted;
    std::vector<std::string> documentsOpened;

    // Adds the key with a string value, listing it under its parent so the subkey walk finds it.
    void SetString(plat::Hive hive, const std::string& path, const std::string& name, const std::string& value,
                   plat::RegistryView view = plat::RegistryView::Own);
    void AddLink(const std::string& linkFile, const std::string& target);
};

ConfigWorld& configWorld();
void ResetConfig();
std::string RegistryKeyName(plat::Hive hive, const std::string& path, plat::RegistryView view);

}  // namespace fake
