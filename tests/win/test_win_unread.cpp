// The shared reads on real files: a file another program holds open for writing is read, the writer may
// still append, rename and delete it, and the stamp tells an append from a file put in its place.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Plat.h"
#include "PlatWinText.h"
#include "StandIn.h"
#include "uMork.h"
#include "uUnread.h"

namespace {

// Closes the handle at the end of the scope, also when a failed ASSERT returns early. CreateFile
// reports failure as INVALID_HANDLE_VALUE, which is skipped. A copy would close the same handle
// twice, so build it in place.
struct Closer {
    HANDLE h;
    ~Closer() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};

// Writes at the handle's own position, so calls on one handle follow each other in the file. A
// short write counts as a failure.
bool Append(HANDLE h, const std::string& bytes) {
    DWORD n = 0;
    return WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) && n == bytes.size();
}

// A small Mork summary: the dictionary gives the names behind 9F and A2, and row 1 then refers to
// them as ^9F and ^A2, so its numNewMsgs is 3.
const std::string kSummary =
    "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n< <(a=c)> (9F=ns:msg:db:row:scope:dbfolderinfo:all)(A2=numNewMsgs)>\n"
    "{1:^9F [1(^A2=3)]}\n";

TEST(WinUnread, ReadsWhatAWriterHoldsOpenAndNeverHindersIt) {
    const std::string folder = wintest::HereFolder() + "wintest-unread\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string path = folder + "INBOX.msf", moved = folder + "INBOX-1.msf";
    DeleteFileA(path.c_str());
    DeleteFileA(moved.c_str());
    {
        // The writer shares reading only, as a program that keeps its file to itself would.
        Closer writer{CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr)};
        ASSERT_NE(writer.h, INVALID_HANDLE_VALUE);
        ASSERT_TRUE(Append(writer.h, kSummary));
        std::string bytes;
        // The writer already has the file open for writing, so this works only if the read's own
        // open shares writing. Offset 3 skips the two slashes and the space.
        ASSERT_TRUE(plat::ReadFileAt(path, 3, 5, bytes));
        EXPECT_EQ(bytes, "<!-- ");
        ASSERT_TRUE(plat::ReadFileAt(path, kSummary.size() - 2, 100, bytes));  // fewer at the end
        EXPECT_EQ(bytes, "}\n");
        // A start beyond the end is a success with no bytes, and the text of the read before must
        // be gone from the buffer. A missing file gives false instead, as checked further down.
        ASSERT_TRUE(plat::ReadFileAt(path, kSummary.size() + 10, 100, bytes));
        EXPECT_EQ(bytes, "");

        TMorkCount reader;
        reader.Read(path);
        EXPECT_EQ(reader.Count(), 3);
        const plat::FileStamp before = plat::StampFile(path);
        EXPECT_TRUE(before.exists);
        EXPECT_FALSE(before.directory);
        EXPECT_EQ(before.size, kSummary.size());
        // A complete Mork transaction, from its opening mark to its closing one, that sets A2 of
        // the same row again. The later value replaces the earlier, so the same reader goes from 3
        // to 5 rather than adding up to 8.
        ASSERT_TRUE(Append(writer.h, "@$${1{@[1:^9F(^A2=5)]@$$}1}@\n"));
        EXPECT_TRUE(reader.Read(path));
        EXPECT_EQ(reader.Count(), 5);
        const plat::FileStamp after = plat::StampFile(path);
        EXPECT_EQ(after.fileId, before.fileId);
        EXPECT_GT(after.size, before.size);
    }
    // Between reads the file is renamed and another one takes its name: the identity tells.
    const plat::FileStamp first = plat::StampFile(path);
    ASSERT_TRUE(MoveFileA(path.c_str(), moved.c_str()));
    wintest::WriteFile(path, kSummary);
    // The identity stays with the renamed file and not with the path. As the old file still exists
    // under its other name, its identity cannot have passed to the new one.
    EXPECT_NE(plat::StampFile(path).fileId, first.fileId);
    EXPECT_EQ(plat::StampFile(moved).fileId, first.fileId);
    EXPECT_TRUE(plat::StampFile(folder).directory);
    EXPECT_FALSE(plat::StampFile(folder + "none.msf").exists);
    std::string bytes;
    EXPECT_FALSE(plat::ReadFileAt(folder + "none.msf", 0, 10, bytes));
    // The deletes are checked as well: a handle left open by the reads or stamps without delete
    // sharing would make them fail.
    EXPECT_TRUE(DeleteFileA(path.c_str()));
    EXPECT_TRUE(DeleteFileA(moved.c_str()));
}

TEST(WinUnread, ApplicationDataAndNetworkPaths) {
    EXPECT_FALSE(plat::RoamingAppData().empty());
    const std::string local = plat::LocalAppData();
    EXPECT_FALSE(local.empty());
    EXPECT_NE(local, plat::RoamingAppData());
    EXPECT_TRUE(plat::StampFile(local).directory);
    EXPECT_TRUE(plat::IsNetworkPath("\\\\server\\share\\profile"));
    EXPECT_FALSE(plat::IsNetworkPath("C:\\Users\\me"));
    EXPECT_FALSE(plat::IsNetworkPath("relative\\path"));
}

