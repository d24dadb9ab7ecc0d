// The unread count: Thunderbird's own number, read from the summary files of its profile. Both programs build
// this unit: the agent counts with it, the dialog's Test button explains it and its folder list offers what to
// count, so what the dialog shows is what the agent does.
//
// Where the count comes from
// - The profile folder: ProfilePath when set; else the profile whose Name= in %APPDATA%\Thunderbird\profiles.ini
//   (or, when there is none, in the Microsoft Store package's own copy of that folder,
//   %LOCALAPPDATA%\Packages\<a package whose name holds Thunderbird>\LocalCache\Roaming\Thunderbird)
//   matches ProfileName (letter case ignored); else the installation's default, the Default= of an [Install...]
//   section. profiles.ini names each installation by a hash of its folder only, so with several of them the
//   one whose default profile's prefs.js was written last (the installation used last) is taken; else the
//   profile marked Default=1; else, when profiles.ini lists one profile only, that one.
// - The accounts: prefs.js of that profile, mail.accountmanager.accounts in its order, each account's server
//   (mail.account.<id>.server), its folder (directory-rel, relative to the profile, wins over a stale absolute
//   directory) and the name the user sees (the server's name pref, else its hostname). An account without a
//   server or without a folder is left out. Local Folders (type none) counts like any other account: with
//   POP3 mail delivered to it, its Inbox is where new mail lands. With no folders picked, an account other
//   than IMAP or POP3 that has no Inbox file (Local Folders, news, feeds) is left out, not shown as unknown, and
//   so are Thunderbird's hidden accounts (the Unified Folders view's "smart mailboxes", whose Inbox sums the
//   others again) and POP3 accounts deferred to another's Inbox (their own file is old); a user may still pick
//   a folder of a hidden account.
// - Each counted folder's summary file <folder>.msf (Mork text), its folder-info row's numNewMsgs (hex). A
//   stale copy can sit beside the live file (INBOX.msf beside INBOX-1.msf): among <name>.msf and the
//   <name>-<digits>.msf files that say they belong to <name> (the folder-info row's mailboxName, else
//   folderCache.json's onlineName) the one written last is read, as Thunderbird writes its live file on every
//   change and never touches the leftover. A folder of its own named "INBOX-2019" says so and is not a copy.
//
// UnreadFolders, the setting that picks the folders (editable by hand)
//   entries separated by "|"; each is <account folder>/<folder path>: the last part of the account's folder
//   (the directory named in prefs.js, e.g. "imap.example.com" or "Local Folders"), then the folder's path by
//   the names Thunderbird shows (not its files' names: an IMAP folder's file is named in the server's modified
//   UTF-7, a long name is cut and hashed), levels separated by "/"; a level written as its file is named is
//   found too. Example:
//     imap.example.com/INBOX|imap.example.com/INBOX/Lists|Local Folders/Inbox
//   Neither "|" nor "/" can be part of a Windows file name, so no entry needs quoting. Letter case is ignored.
//   The entry names the folder, not its file, so it stays right when Thunderbird moves to a new summary file.
//   Two accounts whose folders end alike (ImapMail\host, Mail\host): the first that holds the folder.
//   Empty: the Inbox of every account ("INBOX" or "Inbox", as the account's files have it).
#pragma once

#include <cstdint>
#include <memory>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct TUnreadSettings {
    std::string profilePath;      // ProfilePath
    std::string profileName;      // ProfileName
    std::string thunderbirdPath;  // the configured Thunderbird folder; not needed to pick the profile (above)
    std::string folders;          // UnreadFolders
};

// How the profile folder was found, or why none was.
enum class TProfileWhy : std::uint8_t {
    Setting,         // ProfilePath
    Name,            // ProfileName matched a Name=
    InstallDefault,  // an [Install...] section's Default=
    DefaultFlag,     // the profile marked Default=1
    OnlyProfile,     // profiles.ini lists one profile
    NoAppData,       // %APPDATA% not set
    NoProfilesIni,   // profiles.ini missing or unreadable
    NoSuchName,      // ProfileName given, no profile of that name
    NoDefault,       // several profiles, none marked default
    Vanished,        // the folder named is not there (moved, deleted, drive gone)
    NoPrefs,         // prefs.js missing or unreadable
    NoAccounts,      // prefs.js names no account with a server and a folder
};

// One counted folder.
struct TUnreadFolder {
    std::string account;    // as the user sees it
    std::string entry;      // its UnreadFolders entry
    std::string folder;     // "INBOX", "INBOX/Lists"
    std::string directory;  // the folder holding its summary file (watched)
    std::string file;       // the summary file read; empty when none was found
    std::string fileName;   // the folder's file name on disk, without .msf (modified UTF-7, cut and hashed...)
    int count = -1;         // -1: unknown
    std::string reason;     // why unknown (English); empty when counted
};

