// In-memory stand-in for the platform layer, for the Linux unit tests.
// Initialisation files are parsed and matched the way the Windows profile functions do it
// (case-insensitive names, trimmed keys and values, surrounding quotes dropped, the first match wins),
// and integers are read the way the Wine tests show GetPrivateProfileIntA reads them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Plat.h"

namespace fake {

struct FakeWindow {
    plat::Window handle = plat::NoWindow;
    std::string className;
    std::string title;  // UTF-8
    std::uint32_t processId = 0;
};

struct FakeProcess {
    std::uint32_t processId = 0;
    std::string exeFile;
    bool otherSession = false;  // another user's, in another Windows session
    std::string imagePath = {};  // the full path ProcessImagePath gives
};

struct World {
    std::string moduleFileName = "C:\\MPerch\\MPerch.exe";
    // Keyed by the full path in lower case, as Windows file names match; the content is the file's bytes.
    std::map<std::string, std::string> files;
    std::map<std::string, bool> folders;
    std::vector<std::string> readOnly;  // paths whose writes fail
    int failWriteAt = 0;                // the profile write of this number (from 1) and every later one fail
    int profileWrites = 0;

    bool highContrast = false;

    std::vector<FakeWindow> windows;  // in enumeration order
    std::vector<FakeProcess> processes;
    // The system's ANSI code page as the A functions see titles: 1252 holds the dashes (0x96, 0x97) and
    // Latin-1; any other value stands for a code page with ASCII only, where the rest becomes "?".
    // Files without a UTF-16 mark are read and written in it: 1252, 1251 (Cyrillic letters), 65001 (UTF-8);
    // any other holds ASCII only.
    int ansiCodePage = 1252;
    bool toolHelp = true;
    int snapshotsTaken = 0;
    int snapshotsOpen = 0;
    // Runs at each look-up of a window by class, before it is answered: a desktop that changes meanwhile.
    std::function<void()> beforeClassFind;

    // Shared reads: a file's stamp is its size, its write time (bumped by AppendFile and ReplaceFile) and its
    // identity (changed by ReplaceFile: another file under the same name).
    std::map<std::string, std::uint64_t> writeTimes, fileIds;
    std::map<std::string, std::string> spelling;  // each path as it was added, for the file search's names
    std::uint64_t clock = 1;
    std::vector<std::string> locked;      // paths whose reads fail (lower case)
    std::uint64_t bytesRead = 0;          // by ReadFileAt
    std::map<std::string, int> readsOf;   // ReadFileAt calls by path (lower case)
    // Runs before each stamp, read or search of files (outside the fake's lock) with its path or pattern: a file
    // call that blocks, as one on a share that does not answer.
    std::function<void(const std::string&)> onFileCall;
    std::string appData = "C:\\Users\\me\\AppData\\Roaming";
    std::string localAppData = "C:\\Users\\me\\AppData\\Local";
    std::string remoteDrives;             // drive letters (upper case) on a network share

    // Every platform call, one line each, for tests that check what was asked and in which order.
    std::vector<std::string> calls;
    // The default each profile read passed, by key, as text: the first read of a key, the one its value comes
    // from (a later read may only look whether the key is there at all).
    std::map<std::string, std::string> profileDefaults;

    void AddFile(const std::string& path, const std::string& content);
    void AddFolder(const std::string& path);
    std::string FileContent(const std::string& path) const;
    void AppendFile(const std::string& path, const std::string& bytes);
    void SetWriteTime(const std::string& path, std::uint64_t time);
    void ReplaceFile(const std::string& path, const std::string& content);
    plat::Window AddWindow(const std::string& className, const std::string& title, std::uint32_t processId = 0);
};

// The one world every fake call sees; Reset gives a fresh one. A call made on another thread (the agent's
// count thread, where a test lets it run) holds the lock while it touches the world; so does a test that
// looks at it meanwhile.
World& world();
std::recursive_mutex& Mutex();
// Adds a line to world().calls under the lock.
void Log(const std::string& line);
void Reset();

}  // namespace fake
