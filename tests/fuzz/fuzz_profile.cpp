// Any profiles.ini, prefs.js and picked folders: the source finds what it can and says why, never crashing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FakePlat.h"
#include "uUnread.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Fields separated by NUL bytes: profiles.ini, prefs.js, UnreadFolders, ProfileName, a summary file.
    std::string fields[5];
    std::size_t f = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\0' && f < 4) ++f;
        else fields[f] += c;
    }
    fake::Reset();
    auto& w = fake::world();
    const std::string root = w.appData + "\\Thunderbird";
    w.AddFolder(root);
    w.AddFolder(root + "\\P");
    w.AddFolder(root + "\\P\\Mail\\x");
    w.AddFile(root + "\\profiles.ini", fields[0]);
    w.AddFile(root + "\\P\\prefs.js", fields[1]);
    w.AddFile(root + "\\P\\Mail\\x\\Inbox.msf", fields[4]);
    TUnreadSettings settings{"", fields[3], "", fields[2]};
    TUnreadSource source;
    source.Configure(settings);
    source.ReportLines();
    source.Refresh();
    source.LookIn({root + "\\P", root + "\\P\\Mail\\x"});
    source.Stamp();
    source.WatchFolders();
    ListFolders(settings);
    return 0;
}
