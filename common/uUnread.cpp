#include "uUnread.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <map>
#include <optional>

#include "Plat.h"
#include "PlatText.h"
#include "uMork.h"
#include "uUnreadRules.h"

namespace {

constexpr std::size_t kMaxIni = 1u << 20;       // profiles.ini: the first MiB is read
constexpr std::size_t kMaxPrefs = 16u << 20;    // prefs.js: the first 16 MiB
constexpr std::size_t kMaxAccounts = 256;

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
bool SameText(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

std::string Trim(const std::string& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    return text.substr(b, e - b);
}

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '\\' || folder.back() == '/') return folder + name;
    return folder + "\\" + name;
}

std::string Backslashes(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::string LastPart(std::string path) {
    while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    const auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsAbsolute(const std::string& path) {
    return (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) ||
           (path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/'));
}

std::optional<std::string> ReadText(const std::string& path, std::size_t limit) {
    std::string bytes;
    if (!plat::ReadFileAt(path, 0, limit, bytes)) return std::nullopt;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    return bytes;
}

bool SameStamp(const plat::FileStamp& a, const plat::FileStamp& b) {
    return a.exists == b.exists && a.size == b.size && a.lastWrite == b.lastWrite && a.fileId == b.fileId;
}

// Counts are at most 0x7FFFFFFF each: a sum stops at the largest int rather than wrap.
int AddCounts(int a, int b) {
    const long long sum = static_cast<long long>(a) + b;
    return sum > INT_MAX ? INT_MAX : static_cast<int>(sum);
}

bool IsMsf(const std::string& file) { return file.size() > 4 && SameText(file.substr(file.size() - 4), ".msf"); }

}  // namespace

// profiles.ini ------------------------------------------------------------------------------------

namespace unread {

struct IniSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> values;
    std::string Get(const char* key) const {
        for (const auto& [k, v] : values)
            if (SameText(k, key)) return v;
        return {};
    }
};

std::vector<IniSection> ParseIni(const std::string& text) {
    std::vector<IniSection> sections;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            const auto close = line.find(']');
            if (close == std::string::npos) continue;
            sections.push_back({Trim(line.substr(1, close - 1)), {}});
        } else if (!sections.empty()) {
            const auto eq = line.find('=');
            if (eq == std::string::npos) continue;
            sections.back().values.emplace_back(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
        }
    }
    return sections;
}

// prefs.js: user_pref("name", value); strings have their escapes undone, other values are kept as written.
std::map<std::string, std::string> ParsePrefs(const std::string& text) {
    std::map<std::string, std::string> prefs;
    const std::string call = "user_pref(";
    std::size_t pos = 0;
    while ((pos = text.find(call, pos)) != std::string::npos) {
        pos += call.size();
        // One quoted string, from pos at its opening quote; false when it does not close.
        auto quoted = [&](std::string& out) {
            while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
            if (pos >= text.size() || text[pos] != '"') return false;
            ++pos;
            out.clear();
            while (pos < text.size()) {
                char c = text[pos++];
                if (c == '"') return true;
                if (c == '\n') return false;
                if (c != '\\') {
                    out += c;
                    continue;
                }
                if (pos >= text.size()) return false;
                c = text[pos++];
                unsigned code = 0;
                int digits = c == 'u' ? 4 : c == 'x' ? 2 : 0;
                if (digits == 0) {
                    out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
                    continue;
                }
                for (; digits > 0 && pos < text.size() && std::isxdigit(static_cast<unsigned char>(text[pos])); --digits) {
                    const char h = static_cast<char>(std::tolower(static_cast<unsigned char>(text[pos++])));
                    code = code * 16 + static_cast<unsigned>(h <= '9' ? h - '0' : h - 'a' + 10);
                }
                if (digits > 0) return false;
                // Surrogates are not joined: prefs.js writes text as UTF-8 and escapes only control characters.
                if (code < 0x80) {
                    out += static_cast<char>(code);
                } else if (code < 0x800) {
                    out += static_cast<char>(0xC0 | code >> 6);
                    out += static_cast<char>(0x80 | (code & 0x3F));
                } else {
                    out += static_cast<char>(0xE0 | code >> 12);
                    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                    out += static_cast<char>(0x80 | (code & 0x3F));
                }
            }
            return false;
        };
        std::string name, value;
        if (!quoted(name)) continue;
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
        if (pos >= text.size() || text[pos] != ',') continue;
        ++pos;
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
        if (pos < text.size() && text[pos] == '"') {
            if (!quoted(value)) continue;
        } else {
            const std::size_t end = text.find_first_of(")\n", pos);
            value = Trim(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        }
        // Only the accounts' prefs are kept; a later line wins, as Thunderbird reads them.
        if (name.compare(0, 5, "mail.") == 0) prefs[name] = value;
    }
    return prefs;
}

std::vector<Account> ReadAccounts(const std::map<std::string, std::string>& prefs, const std::string& profile) {
    auto get = [&](const std::string& key) {
        const auto it = prefs.find(key);
        return it == prefs.end() ? std::string() : it->second;
    };
    std::vector<Account> accounts;
    std::string list = get("mail.accountmanager.accounts");
    std::size_t pos = 0;
    while (pos <= list.size() && accounts.size() < kMaxAccounts) {
        std::size_t end = list.find(',', pos);
        if (end == std::string::npos) end = list.size();
        const std::string id = Trim(list.substr(pos, end - pos));
        pos = end + 1;
        if (id.empty()) continue;
        const std::string server = get("mail.account." + id + ".server");
        if (server.empty()) continue;  // an account without a server (an identity only) has no folders
        const std::string base = "mail.server." + server + ".";
        std::string dir;
        const std::string rel = get(base + "directory-rel");
        const std::string marker = "[ProfD]";
        if (rel.compare(0, marker.size(), marker) == 0 && !profile.empty())
            dir = Join(profile, Backslashes(rel.substr(marker.size())));
        else
            dir = get(base + "directory");
        if (dir.empty()) continue;
        Account a;
        a.directory = Backslashes(dir);
        while (a.directory.size() > 3 && a.directory.back() == '\\') a.directory.pop_back();
        a.leaf = LastPart(a.directory);
        a.type = Lower(get(base + "type"));
        a.hidden = get(base + "hidden") == "true";
        a.deferred = !get(base + "deferred_to_account").empty();
        a.name = get(base + "name");
        if (a.name.empty()) a.name = get(base + "hostname");
        if (a.name.empty()) a.name = a.leaf;
        accounts.push_back(std::move(a));
    }
    return accounts;
}

// Where profiles.ini is: %APPDATA%\Thunderbird, else the Store package's own copy of the roaming folder
// (%LOCALAPPDATA%\Packages\<a package whose name holds Thunderbird>\LocalCache\Roaming\Thunderbird): an MSIX
// package writes there what the program writes to %APPDATA%. The first readable one, the desktop's first.
struct IniPlace {
    std::string base;  // the Thunderbird folder that holds it
    bool store = false;
};
std::vector<IniPlace> IniPlaces(const std::string& appData) {
    std::vector<IniPlace> places;
    if (!appData.empty()) places.push_back({Join(appData, "Thunderbird"), false});
    const std::string local = plat::LocalAppData();
    if (!local.empty()) {
        const std::string packages = Join(local, "Packages");
        for (const auto& found : plat::FindFiles(Join(packages, "*Thunderbird*"), 64))
            if (found.directory)
                places.push_back({Join(Join(Join(packages, found.name), "LocalCache\\Roaming"), "Thunderbird"), true});
    }
    return places;
}

std::string ProfileFolderOf(const IniSection& s, const std::string& base) {
    std::string path = Backslashes(s.Get("Path"));
    if (path.empty()) return {};
    return s.Get("IsRelative") == "0" && IsAbsolute(path) ? path : Join(base, path);
}

Found FindProfile(const TUnreadSettings& settings) {
    Found f;
    if (!Trim(settings.profilePath).empty()) {
        f.folder = Backslashes(Trim(settings.profilePath));
        while (f.folder.size() > 3 && f.folder.back() == '\\') f.folder.pop_back();
        f.why = TProfileWhy::Setting;
        return f;
    }
    const std::string appData = plat::RoamingAppData();
    const auto places = IniPlaces(appData);
    if (places.empty()) {
        f.why = TProfileWhy::NoAppData;
        return f;
    }
    std::string base;
    std::optional<std::string> text;
    for (const auto& place : places) {
        text = ReadText(Join(place.base, "profiles.ini"), kMaxIni);
        if (!text) continue;
        base = place.base;
        f.store = place.store;
        break;
    }
    f.detail = Join(base.empty() ? places[0].base : base, "profiles.ini");
    f.ini = f.detail;
    if (!text) {
        f.why = TProfileWhy::NoProfilesIni;
        return f;
    }
    const auto sections = ParseIni(*text);
    std::vector<const IniSection*> profiles, installs;
    for (const auto& s : sections) {
        if (Lower(s.name).compare(0, 7, "profile") == 0 && !s.Get("Path").empty()) profiles.push_back(&s);
        if (Lower(s.name).compare(0, 7, "install") == 0 && !s.Get("Default").empty()) installs.push_back(&s);
    }
    const std::string name = Trim(settings.profileName);
    if (!name.empty()) {
        for (const auto* p : profiles)
            if (SameText(p->Get("Name"), name)) {
                f.folder = ProfileFolderOf(*p, base);
                f.why = TProfileWhy::Name;
                f.detail = p->Get("Name");
                return f;
            }
        f.why = TProfileWhy::NoSuchName;
        f.detail = name;
        return f;
    }
    // An [Install...] Default= is a path as Path= is: relative to the Thunderbird folder unless absolute.
    std::uint64_t newest = 0;
    for (const auto* s : installs) {
        std::string path = Backslashes(s->Get("Default"));
        path = IsAbsolute(path) ? path : Join(base, path);
        const std::uint64_t written = plat::StampFile(Join(path, "prefs.js")).lastWrite;
        if (f.folder.empty() || written > newest) {
            f.folder = path;
            newest = written;
        }
    }
    if (!f.folder.empty()) {
        f.why = TProfileWhy::InstallDefault;
        return f;
    }
    for (const auto* p : profiles)
        if (p->Get("Default") == "1") {
            f.folder = ProfileFolderOf(*p, base);
            f.why = TProfileWhy::DefaultFlag;
            f.detail = p->Get("Name");
            return f;
        }
    if (profiles.size() == 1) {
        f.folder = ProfileFolderOf(*profiles[0], base);
        f.why = TProfileWhy::OnlyProfile;
        f.detail = profiles[0]->Get("Name");
        return f;
    }
    f.why = TProfileWhy::NoDefault;
    return f;
}

// Folder names on disk -----------------------------------------------------------------------------------
// An IMAP folder's file is named by the server's name of it, in modified UTF-7 ("Счета" is &BCEERwQ1BEIEMA-,
// "A&B" is A&-B); then, for every account, a name that Windows cannot hold or that is longer than 55 UTF-16
// units is cut and given a hash of the whole name (8 hex digits) in its place, as Thunderbird does. The user
// sees, and UnreadFolders stores, the folder's own name.

namespace {

constexpr std::size_t kMaxFileName = 55;


}  // namespace

std::string ModifiedUtf7(const std::string& utf8) {
    const std::u16string text = plat::Utf8ToUtf16(utf8);
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const char16_t c = text[i];
        if (c >= 0x20 && c <= 0x7E) {
            out += static_cast<char>(c);
            if (c == '&') out += '-';
            ++i;
            continue;
        }
        out += '&';
        std::uint32_t bits = 0;
        int count = 0;
        for (; i < text.size() && (text[i] < 0x20 || text[i] > 0x7E); ++i) {
            bits = bits << 16 | text[i];
            count += 16;
            while (count >= 6) {
                count -= 6;
                out += kModifiedBase64[(bits >> count) & 0x3F];
            }
        }
        if (count > 0) out += kModifiedBase64[(bits << (6 - count)) & 0x3F];
        out += '-';
    }
    return out;
}

std::string HashedFileName(const std::string& utf8) {
    const std::u16string name = plat::Utf8ToUtf16(utf8);
    if (name.empty()) return utf8;
    static const std::u16string illegal = u"\\/:*?\"<>|;#";
    std::size_t cut = std::u16string::npos;
    for (std::size_t i = 0; i < name.size() && cut == std::u16string::npos; ++i)
        if (name[i] < 0x20 || illegal.find(name[i]) != std::u16string::npos) cut = i;
    if (cut == std::u16string::npos) {
        if (name.front() == '.') cut = 0;
        else if (name.back() == '.' || name.back() == '~' || name.back() == ' ') cut = name.size() - 1;
        else if (name.size() > kMaxFileName) {
            cut = kMaxFileName - 8;
            if (name[cut - 1] >= 0xD800 && name[cut - 1] <= 0xDBFF) --cut;  // not half a surrogate pair
        }
    }
    if (cut == std::u16string::npos) return utf8;
    // The hash runs over the name's UTF-16 bytes, low byte first.
    std::uint32_t hash = 1;
    for (char16_t unit : name)
        for (unsigned byte : {static_cast<unsigned>(unit & 0xFF), static_cast<unsigned>(unit >> 8)})
            hash = 0x63C63CD9u * hash + 0x9C39C33Du + byte;
    std::string hex(8, '0');
    for (int i = 7; i >= 0; --i, hash >>= 4) hex[static_cast<std::size_t>(i)] = "0123456789abcdef"[hash & 0xF];
    return plat::Utf16ToUtf8(name.substr(0, cut)) + hex;
}

// The file name (without .msf or .sbd) of a folder the user knows by `name`.
std::string DiskName(const std::string& name, bool imap) { return HashedFileName(imap ? ModifiedUtf7(name) : name); }

// What Thunderbird says of the folder each summary file belongs to ---------------------------------------

namespace {

// Whether a mailbox name (an IMAP server's path, "INBOX/Lists" or "INBOX.Lists" as its delimiter has it, or a
// local folder's name) ends with the folder whose file name is `name`.
bool NamesFolder(const std::string& mailbox, const std::string& name) {
    for (std::size_t at = mailbox.size();; --at) {
        const bool levelStart = at == 0 || mailbox[at - 1] == '/' || mailbox[at - 1] == '.';
        if (levelStart) {
            const std::string leaf = mailbox.substr(at);
            if (SameText(leaf, name) || SameText(HashedFileName(leaf), name)) return true;
        }
        if (at == 0 || mailbox[at - 1] == '/') return false;
    }
}

// folderCache.json: each summary file Thunderbird knows, by path, with the server's name of its folder. A
// small reader of that one shape: an object of objects of plain values.
std::map<std::string, std::string> ParseFolderCache(const std::string& text) {
    std::map<std::string, std::string> out;
    std::size_t pos = 0;
    auto str = [&](std::string& value) {
        value.clear();
        ++pos;  // "
        while (pos < text.size() && text[pos] != '"') {
            if (text[pos] == '\\' && pos + 1 < text.size()) ++pos;
            value += text[pos++];
        }
        ++pos;
        return pos <= text.size();
    };
    int depth = 0;
    std::string key, current, inner;
    while (pos < text.size() && out.size() < 100000) {
        const char c = text[pos];
        if (c == '{') {
            ++depth;
            if (depth == 2) current = key;
            ++pos;
        } else if (c == '}') {
            --depth;
            ++pos;
        } else if (c == '"') {
            std::string value;
            if (!str(value)) break;
            std::size_t next = pos;
            while (next < text.size() && static_cast<unsigned char>(text[next]) <= ' ') ++next;
            const bool isKey = next < text.size() && text[next] == ':';
            if (isKey && depth == 1) key = value;
            else if (isKey && depth == 2) inner = value;
            else if (!isKey && depth == 2 && inner == "onlineName" && IsMsf(current)) out[Lower(Backslashes(current))] = value;
        } else {
            ++pos;
        }
    }
    return out;
}

// The last `parts` levels of a path, lower case, backslashes: profiles move, so whole paths may differ.
std::string Tail(const std::string& path, int parts) {
    const std::string p = Lower(Backslashes(path));
    std::size_t at = p.size();
    for (int i = 0; i < parts && at != std::string::npos && at > 0; ++i) at = p.find_last_of('\\', at - 1);
    return at == std::string::npos ? p : p.substr(at + 1);
}

}  // namespace

// The mailbox a summary file belongs to, by what it says of itself (its folder-info row's mailboxName), else by
// Thunderbird's own folder list (folderCache.json's onlineName); empty when neither says. Kept per file identity.
std::string MailboxNames::Of(const std::string& path) {
    const plat::FileStamp stamp = plat::StampFile(path);
    auto& known = files_[Lower(path)];
    if (known.first != stamp.fileId || !stamp.exists) {
        TMorkCount reader;
        reader.Read(path);
        known = {stamp.fileId, reader.Mailbox()};
    }
    if (!known.second.empty()) return known.second;
    if (profile_.empty()) return {};
    const std::string cachePath = Join(profile_, "folderCache.json");
    const plat::FileStamp cacheStamp = plat::StampFile(cachePath);
    if (!SameStamp(cacheStamp, cacheStamp_)) {
        cacheStamp_ = cacheStamp;
        online_.clear();
        if (const auto text = ReadText(cachePath, kMaxPrefs))
            for (const auto& [file, name] : ParseFolderCache(*text)) online_[Tail(file, 3)] = name;
    }
    const auto it = online_.find(Tail(path, 3));
    return it == online_.end() ? std::string() : it->second;
}

// Whether `file` is the summary file of the folder `name` (its disk name): the plain <name>.msf always; a
// <name>-<digits>.msf (Thunderbird's new file when the old one was in the way) only when it says it belongs to
// <name>. A folder of its own named "INBOX-2019" says so. Only such a file is read for what it says (once per
// file): the live file itself is read by its reader, not twice.
bool IsCopyOf(const std::string& file, const std::string& name, const std::string& dir, MailboxNames* names) {
    const std::string f = Lower(file), n = Lower(name);
    if (f.size() < n.size() + 4 || f.compare(0, n.size(), n) != 0 || f.compare(f.size() - 4, 4, ".msf") != 0)
        return false;
    const std::string middle = f.substr(n.size(), f.size() - 4 - n.size());
    if (!middle.empty() && (middle.size() < 2 || middle[0] != '-' ||
                            !std::all_of(middle.begin() + 1, middle.end(), [](char c) { return c >= '0' && c <= '9'; })))
        return false;
    if (middle.empty()) return true;
    MailboxNames local;
    const std::string said = (names ? *names : local).Of(Join(dir, file));
    return !said.empty() && NamesFolder(said, name);
}

// The summary file Thunderbird writes now for the folder name in dir: of its own file and its copies, the one
// written last.
std::string LiveFile(const std::string& dir, const std::string& name, MailboxNames* names) {
    std::string best;
    std::uint64_t bestTime = 0;
    for (const auto& found : plat::FindFiles(Join(dir, name + "*.msf"), 256)) {
        if (found.directory || !IsCopyOf(found.name, name, dir, names)) continue;
        const std::string path = Join(dir, found.name);
        const std::uint64_t written = plat::StampFile(path).lastWrite;
        // On a tie the plain name stays: a copy is made only when that one is in the way.
        if (best.empty() || written > bestTime || (written == bestTime && found.name.size() < LastPart(best).size())) {
            best = path;
            bestTime = written;
        }
    }
    return best;
}

// The folder's directory and file name for "INBOX/Lists": INBOX.sbd\Lists, each level by its disk name; a level
// written as its file is named (entries stored before names were shown as users see them) is found too.
void Locate(const std::string& accountDir, const std::string& folderPath, std::string& dir, std::string& name,
            bool imap) {
    dir = accountDir;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t slash = folderPath.find('/', pos);
        const std::string level = folderPath.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        std::string disk = DiskName(level, imap);
        if (!SameText(disk, level)) {
            const bool asWritten = slash == std::string::npos ? plat::StampFile(Join(dir, level + ".msf")).exists
                                                              : plat::StampFile(Join(dir, level + ".sbd")).directory;
            if (asWritten) disk = level;
        }
        if (slash == std::string::npos) {
            name = disk;
            return;
        }
        dir = Join(dir, disk + ".sbd");
        pos = slash + 1;
    }
}