// The Store's Thunderbird on a real file system: its profiles.ini in a package folder under the local
// application data, found by a search for the package's name, and folders whose files are named in modified
// UTF-7 and cut and hashed, found by the names users see.
TEST(WinUnread, TheStoresProfileAndFolderNamesOnARealDisk) {
    // Stops before anything is created if a desktop profile exists, because the searches below are
    // given no profile path and must arrive at the package's.
    ASSERT_FALSE(plat::StampFile(plat::RoamingAppData() + "\\Thunderbird\\profiles.ini").exists)
        << "this prefix has a desktop Thunderbird's profiles.ini";
    const std::string packages = plat::LocalAppData() + "\\Packages";
    const std::string package = packages + "\\MozillaThunderbird.MZLA_wintest";
    const std::string base = package + "\\LocalCache\\Roaming\\Thunderbird";
    const std::string profile = base + "\\Profiles\\p.default";
    const std::string account = profile + "\\ImapMail\\127.0.0.1";
    // Parents stand before their children, since CreateDirectoryA makes one level at a time. The
    // clean-up walks the same list backwards.
    std::vector<std::string> folders = {packages, package, package + "\\LocalCache", package + "\\LocalCache\\Roaming",
                                        base, base + "\\Profiles", profile, profile + "\\ImapMail", account};
    for (const auto& f : folders) CreateDirectoryA(f.c_str(), nullptr);
    // Overwrites what a broken-off run may have left. The file is opened with no sharing, so
    // Closer must close it before the source reads it. A failed ASSERT in here leaves only the
    // lambda; the test goes on and still reaches its clean-up.
    auto put = [](const std::string& path, const std::string& bytes) {
        const std::wstring wide = plat::Wide(path);
        Closer file{CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)};
        ASSERT_NE(file.h, INVALID_HANDLE_VALUE) << path;
        ASSERT_TRUE(Append(file.h, bytes));
    };
    // The mailbox name goes into the cell as it is, so it must hold no closing bracket, backslash
    // or dollar sign, which Mork would need escaped.
    auto summary = [](int count, const std::string& mailbox) {
        return "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n< <(a=c)> (9F=ns:msg:db:row:scope:dbfolderinfo:all)(A2=numNewMsgs)"
               "(A7=mailboxName)>\n{1:^9F [1(^A2=" + std::to_string(count) + ")(^A7=" + mailbox + ")]}\n";
    };
    const std::string longName = "Projects of the year with a name that is much longer than fifty-five characters";
    // The first summary's name is the modified UTF-7 form of the Cyrillic folder given to
    // Configure below, and in the second "&-" stands for a plain "&". The third keeps the first 47
    // characters of longName and adds an eight-digit hash, 55 in all.
    std::vector<std::string> files = {base + "\\profiles.ini", profile + "\\prefs.js", account + "\\&BCEERwQ1BEIEMA-.msf",
                                      account + "\\Tom &- Jerry.msf",
                                      account + "\\Projects of the year with a name that is much l032a7963.msf"};
    put(files[0], "[Profile0]\r\nName=default\r\nIsRelative=1\r\nPath=Profiles/p.default\r\nDefault=1\r\n");
    // The chain to follow: the account list names account1, that names server1, and its
    // directory-rel puts the mail folder under the profile, which [ProfD] stands for.
    put(files[1], "user_pref(\"mail.accountmanager.accounts\", \"account1\");\nuser_pref(\"mail.account.account1.server\", "
                  "\"server1\");\nuser_pref(\"mail.server.server1.directory-rel\", \"[ProfD]ImapMail/127.0.0.1\");\n"
                  "user_pref(\"mail.server.server1.type\", \"imap\");\n");
    put(files[2], summary(2, "&BCEERwQ1BEIEMA-"));
    put(files[3], summary(1, "Tom &- Jerry"));
    put(files[4], summary(3, longName));
    TUnreadSource source;
    // Folders are separated by "|", each as the account's directory, a slash and the name users
    // see in UTF-8. The counts written above add up to 2 + 1 + 3 = 6.
    source.Configure({"", "", "", "127.0.0.1/\xD0\xA1\xD1\x87\xD0\xB5\xD1\x82\xD0\xB0|127.0.0.1/Tom & Jerry|127.0.0.1/" + longName});
    EXPECT_EQ(source.ProfileFolder(), profile);
    EXPECT_EQ(source.Total(), 6);
    std::string report;
    for (const auto& line : source.ReportLines()) report += line + "\n";
    EXPECT_NE(report.find("Microsoft Store"), std::string::npos) << report;
    std::vector<std::string> listed;
    for (const auto& choice : ListFolders({})) listed.push_back(choice.folder);
    // Three entries, with each of the three names found among them, leave no room for extras or
    // duplicates; their order is left open. The long name cannot be had from its cut file name,
    // only from the summary's mailboxName.
    EXPECT_EQ(listed.size(), 3u);
    for (const std::string& name : {std::string("\xD0\xA1\xD1\x87\xD0\xB5\xD1\x82\xD0\xB0"), std::string("Tom & Jerry"), longName})
        EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name;
    for (const auto& f : files) DeleteFileW(plat::Wide(f).c_str());
    // Deepest first, after the files, because RemoveDirectoryA removes empty folders only. For the
    // same reason a Packages folder with other content stays.
    for (auto f = folders.rbegin(); f != folders.rend(); ++f) RemoveDirectoryA(f->c_str());
}

}  // namespace
