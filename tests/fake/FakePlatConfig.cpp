/*
 * Answers the configuration program's platform calls from maps and lists in memory. A test
 * arranges state through configWorld(), runs the code under test, then looks at what was recorded.
 * Registry, links and canned answers live in g_config, while files, folders and the call log
 * belong to fake::world(). Registry and file lookups go through Lower, so case makes no difference
 * there. Starts, close requests, registered messages and opened documents go into lists of their
 * own in g_config, so their order against the logged calls is not kept.
 */
#include "FakePlatConfig.h"

#include <algorithm>

#include "FakePlat.h"

namespace fake {

namespace {

ConfigWorld g_config;

// Changes only A to Z, whatever the locale; bytes of other letters stay as they are.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

const char* HiveName(plat::Hive hive) { return hive == plat::Hive::LocalMachine ? "HKLM" : "HKCU"; }
const char* ViewName(plat::RegistryView view) { return view == plat::RegistryView::Own ? "own" : "other"; }

// Uses find rather than the index operator, so that reading a missing key does not create it. The
// pointer goes stale once ResetConfig replaces the registry.
const FakeKey* FindKey(plat::Hive hive, const std::string& path, plat::RegistryView view) {
    const auto found = g_config.registry.find(RegistryKeyName(hive, path, view));
    return found == g_config.registry.end() ? nullptr : &found->second;
}

}  // namespace

ConfigWorld& configWorld() { return g_config; }
// Leaves fake::world() alone, so files made by AddLink outlast it there.
void ResetConfig() { g_config = ConfigWorld{}; }

// For example HKCU|own|software\mperch. The call log uses the same text, so a test must expect the
// path in lower case.
std::string RegistryKeyName(plat::Hive hive, const std::string& path, plat::RegistryView view) {
    return std::string(HiveName(hive)) + "|" + ViewName(view) + "|" + Lower(path);
}

// Only the path and name are lowered; the value and the subkey names listed keep their case.
void ConfigWorld::SetString(plat::Hive hive, const std::string& path, const std::string& name,
                            const std::string& value, plat::RegistryView view) {
    registry[RegistryKeyName(hive, path, view)].strings[Lower(name)] = value;
    // Each ancestor lists the next part of the path once.
    for (auto slash = path.rfind('\\'); slash != std::string::npos; slash = path.rfind('\\', slash - 1)) {
        const std::string parent = path.substr(0, slash);
        // For Software\A\B the first pass lists B under Software\A, where substr cuts the
        // oversized length at the end of the text; the second lists A under Software. Software
        // itself is listed nowhere.
        const std::string child = path.substr(slash + 1, path.find('\\', slash + 1) - slash - 1);
        auto& subkeys = registry[RegistryKeyName(hive, parent, view)].subkeys;
        if (std::find(subkeys.begin(), subkeys.end(), child) == subkeys.end()) subkeys.push_back(child);
        // With a leading backslash, slash - 1 would wrap round and rfind would start again from
        // the end, without end.
        if (slash == 0) break;
    }
}

void ConfigWorld::AddLink(const std::string& linkFile, const std::string& target) {
    links[Lower(linkFile)] = target;
    world().AddFile(linkFile, "link");
}

}  // namespace fake