std::string JoinPath(const std::string& folder, const std::string& name) { return Join(folder, name); }
bool SameName(const std::string& a, const std::string& b) { return SameText(a, b); }
bool IsSummaryFile(const std::string& file) { return IsMsf(file); }
std::optional<std::string> ReadPrefsOf(const std::string& profile) { return ReadText(Join(profile, "prefs.js"), kMaxPrefs); }

}  // namespace unread

using namespace unread;

// The source ------------------------------------------------------------------------------------------

struct TUnreadSource::State {
    TUnreadSettings settings;
    Found profile;
    TProfileWhy foundBy = TProfileWhy::NoProfilesIni;  // how the folder was found, before any problem with it
    std::vector<Account> accounts;
    std::vector<TUnreadFolder> folders;
    // Beside each folder: its reader and the stamp its file had when it was last read. A folder found again
    // (prefs.js rewritten, an account's folder noticed) keeps both, so its file is not read from byte 0 again.
    struct Counted {
        std::unique_ptr<TMorkCount> reader = std::make_unique<TMorkCount>();
        plat::FileStamp stamp;
        bool read = false;
    };
    std::vector<Counted> counted;
    plat::FileStamp prefsStamp, iniStamp;
    std::string prefsPath, iniPath;
    // The folder whose notices tell of profiles.ini: Thunderbird's own, or while it is not there yet (before
    // Thunderbird's first start) the nearest folder above it that is.
    std::string iniWatch;
    bool network = false;
    bool panorama = false;  // Thunderbird's newer folder storage: no summary files to read
    MailboxNames names;

