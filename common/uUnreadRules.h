// The count's rules that the source (uUnread.cpp) and the dialog's folder list (uUnreadList.cpp) share. The
// list lives in a unit of its own so the agent, which never lists folders, does not carry it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Plat.h"
#include "uUnread.h"

namespace unread {

// The modified base64 of IMAP folder names (RFC 3501): "," where base64 has "/".
inline constexpr char kModifiedBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+,";

struct Account {
    std::string name;       // as the user sees it
    std::string directory;  // the account's folder
    std::string leaf;       // its last part, as UnreadFolders names it
    std::string type;       // imap, pop3, none (Local Folders), nntp, rss, ...
    bool hidden = false;    // Thunderbird's own (the Unified Folders view's "smart mailboxes"): not counted unpicked
    bool deferred = false;  // a POP3 account whose mail goes to another's Inbox (the global inbox)
};

// The profile folder and why.
struct Found {
    std::string folder;
    TProfileWhy why = TProfileWhy::NoProfilesIni;
    std::string detail;  // the name matched, or the ini's path
    std::string ini;     // the profiles.ini that decided, when one did
    bool store = false;  // that of the Microsoft Store's Thunderbird (its package folder)
};

// What Thunderbird says of the folder each summary file belongs to, kept per file (a file's own never changes).
class MailboxNames {
public:
    explicit MailboxNames(std::string profile = {}) : profile_(std::move(profile)) {}
    std::string Of(const std::string& path);

private:
    std::string profile_;
    std::map<std::string, std::pair<std::uint64_t, std::string>> files_;  // lower-case path: identity, name
    plat::FileStamp cacheStamp_;
    std::map<std::string, std::string> online_;  // folderCache.json: a file's path's last levels, its onlineName
};

std::string JoinPath(const std::string& folder, const std::string& name);
bool SameName(const std::string& a, const std::string& b);  // letter case ignored
bool IsSummaryFile(const std::string& file);                // ends with .msf
std::optional<std::string> ReadPrefsOf(const std::string& profile);  // its prefs.js, as the source reads it
std::map<std::string, std::string> ParsePrefs(const std::string& text);
std::vector<Account> ReadAccounts(const std::map<std::string, std::string>& prefs, const std::string& profile);
Found FindProfile(const TUnreadSettings& settings);
bool IsCopyOf(const std::string& file, const std::string& name, const std::string& dir, MailboxNames* names);

}  // namespace unread
