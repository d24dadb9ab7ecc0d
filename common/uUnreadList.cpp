// The dialog's list of a profile's folders, by the names users see.
#include <algorithm>

#include "Plat.h"
#include "PlatText.h"
#include "uMork.h"
#include "uUnreadRules.h"

namespace unread {

namespace {

// Bounds the whole result, since all accounts append to one list, and is also handed to FindFiles
// for each directory looked into.
constexpr std::size_t kMaxListed = 2000;  // folders offered to the dialog
// The account's own folder is depth 0, so directories at depths 0 to 16 are read and a deeper one
// returns at once.
constexpr int kMaxDepth = 16;             // subfolder levels looked into

// The size test must come first: it keeps both iterators within the string. Capital A to F do not
// count as hash digits.
bool IsHex8(const std::string& text, std::size_t from) {
    return text.size() >= from + 8 &&
           std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from), text.begin() + static_cast<std::ptrdiff_t>(from) + 8,
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

// Decodes strictly, then encodes the result again and compares, so a name that merely looks
// encoded is refused and the caller can keep it as it stands.
std::optional<std::string> FromModifiedUtf7(const std::string& name) {
    std::u16string text;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c > 0x7E) return std::nullopt;
        if (c != '&') {
            text += static_cast<char16_t>(c);
            continue;
        }
        const std::size_t end = name.find('-', i + 1);
        if (end == std::string::npos) return std::nullopt;
        // "&-" stands for a plain "&". Setting i to the "-" lets the loop's own increment step
        // past it.
        if (end == i + 1) {
            text += u'&';
            i = end;
            continue;
        }
        std::uint32_t bits = 0;
        int count = 0;
        // Each character adds 6 bits, and a UTF-16 unit is taken out as soon as 16 are there.
        // "&BCE-" gives 1, 2, 4: 18 bits holding 4228; shifted right by the 2 left over that is
        // 0x0421, the Cyrillic "С". At most 14 bits wait for the next character, so 20 are needed
        // at once, and older ones may fall off the top of the 32.
        for (std::size_t k = i + 1; k < end; ++k) {
            // The length 64 leaves out the array's closing null, which would otherwise pass as a
            // digit.
            const char* at = std::char_traits<char>::find(kModifiedBase64, 64, name[k]);
            if (!at) return std::nullopt;
            bits = bits << 6 | static_cast<std::uint32_t>(at - kModifiedBase64);
            count += 6;
            if (count >= 16) {
                count -= 16;
                text += static_cast<char16_t>((bits >> count) & 0xFFFF);
            }
        }
        i = end;
    }
    const std::string utf8 = plat::Utf16ToUtf8(text);
    // Catches what the loop lets through, such as "&AEE-", which decodes to "A" although a plain
    // "A" needs no encoding.
    if (ModifiedUtf7(utf8) != name) return std::nullopt;  // not the form a server gives (nor Thunderbird writes)
    return utf8;
}

// The name the user knows a folder by, from its file's name; a cut-and-hashed name is told by the file itself
// (its folder-info row's folderName, else the server's mailboxName), when that name gives the file's name back.
std::string ShownName(const std::string& stem, bool imap, const std::string& file) {
    std::string shown = stem;
    if (imap)
        if (const auto decoded = FromModifiedUtf7(stem)) shown = *decoded;
    // Only a stem ending like a hash is worth opening its file for. An ordinary name such as
    // "report-20240101" passes this test too, which is why a name found inside must lead back to
    // the stem before it is used.
    if (!file.empty() && stem.size() >= 8 && IsHex8(stem, stem.size() - 8)) {
        TMorkCount reader;
        reader.Read(file);
        for (const std::string& said : {reader.FolderName(), reader.Mailbox()}) {
            std::string leaf = said.substr(said.find_last_of('/') == std::string::npos ? 0 : said.find_last_of('/') + 1);
            if (imap && &said == &reader.Mailbox())
                if (const auto decoded = FromModifiedUtf7(leaf)) leaf = *decoded;
            if (!leaf.empty() && SameName(DiskName(leaf, imap), stem)) return leaf;
        }
    }
    return shown;
}

}  // namespace unread

using namespace unread;

// The dialog's list -------------------------------------------------------------------------------------

namespace {

// Lists one directory's folders first, then goes down into its subfolders, with prefix carrying
// the shown path so far. The account's own folder starts with an empty prefix.
void ListIn(const Account& account, const std::string& dir, const std::string& prefix, int depth, MailboxNames& said,
            std::vector<TFolderChoice>& out) {
    if (depth > kMaxDepth || out.size() >= kMaxListed) return;
    const bool imap = account.type == "imap";
    const auto files = plat::FindFiles(JoinPath(dir, "*"), kMaxListed);
    std::vector<std::string> stems;
    for (const auto& f : files)
        if (!f.directory && IsSummaryFile(f.name)) stems.push_back(f.name.substr(0, f.name.size() - 4));
    for (const auto& n : stems) {
        // A copy ("INBOX-1" that says it is INBOX, beside INBOX) is listed once, under the folder's name.
        const auto dash = n.find_last_of('-');
        // The cheap tests run first: "INBOX-1" is put to IsCopyOf only when an "INBOX" stands in
        // the same directory. A folder truly named "INBOX-2019" fails IsCopyOf and is listed.
        if (dash != std::string::npos &&
            std::any_of(stems.begin(), stems.end(), [&](const std::string& o) { return SameName(o, n.substr(0, dash)); }) &&
            IsCopyOf(n + ".msf", n.substr(0, dash), dir, &said))
            continue;
        // The check on entry is not enough, as this loop itself makes the list grow.
        if (out.size() >= kMaxListed) return;
        const std::string shown = ShownName(n, imap, JoinPath(dir, n + ".msf"));
        const std::string path = prefix.empty() ? shown : prefix + "/" + shown;
        out.push_back({account.name, path, account.leaf + "/" + path});
    }
    // Subfolders of "INBOX" lie in the directory "INBOX.sbd". The length test keeps a bare ".sbd"
    // from yielding an empty name.
    for (const auto& f : files)
        if (f.directory && f.name.size() > 4 && SameName(f.name.substr(f.name.size() - 4), ".sbd")) {
            const std::string n = f.name.substr(0, f.name.size() - 4);
            // A directory without a summary file beside it is still searched: it gets no entry of
            // its own, but its name appears in its subfolders' paths. The empty path then tells
            // ShownName that there is no file to ask.
            const auto file = std::find_if(stems.begin(), stems.end(), [&](const std::string& o) { return SameName(o, n); });
            const std::string shown = ShownName(n, imap, file == stems.end() ? std::string() : JoinPath(dir, n + ".msf"));
            ListIn(account, JoinPath(dir, f.name), prefix.empty() ? shown : prefix + "/" + shown, depth + 1, said, out);
        }
}

}  // namespace

std::vector<TFolderChoice> ListFolders(const TUnreadSettings& settings) {
    std::vector<TFolderChoice> out;
    const Found profile = FindProfile(settings);
    if (profile.folder.empty()) return out;
    const auto text = ReadPrefsOf(profile.folder);
    if (!text) return out;
    // One object serves all accounts, so names already learned are kept for the whole listing.
    MailboxNames said(profile.folder);
    // Deferred accounts are passed over, while hidden ones stay in, as a user may pick their
    // folders.
    for (const auto& account : ReadAccounts(ParsePrefs(*text), profile.folder))
        if (!account.deferred) ListIn(account, account.directory, "", 0, said, out);
    return out;
}