    // Finds the profile, its accounts and folders anew; a folder that was counted before keeps its reader.
    void Discover() {
        std::vector<TUnreadFolder> oldFolders = std::move(folders);
        std::vector<Counted> oldCounted = std::move(counted);
        FindAll();
        counted.resize(folders.size());
        for (std::size_t i = 0; i < folders.size(); ++i)
            for (std::size_t o = 0; o < oldFolders.size(); ++o)
                if (oldCounted[o].reader && SameText(oldFolders[o].entry, folders[i].entry) &&
                    SameText(oldFolders[o].directory, folders[i].directory)) {
                    folders[i].file = oldFolders[o].file;
                    folders[i].count = oldFolders[o].count;
                    folders[i].reason = oldFolders[o].reason;
                    counted[i] = std::move(oldCounted[o]);
                    break;
                }
    }

    void FindAll() {
        profile = FindProfile(settings);
        foundBy = profile.why;
        accounts.clear();
        folders.clear();
        network = false;
        // profiles.ini decides the profile unless ProfilePath does: a change there is followed.
        iniPath = profile.ini;
        names = MailboxNames(profile.folder);
        panorama = false;
        iniStamp = iniPath.empty() ? plat::FileStamp{} : plat::StampFile(iniPath);
        // The folder that holds profiles.ini, whichever that is.
        iniWatch.clear();
        if (!iniPath.empty()) {
            iniWatch = iniPath.substr(0, iniPath.find_last_of('\\'));
            if (!iniStamp.exists && !plat::StampFile(iniWatch).directory) iniWatch = plat::RoamingAppData();
        }
        prefsPath.clear();
        prefsStamp = {};
        if (profile.folder.empty()) return;
        network = plat::IsNetworkPath(profile.folder);
        const plat::FileStamp folderStamp = plat::StampFile(profile.folder);
        if (!folderStamp.exists || !folderStamp.directory) {
            profile.why = TProfileWhy::Vanished;
            return;
        }
        prefsPath = Join(profile.folder, "prefs.js");
        prefsStamp = plat::StampFile(prefsPath);
        const auto text = ReadText(prefsPath, kMaxPrefs);
        if (!text) {
            profile.why = TProfileWhy::NoPrefs;
            return;
        }
        const auto prefs = ParsePrefs(*text);
        const auto storage = prefs.find("mail.panorama.enabled");
        panorama = storage != prefs.end() && storage->second == "true";
        accounts = ReadAccounts(prefs, profile.folder);
        if (accounts.empty()) profile.why = TProfileWhy::NoAccounts;
        PickFolders();
    }