struct TAccountCount {
    std::string name;
    int count = -1;  // -1: unknown (none of its folders could be counted)

    bool operator==(const TAccountCount& o) const { return name == o.name && count == o.count; }
};

// One folder the dialog can offer.
struct TFolderChoice {
    std::string account;  // as the user sees it
    std::string folder;   // "INBOX/Lists"
    std::string entry;    // the value to store in UnreadFolders
};

// A folder whose change notices wake the agent; subtree: what changes below it is reported too (Windows does;
// Wine reports only the folder itself).
struct TWatchPlace {
    std::string folder;
    bool subtree = false;
    bool operator==(const TWatchPlace& o) const { return folder == o.folder && subtree == o.subtree; }
    bool operator!=(const TWatchPlace& o) const { return !(*this == o); }
};

class TMorkCount;

class TUnreadSource {
public:
    TUnreadSource();
    ~TUnreadSource();
    TUnreadSource(const TUnreadSource&) = delete;
    TUnreadSource& operator=(const TUnreadSource&) = delete;

    // Finds the profile, its accounts and the counted folders' files, and reads them all (the first read).
    void Configure(const TUnreadSettings& settings);
    // The later looks. Each reads a summary file only when its stamp (size, last write and identity, taken
    // through an open handle, so as the file system holds them now) differs from the one it had when it was read
    // last, and then only what was appended (a file that shrank or was rewritten is read anew). profiles.ini and
    // prefs.js are stamped too: when either changed the profile and its folders are found anew, and a folder
    // found again keeps its reader. Each returns true when the total or any account's count changed.
    // Refresh: everything, each folder's live file looked for anew (a folder that moved to a new summary file
    // follows it).
    bool Refresh();
    // The folders that gave a change notice: the counted folders in or below them, their live files looked for
    // anew; the profile's files when one is the profile's folder or Thunderbird's; with every Inbox counted, an
    // account's folder where none was counted yet is looked into again.
    bool LookIn(const std::vector<std::string>& folders);
    // The safety net for changes no notice told of: a stamp of each summary file read last, and with
    // profileFiles of profiles.ini and prefs.js too. Thunderbird keeps its summary files open and appends to
    // them, which Windows may not announce; it writes prefs.js and profiles.ini whole and closes them, which it
    // does, so where their folders are watched they need no stamp.
    bool Stamp(bool profileFiles = true);

    // The sum over the counted folders; -1 when no folder could be counted. Folders that cannot be counted
    // are left out of the sum while at least one can.
    int Total() const;
    // Per account, in prefs.js order, for the tooltip.
    std::vector<TAccountCount> Accounts() const;
    // The folders whose change notices should wake the agent, without repeats: Thunderbird's folder (for
    // profiles.ini; before its first start the nearest folder above it), the profile's (for prefs.js), and the
    // folder of each account that holds a counted folder (with every Inbox counted, of every account) with its
    // subtree. No folder below an account's is watched: an open watch keeps the folders above it from being
    // renamed or moved, and Thunderbird renames and moves those; the stamps cover what Wine's subtree watch
    // does not report.
    std::vector<TWatchPlace> WatchFolders() const;
    // The profile sits on a network path (UNC or a remote drive): change notices may never come, so the agent
    // looks every 30 s as well.
    bool NeedsSlowLook() const;

    const std::string& ProfileFolder() const;  // empty when none was found
    TProfileWhy ProfileWhy() const;
    const std::vector<TUnreadFolder>& Folders() const;

    // The Test button's section: English lines, the profile and why, each folder with its account, file and
    // count or the reason there is none.
    std::vector<std::string> ReportLines() const;

private:
    struct State;
    std::unique_ptr<State> s_;
};

// Every account's folders that have a summary file (a stale copy listed once, under the folder's name), for
// the dialog's list; empty when no profile or no account is found.
std::vector<TFolderChoice> ListFolders(const TUnreadSettings& settings);

// The prefs.js of the profile these settings select, as name and value (strings with their escapes undone, other
// values as written); empty when no profile is found or its prefs.js cannot be read.
std::map<std::string, std::string> ReadProfilePrefs(const TUnreadSettings& settings);

// How Thunderbird names a folder's files (without .msf or .sbd), for the dialog's list and the tests.
namespace unread {
// A name in the IMAP server's modified UTF-7 ("A&B" is "A&-B", "Счета" is "&BCEERwQ1BEIEMA-").
std::string ModifiedUtf7(const std::string& utf8);
// Back to UTF-8; nullopt unless the name is modified UTF-7 as a server writes it.
std::optional<std::string> FromModifiedUtf7(const std::string& name);
// Cut and given a hash in place of the rest when Windows cannot hold it or it is over 55 UTF-16 units.
std::string HashedFileName(const std::string& utf8);
// The file name of the folder the user knows by `name`: an IMAP one's in modified UTF-7, then cut and hashed.
std::string DiskName(const std::string& name, bool imap);
}  // namespace unread
