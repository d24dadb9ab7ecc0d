// MPerch.ini as the dialog holds it: the bytes it loaded its values from, and a save that replaces the file
// whole or not at all. No windows.h; the platform layer makes the calls.
#pragma once

#include <functional>
#include <string>

class TSettingsFile {
public:
    explicit TSettingsFile(std::string path) : path_(std::move(path)) {}

    const std::string& Path() const { return path_; }
    // Where a save builds the new file: beside the old one, so the replace stays on one volume.
    std::string NewPath() const { return path_ + ".new"; }

    // Takes the file as it stands as what the dialog shows; called just before its values are read.
    void Loaded();
    // Whether the file was there at the last load or save: without it this is the dialog's first run.
    bool Existed() const { return existed_; }
    // Whether the file is no longer what was loaded: edited by hand, by another program, created or deleted.
    bool ChangedSinceLoad() const;

    // Builds the new file from the current one (the same bytes, so its encoding and everything the dialog
    // does not show stay), lets `fill` write the dialog's keys into it, then puts it in the old one's place.
    // False when any step fails; the old file is then untouched and the new one removed.
    bool Replace(const std::function<bool(const std::string& newPath)>& fill);

private:
    std::string path_;
    bool existed_ = false;
    std::string bytes_;
};