    void PickFolders() {
        const std::string& value = settings.folders;
        if (Trim(value).empty()) {
            for (const auto& a : accounts) {
                // The Unified Folders view's own account sums the Inboxes again; a POP3 account that delivers to
                // another's Inbox keeps only the old file of its own.
                if (a.hidden || a.deferred) continue;
                TUnreadFolder f;
                f.account = a.name;
                f.directory = a.directory;
                // The Inbox is "INBOX" for IMAP and "Inbox" for the others; on disk letter case does not matter.
                f.folder = "Inbox";
                bool found = false;
                for (const auto& file : plat::FindFiles(Join(a.directory, "inbox*.msf"), 256))
                    if (!file.directory && IsCopyOf(file.name, "inbox", a.directory, &names)) {
                        f.folder = file.name.substr(0, 5);
                        found = true;
                        break;
                    }
                // Local Folders, news and feed accounts often have no Inbox: nothing to count there, nothing
                // wrong. A mail server's account without one is shown, with the reason.
                if (!found && a.type != "imap" && a.type != "pop3" && !a.type.empty()) continue;
                f.entry = a.leaf + "/" + f.folder;
                f.fileName = f.folder;
                folders.push_back(std::move(f));
            }
            return;
        }
        std::size_t pos = 0;
        while (pos <= value.size()) {
            std::size_t end = value.find('|', pos);
            if (end == std::string::npos) end = value.size();
            const std::string entry = Trim(value.substr(pos, end - pos));
            pos = end + 1;
            if (entry.empty()) continue;
            TUnreadFolder f;
            f.entry = entry;
            const std::size_t slash = entry.find('/');
            const std::string leaf = slash == std::string::npos ? entry : entry.substr(0, slash);
            f.folder = slash == std::string::npos ? std::string() : entry.substr(slash + 1);
            // Two accounts can share a last part (ImapMail\\host and Mail\\host): the first that holds the
            // folder's file is meant, else the first of them.
            auto account = accounts.end();
            for (auto a = accounts.begin(); a != accounts.end(); ++a) {
                if (!SameText(a->leaf, leaf)) continue;
                if (account == accounts.end()) account = a;
                std::string dir, name;
                Locate(a->directory, f.folder, dir, name, a->type == "imap");
                if (!f.folder.empty() && !LiveFile(dir, name, &names).empty()) {
                    account = a;
                    break;
                }
            }
            if (account == accounts.end()) {
                f.account = leaf;
                f.reason = "no account keeps its mail in a folder named \"" + leaf + "\"";
            } else if (f.folder.empty()) {
                f.account = account->name;
                f.reason = "the entry names no folder";
            } else {
                f.account = account->name;
                Locate(account->directory, f.folder, f.directory, f.fileName, account->type == "imap");
            }
            if (std::none_of(folders.begin(), folders.end(), [&](const TUnreadFolder& o) { return SameText(o.entry, f.entry); }))
                folders.push_back(std::move(f));
        }
    }

