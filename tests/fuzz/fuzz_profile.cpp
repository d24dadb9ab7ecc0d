// Any profiles.ini, prefs.js, picked folders and folderCache.json: the source finds what it can and says why,
// never crashing; files named like copies, in modified UTF-7 and like a cut-and-hashed name are read too.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FakePlat.h"
#include "uUnread.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Fields separated by NUL bytes: profiles.ini, prefs.js, UnreadFolders, ProfileName, a summary file,
    // folderCache.json.
    std::string fields[6];
    std::size_t f = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\0' && f < 5) ++f;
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
    for (const char* name : {"Inbox", "Inbox-1", "&BCEERwQ1BEIEMA-", "Projects of the year with a name that is much l032a7963"})
        w.AddFile(root + "\\P\\Mail\\x\\" + name + ".msf", fields[4]);
    w.AddFile(root + "\\P\\folderCache.json", fields[5]);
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
