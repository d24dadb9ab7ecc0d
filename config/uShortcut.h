// The Startup shortcut: shell special folders and shell link files (Windows only).
#pragma once

#include <windows.h>
#include <objbase.h>

#include <string>

#include "Handle.h"

// One owner for any COM interface pointer.
template <class Interface>
struct ComTraits {
    using Handle = Interface*;
    static Handle Empty() noexcept { return nullptr; }
    static void Close(Handle p) noexcept { p->Release(); }
};
template <class Interface>
using ComPtr = plat::Unique<ComTraits<Interface>>;

// The path of the shell folder identified by csidl, without a trailing backslash, or empty.
std::string GetSpecialFolderPath(int csidl);
// A shell link at linkFile pointing to target with the description; false when the link object or its file
// interface is not available. Needs COM initialised single-threaded on the calling thread.
bool CreateShortcut(const std::string& target, const std::string& linkFile, const std::string& description);
// Only a file, not a folder, of that name counts.
bool FileExistsNotFolder(const std::string& path);
bool FolderExists(const std::string& path);