    // Reads the folder's live file when its stamp changed since the last read. relocate: the file Thunderbird
    // writes now is looked for first (a name change may have come); else the file read last is stamped, and
    // only when it is gone is its successor looked for.
    void ReadOne(std::size_t i, bool relocate) {
        TUnreadFolder& f = folders[i];
        if (f.directory.empty()) return;  // an entry that names nothing: its reason stays
        Counted& c = counted[i];
        const std::string name = f.fileName.empty() ? LastPart(f.folder) : f.fileName;
        std::string file = relocate || f.file.empty() ? LiveFile(f.directory, name, &names) : f.file;
        plat::FileStamp stamp = file.empty() ? plat::FileStamp{} : plat::StampFile(file);
        if (!relocate && !stamp.exists) {
            file = LiveFile(f.directory, name, &names);
            stamp = file.empty() ? plat::FileStamp{} : plat::StampFile(file);
        }
        if (file != f.file) {
            c.reader->Reset();
            c.read = false;
        }
        f.file = file;
        if (file.empty()) {
            f.count = -1;
            f.reason = "no summary file " + name + ".msf in " + f.directory;
            c.read = false;
            return;
        }
        // The stamp is taken before the read: a change made meanwhile gives another stamp, so it is read next time.
        if (c.read && SameStamp(stamp, c.stamp)) return;
        c.reader->Read(file);
        c.stamp = stamp;
        c.read = true;
        f.count = c.reader->Count();
        f.reason = Reason(c.reader->State());
    }

