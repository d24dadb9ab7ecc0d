/*
 * Detects outside edits by comparing whole file contents with those last loaded, and saves by
 * filling a copy that then takes the original's place.
 */
#include "uSettingsFile.h"

#include "Plat.h"
#include "PlatConfig.h"

void TSettingsFile::Loaded() { existed_ = plat::ReadFileBytes(path_, bytes_); }

bool TSettingsFile::ChangedSinceLoad() const {
    std::string now;
    const bool exists = plat::ReadFileBytes(path_, now);
    return exists != existed_ || (exists && now != bytes_);
}

bool TSettingsFile::Replace(const std::function<bool(const std::string& newPath)>& fill) {
    const std::string next = NewPath();
    // Left over from a save that was cut off.
    if (plat::FileExists(next)) plat::RemoveFile(next);
    std::string current;
    const bool exists = plat::ReadFileBytes(path_, current);
    if (!exists && plat::FileExists(path_)) return false;  // there, but unreadable
    // Short-circuiting keeps the order: copy, fill, swap. With no old file, fill starts from
    // nothing.
    const bool done = (!exists || plat::WriteFileBytes(next, current)) && fill(next) && plat::ReplaceWithFile(next, path_);
    if (!done) {
        plat::RemoveFile(next);
        return false;
    }
    // The saved bytes become the new baseline, so the next ChangedSinceLoad does not report this
    // save.
    Loaded();
    return true;
}