namespace plat {

using fake::g_config;

std::vector<std::string> RegistrySubkeys(Hive hive, const std::string& path, RegistryView view) {
    fake::world().calls.push_back("RegistrySubkeys " + fake::RegistryKeyName(hive, path, view));
    const auto* key = fake::FindKey(hive, path, view);
    return key ? key->subkeys : std::vector<std::string>{};
}

// A missing key, a missing value and an empty value all give an empty string.
std::string RegistryString(Hive hive, const std::string& path, const char* name, RegistryView view) {
    fake::world().calls.push_back("RegistryString " + fake::RegistryKeyName(hive, path, view));
    const auto* key = fake::FindKey(hive, path, view);
    if (!key) return {};
    const auto value = key->strings.find(fake::Lower(name));
    return value == key->strings.end() ? std::string() : value->second;
}

std::vector<std::uint8_t> RegistryBinary(Hive hive, const std::string& path, const char* name) {
    const auto* key = fake::FindKey(hive, path, RegistryView::Own);
    if (!key) return {};
    const auto value = key->binaries.find(fake::Lower(name));
    return value == key->binaries.end() ? std::vector<std::uint8_t>{} : value->second;
}

// Logged before the failure check, so a refused write shows too. A key made here is not listed
// under its parent, unlike one made by SetString.
bool WriteRegistryBinary(Hive hive, const std::string& path, const char* name, const std::vector<std::uint8_t>& data) {
    fake::world().calls.push_back("WriteRegistryBinary " + std::string(name));
    if (g_config.registryWriteFails) return false;
    g_config.registry[fake::RegistryKeyName(hive, path, RegistryView::Own)].binaries[fake::Lower(name)] = data;
    return true;
}

std::string ShellFolder(int csidl) {
    const auto found = g_config.shellFolders.find(csidl);
    return found == g_config.shellFolders.end() ? std::string() : found->second;
}

// The name is matched exactly, case included.
std::string EnvironmentVariable(const char* name) {
    const auto found = g_config.environment.find(name);
    return found == g_config.environment.end() ? std::string() : found->second;
}

bool FolderExists(const std::string& path) {
    fake::world().calls.push_back("FolderExists " + path);
    return fake::world().folders.count(fake::Lower(path)) != 0;
}

bool FileExists(const std::string& path) { return fake::world().files.count(fake::Lower(path)) != 0; }

bool RemoveFile(const std::string& path) {
    fake::world().calls.push_back("RemoveFile " + path);
    // A read-only file cannot be deleted.
    const auto& readOnly = fake::world().readOnly;
    // Tested before the link is erased, so a refused removal keeps the link's target. Entries in
    // readOnly must be lower case to match.
    if (std::find(readOnly.begin(), readOnly.end(), fake::Lower(path)) != readOnly.end()) return false;
    g_config.links.erase(fake::Lower(path));
    return fake::world().files.erase(fake::Lower(path)) != 0;
}

bool Is64BitBuild() { return g_config.is64; }

bool CreateShellLink(const std::string& target, const std::string& linkFile, const std::string& description) {
    fake::world().calls.push_back("CreateShellLink " + linkFile + " -> " + target + " (" + description + ")");
    // A failed save leaves any earlier link with its old target.
    if (g_config.linkSaveFails) return false;
    g_config.AddLink(linkFile, target);
    return true;
}

std::string ShellLinkTarget(const std::string& linkFile) {
    const auto found = g_config.links.find(fake::Lower(linkFile));
    return found == g_config.links.end() ? std::string() : found->second;
}

bool ReplaceWithFile(const std::string& replacement, const std::string& target) {
    auto& world = fake::world();
    world.calls.push_back("ReplaceWithFile " + replacement + " -> " + target);
    const std::string from = fake::Lower(replacement), to = fake::Lower(target);
    // Only the target's read-only state counts, and the target need not exist.
    if (g_config.replaceFails || std::find(world.readOnly.begin(), world.readOnly.end(), to) != world.readOnly.end())
        return false;
    const auto found = world.files.find(from);
    if (found == world.files.end()) return false;
    world.files[to] = found->second;
    world.files.erase(from);
    return true;
}

std::uint32_t OwnProcessId() { return g_config.ownProcessId; }

ProgramStart StartProgram(const std::string& path, Window) {
    g_config.started.push_back(path);
    return g_config.startAnswer;
}

CloseReply AskToClose(Window window, std::uint32_t) {
    g_config.closeAsked.push_back(window);
    return g_config.closeAnswer;
}

// A message without an arranged answer returns false and leaves answer untouched.
bool AskRegistered(Window, const char* messageName, std::uint32_t, std::uintptr_t& answer) {
    g_config.registeredAsked.push_back(messageName);
    const auto found = g_config.registeredAnswers.find(messageName);
    if (found == g_config.registeredAnswers.end()) return false;
    answer = found->second;
    return true;
}

bool PostRegistered(Window, const char* messageName) {
    g_config.registeredPosted.push_back(messageName);
    return true;
}

bool OpenDocument(const std::string& path, Window) {
    g_config.documentsOpened.push_back(path);
    return FileExists(path);
}

bool HotkeyFree(std::uint32_t modifiers, std::uint32_t virtualKey) {
    // Modifiers 2 with key 0x41 give 0x20041; the key must fit in 16 bits or it would run into the
    // modifiers.
    const std::uint32_t combination = (modifiers << 16) | virtualKey;
    return std::find(g_config.hotkeysTaken.begin(), g_config.hotkeysTaken.end(), combination) ==
           g_config.hotkeysTaken.end();
}

}  // namespace plat