    void ReadAll(bool relocate) {
        for (std::size_t i = 0; i < folders.size(); ++i) ReadOne(i, relocate);
    }

    // profiles.ini or prefs.js written since they were read (or nothing found yet): the profile is found anew.
    bool ProfileChanged() const {
        if (prefsPath.empty()) return true;
        return !SameStamp(plat::StampFile(prefsPath), prefsStamp) ||
               (!iniPath.empty() && !SameStamp(plat::StampFile(iniPath), iniStamp));
    }

    // The account whose folder holds the path (or is it), or null.
    const Account* AccountOf(const std::string& path) const {
        for (const Account& a : accounts)
            if (SameText(path, a.directory) || (path.size() > a.directory.size() && path[a.directory.size()] == '\\' &&
                                                SameText(path.substr(0, a.directory.size()), a.directory)))
                return &a;
        return nullptr;
    }

    static std::string Reason(TMorkCount::Status status) {
        switch (status) {
            case TMorkCount::Status::Counted: return {};
            case TMorkCount::Status::NoFile: return "the summary file is gone";
            case TMorkCount::Status::Unreadable: return "the summary file cannot be read";
            case TMorkCount::Status::NotMork: return "the summary file is not in Thunderbird's format";
            case TMorkCount::Status::NoFolderInfo: return "the summary file holds no folder information yet";
            case TMorkCount::Status::BadCount: return "the summary file's unread count cannot be read";
        }
        return {};
    }

    std::vector<TAccountCount> ByAccount() const {
        std::vector<TAccountCount> out;
        for (const auto& f : folders) {
            auto it = std::find_if(out.begin(), out.end(), [&](const TAccountCount& a) { return a.name == f.account; });
            if (it == out.end()) {
                out.push_back({f.account, -1});
                it = out.end() - 1;
            }
            if (f.count >= 0) it->count = AddCounts(it->count < 0 ? 0 : it->count, f.count);
        }
        return out;
    }
};

TUnreadSource::TUnreadSource() : s_(std::make_unique<State>()) {}
TUnreadSource::~TUnreadSource() = default;

void TUnreadSource::Configure(const TUnreadSettings& settings) {
    s_->settings = settings;
    s_->folders.clear();
    s_->counted.clear();
    s_->Discover();
    s_->ReadAll(true);
}

bool TUnreadSource::Refresh() {
    const int total = Total();
    const auto accounts = s_->ByAccount();
    if (s_->ProfileChanged()) s_->Discover();
    s_->ReadAll(true);
    return total != Total() || accounts != s_->ByAccount();
}

bool TUnreadSource::LookIn(const std::vector<std::string>& noticed) {
    const int total = Total();
    const auto accounts = s_->ByAccount();
    State& s = *s_;
    bool again = false;
    for (const std::string& folder : noticed) {
        // The profile's own folder or Thunderbird's: prefs.js or profiles.ini may have been written.
        if (SameText(folder, s.profile.folder) || SameText(folder, s.iniWatch)) again = again || s.ProfileChanged();
        // With every account's Inbox counted, an account without one yet may just have got it (Local Folders'
        // first mail from a POP3 account or a filter).
        // Hidden and deferred accounts never get an Inbox counted unpicked: their notices find nothing new.
        if (Trim(s.settings.folders).empty())
            if (const Account* a = s.AccountOf(folder); a && !a->hidden && !a->deferred)
                again = again || std::none_of(s.folders.begin(), s.folders.end(), [&](const TUnreadFolder& f) {
                            return s.AccountOf(f.directory) == a;
                        });
    }
    if (again) s.Discover();
    for (std::size_t i = 0; i < s.folders.size(); ++i) {
        const TUnreadFolder& f = s.folders[i];
        // The folder's directory or one above it: a subtree watch reports what changed below it.
        const bool inside = again || std::any_of(noticed.begin(), noticed.end(), [&](const std::string& n) {
            return SameText(f.directory, n) || (f.directory.size() > n.size() && f.directory[n.size()] == '\\' &&
                                                SameText(f.directory.substr(0, n.size()), n));
        });
        if (inside) s.ReadOne(i, true);
    }
    return total != Total() || accounts != s.ByAccount();
}

bool TUnreadSource::Stamp(bool profileFiles) {
    const int total = Total();
    const auto accounts = s_->ByAccount();
    if (profileFiles && s_->ProfileChanged()) s_->Discover();
    s_->ReadAll(false);
    return total != Total() || accounts != s_->ByAccount();
}

int TUnreadSource::Total() const {
    int total = -1;
    for (const auto& f : s_->folders)
        if (f.count >= 0) total = AddCounts(total < 0 ? 0 : total, f.count);
    return total;
}

std::vector<TAccountCount> TUnreadSource::Accounts() const { return s_->ByAccount(); }

std::vector<TWatchPlace> TUnreadSource::WatchFolders() const {
    const State& s = *s_;
    std::vector<TWatchPlace> out;
    auto add = [&](const std::string& folder, bool subtree) {
        if (folder.empty()) return;
        for (TWatchPlace& o : out)
            if (SameText(o.folder, folder)) {
                o.subtree = o.subtree || subtree;
                return;
            }
        out.push_back({folder, subtree});
    };
    add(s.iniWatch, false);
    if (!s.prefsPath.empty()) add(s.profile.folder, false);
    // Each account's own folder, never one below it: Thunderbird renames and moves the folders below, which an
    // open watch would stop. With every Inbox counted, every account's, so that an Inbox that appears is seen.
    const bool everyInbox = Trim(s.settings.folders).empty();
    for (const Account& a : s.accounts)
        if ((everyInbox && !a.hidden && !a.deferred) || std::any_of(s.folders.begin(), s.folders.end(),
                                      [&](const TUnreadFolder& f) { return s.AccountOf(f.directory) == &a; }))
            add(a.directory, true);
    return out;
}

bool TUnreadSource::NeedsSlowLook() const { return s_->network; }
const std::string& TUnreadSource::ProfileFolder() const { return s_->profile.folder; }
TProfileWhy TUnreadSource::ProfileWhy() const { return s_->profile.why; }
const std::vector<TUnreadFolder>& TUnreadSource::Folders() const { return s_->folders; }

std::vector<std::string> TUnreadSource::ReportLines() const {
    const State& s = *s_;
    std::vector<std::string> lines;
    const std::string quoted = "\"" + s.profile.detail + "\"";
    const std::string& folder = s.profile.folder;
    switch (s.foundBy) {
        case TProfileWhy::Setting: lines.push_back("Profile folder (ProfilePath in MPerch.ini): " + folder); break;
        case TProfileWhy::Name:
            lines.push_back("Profile folder (the profile named " + quoted + " in profiles.ini): " + folder);
            break;
        case TProfileWhy::InstallDefault:
            lines.push_back("Profile folder (the installation's default in profiles.ini): " + folder);
            break;
        case TProfileWhy::DefaultFlag:
            lines.push_back("Profile folder (the profile marked Default=1 in profiles.ini): " + folder);
            break;
        case TProfileWhy::OnlyProfile:
            lines.push_back("Profile folder (the only profile in profiles.ini): " + folder);
            break;
        case TProfileWhy::NoAppData:
            lines.push_back("No profile folder: the application data folder (%APPDATA%) is not known.");
            break;
        case TProfileWhy::NoProfilesIni:
            lines.push_back("No profile folder: " + s.profile.detail +
                            " cannot be read (is Thunderbird set up for this user?).");
            break;
        case TProfileWhy::NoSuchName:
            lines.push_back("No profile folder: profiles.ini has no profile named " + quoted + ".");
            break;
        case TProfileWhy::NoDefault:
            lines.push_back("No profile folder: profiles.ini names no default profile. Set the profile name.");
            break;
        default: break;
    }
    if (s.profile.store && !s.profile.ini.empty())
        lines.push_back("Thunderbird from the Microsoft Store: its profiles.ini is in its package folder, " + s.profile.ini + ".");
    switch (s.profile.why) {
        case TProfileWhy::Vanished: lines.push_back("That folder is not there."); break;
        case TProfileWhy::NoPrefs: lines.push_back("Its prefs.js cannot be read, so the accounts are not known."); break;
        case TProfileWhy::NoAccounts: lines.push_back("Its prefs.js names no mail account with a folder."); break;
        default: break;
    }
    if (s.panorama)
        lines.push_back("Thunderbird keeps this profile's mail in its newer folder storage (mail.panorama.enabled), "
                        "which writes no summary files: M-Perch cannot read the count from it.");
    if (s.network && !folder.empty())
        lines.push_back("It is on a network drive, which may send no change notices: M-Perch looks every 30 s as well.");
    for (const auto& f : s.folders) {
        lines.push_back("\xE2\x80\xA2 " + f.account + ", " + (f.folder.empty() ? f.entry : f.folder) + ": " +
                        (f.count >= 0 ? std::to_string(f.count) + " unread" : "unknown"));
        if (!f.file.empty()) lines.push_back("    " + f.file);
        if (f.count < 0 && !f.reason.empty()) lines.push_back("    " + f.reason + ".");
    }
    if (!s.folders.empty()) {
        const int total = Total();
        lines.push_back(total >= 0 ? "Total: " + std::to_string(total) + " unread." : "No count: none of the folders can be read.");
    }
    return lines;
}

std::map<std::string, std::string> ReadProfilePrefs(const TUnreadSettings& settings) {
    const Found profile = FindProfile(settings);
    if (profile.folder.empty()) return {};
    const auto text = ReadText(Join(profile.folder, "prefs.js"), kMaxPrefs);
    return text ? ParsePrefs(*text) : std::map<std::string, std::string>{};
}
