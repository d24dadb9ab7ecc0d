// The count's source: which profile, which accounts, which folders and files, and what the Test button says.
#include <algorithm>
#include <cstdio>

#include "Fixture.h"
#include "uUnread.h"

namespace {

const std::string kRoot = "C:\\Users\\me\\AppData\\Roaming\\Thunderbird";
const std::string kProfilesIni = kRoot + "\\profiles.ini";
const std::string kProfile = kRoot + "\\Profiles\\abcd.default-release";

std::string Summary(int count) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", count);
    return "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n< <(a=c)> (9F=ns:msg:db:row:scope:dbfolderinfo:all)(A2=numNewMsgs)>\n"
           "{1:^9F [1(^A2=" + std::string(hex) + ")]}\n";
}

std::string Pref(const std::string& name, const std::string& value) {
    return "user_pref(\"" + name + "\", \"" + value + "\");\n";
}

// Two IMAP accounts and Local Folders, as a profile made by Thunderbird has them.
std::string Prefs() {
    return Pref("mail.accountmanager.accounts", "account1,account2,account3") +
           Pref("mail.account.account1.server", "server1") + Pref("mail.account.account2.server", "server2") +
           Pref("mail.account.account3.server", "server3") +
           Pref("mail.server.server1.directory-rel", "[ProfD]ImapMail/imap.example.com") +
           Pref("mail.server.server1.directory", "D:\\\\Old\\\\ImapMail\\\\imap.example.com") +
           Pref("mail.server.server1.name", "alice@example.com") +
           Pref("mail.server.server2.directory-rel", "[ProfD]ImapMail/imap.example.com-1") +
           Pref("mail.server.server2.hostname", "imap.example.com") + Pref("mail.server.server2.type", "imap") +
           Pref("mail.server.server3.directory-rel", "[ProfD]Mail/Local Folders") +
           Pref("mail.server.server3.name", "Local Folders") + Pref("mail.server.server3.type", "none");
}

class UnreadTest : public FakeTest {
protected:
    void SetUp() override {
        FakeTest::SetUp();
        fake::world().AddFolder(kRoot);
        fake::world().AddFolder(kProfile);
    }
    static void Ini(const std::string& text) { fake::world().AddFile(kProfilesIni, text); }
    static void File(const std::string& path, const std::string& bytes) {
        fake::world().AddFile(path, bytes);
        fake::world().SetWriteTime(path, ++fake::world().clock);
    }
    // The default profile with Prefs(), alice's Inbox at 3, the second account's at 2, no Local Folders Inbox.
    static void StandardProfile() {
        Ini("[Profile0]\nName=default-release\nIsRelative=1\nPath=Profiles/abcd.default-release\nDefault=1\n");
        fake::world().AddFile(kProfile + "\\prefs.js", Prefs());
        fake::world().AddFolder(kProfile + "\\ImapMail\\imap.example.com");
        fake::world().AddFolder(kProfile + "\\ImapMail\\imap.example.com-1");
        fake::world().AddFolder(kProfile + "\\Mail\\Local Folders");
        File(kProfile + "\\ImapMail\\imap.example.com\\INBOX.msf", Summary(3));
        File(kProfile + "\\ImapMail\\imap.example.com-1\\INBOX.msf", Summary(2));
        File(kProfile + "\\Mail\\Local Folders\\Trash.msf", Summary(0));
    }
    static std::vector<std::string> Places(const TUnreadSource& source) {
        std::vector<std::string> out;
        for (const TWatchPlace& p : source.WatchFolders()) out.push_back(p.folder + (p.subtree ? " (subtree)" : ""));
        return out;
    }
    static std::string Report(const TUnreadSource& source) {
        std::string text;
        for (const auto& line : source.ReportLines()) text += line + "\n";
        return text;
    }
};

TEST_F(UnreadTest, WhichProfile) {
    const std::string other = kRoot + "\\Profiles\\wxyz.work";
    const std::string install = "[Install4F96D1932A9F858E]\nDefault=Profiles/wxyz.work\nLocked=1\n";
    const std::string two = "[Profile1]\nName=work\nIsRelative=1\nPath=Profiles/wxyz.work\n\n"
                            "[Profile0]\nName=default-release\nIsRelative=1\nPath=Profiles/abcd.default-release\n";
    const struct {
        const char* name;
        std::string ini;
        std::string profileName, profilePath;
        std::string folder;
        const char* says;  // in the Test answer
    } cases[] = {
        {"ProfilePath wins", two, "work", "E:/Portable/Data/profile/", "E:\\Portable\\Data\\profile", "(ProfilePath in MPerch.ini)"},
        {"name matched, letter case aside", two, " WORK ", "", other, "(the profile named \"work\" in profiles.ini)"},
        {"no profile of that name", two, "home", "", "", "profiles.ini has no profile named \"home\""},
        {"the installation's default", install + two + "Default=1\n", "", "", other, "(the installation's default"},
        {"Default=1", two + "Default=1\n", "", "", kProfile, "(the profile marked Default=1"},
        {"the only profile", "[Profile0]\nName=x\nPath=Profiles/abcd.default-release\n", "", "", kProfile,
         "(the only profile"},
        {"several, no default", two, "", "", "", "names no default profile"},
        {"absolute path", "\xEF\xBB\xBF[Profile0]\r\nName=x\r\nIsRelative=0\r\nPath=D:\\TB\\p\r\nDefault=1\r\n", "", "",
         "D:\\TB\\p", "(the profile marked Default=1"},
        {"garbled", std::string("\0\xff[Pro\nfile0\nPath", 17), "", "", "", "names no default profile"},
        {"truncated", "[Profile0]\nName=x\nIsRelative=1\nPa", "", "", "", "names no default profile"},
        {"huge", std::string(3 << 20, ';'), "", "", "", "names no default profile"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ini(c.ini);
        TUnreadSource source;
        source.Configure({c.profilePath, c.profileName, "", ""});
        // The profile folders hold no prefs.js: the folder is found, its accounts are not.
        EXPECT_EQ(source.ProfileFolder(), c.folder);
        EXPECT_NE(Report(source).find(c.says), std::string::npos) << Report(source);
        EXPECT_EQ(source.Total(), -1);
    }
}

TEST_F(UnreadTest, SeveralInstallationsTakeTheOneUsedLast) {
    Ini("[InstallAAAA]\nDefault=Profiles/old\n\n[InstallBBBB]\nDefault=Profiles/new\n\n[InstallCCCC]\nDefault=Profiles/mid\n");
    for (const char* p : {"old", "new", "mid"}) fake::world().AddFolder(kRoot + "\\Profiles\\" + p);
    File(kRoot + "\\Profiles\\old\\prefs.js", "");
    File(kRoot + "\\Profiles\\new\\prefs.js", "");
    File(kRoot + "\\Profiles\\mid\\prefs.js", "");
    fake::world().SetWriteTime(kRoot + "\\Profiles\\new\\prefs.js", 1000);
    TUnreadSource source;
    source.Configure({});
    EXPECT_EQ(source.ProfileFolder(), kRoot + "\\Profiles\\new");
    EXPECT_EQ(source.ProfileWhy(), TProfileWhy::NoAccounts);
}

TEST_F(UnreadTest, ProfileProblemsGiveUnknownAndAReason) {
    const struct {
        const char* name;
        void (*setup)();
        TProfileWhy why;
        const char* says;
    } cases[] = {
        {"no profiles.ini", [] {}, TProfileWhy::NoProfilesIni, "profiles.ini cannot be read"},
        {"no application data folder", [] { fake::world().appData.clear(); }, TProfileWhy::NoAppData, "%APPDATA%"},
        {"profile folder vanished",
         [] { fake::world().folders.erase(fake::world().folders.find("c:\\users\\me\\appdata\\roaming\\thunderbird\\profiles\\abcd.default-release")); },
         TProfileWhy::Vanished, "is not there"},
        {"prefs.js locked", [] { fake::world().locked.push_back("c:\\users\\me\\appdata\\roaming\\thunderbird\\profiles\\abcd.default-release\\prefs.js"); },
         TProfileWhy::NoPrefs, "prefs.js cannot be read"},
        {"no accounts", [] { fake::world().AddFile(kProfile + "\\prefs.js", Pref("mail.accountmanager.accounts", "")); },
         TProfileWhy::NoAccounts, "no mail account"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake::Reset();
        SetUp();
        if (std::string(c.name) != "no profiles.ini") StandardProfile();
        c.setup();
        TUnreadSource source;
        source.Configure({});
        EXPECT_EQ(source.ProfileWhy(), c.why);
        EXPECT_EQ(source.Total(), -1);
        EXPECT_TRUE(source.Accounts().empty());
        EXPECT_NE(Report(source).find(c.says), std::string::npos) << Report(source);
    }
}

TEST_F(UnreadTest, InboxOfEveryAccountByDefault) {
    StandardProfile();
    TUnreadSource source;
    source.Configure({});
    EXPECT_EQ(source.Total(), 5);
    auto accounts = source.Accounts();
    // Local Folders has no Inbox here: nothing to count, and nothing wrong, so it is left out.
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0].name, "alice@example.com");  // the server's name
    EXPECT_EQ(accounts[0].count, 3);
    EXPECT_EQ(accounts[1].name, "imap.example.com");  // no name: the host
    EXPECT_EQ(accounts[1].count, 2);
    // directory-rel wins over the stale absolute directory.
    EXPECT_EQ(source.Folders()[0].file, kProfile + "\\ImapMail\\imap.example.com\\INBOX.msf");
    EXPECT_EQ(source.Folders()[0].entry, "imap.example.com/INBOX");
    // Thunderbird's folder (profiles.ini), the profile's (prefs.js) and every account's, Local Folders too:
    // an Inbox may appear there.
    const std::vector<std::string> watched = {
        fake::world().appData + "\\Thunderbird", kProfile, kProfile + "\\ImapMail\\imap.example.com (subtree)",
        kProfile + "\\ImapMail\\imap.example.com-1 (subtree)", kProfile + "\\Mail\\Local Folders (subtree)"};
    EXPECT_EQ(Places(source), watched);
    EXPECT_FALSE(source.NeedsSlowLook());
    std::string report = Report(source);
    for (const char* part : {"the profile marked Default=1", "alice@example.com, INBOX: 3 unread",
                             "imap.example.com-1\\INBOX.msf", "Total: 5 unread."})
        EXPECT_NE(report.find(part), std::string::npos) << part << "\n" << report;

    // An IMAP account without its Inbox file is shown, unknown, with the reason; one in Local Folders counts.
    fake::world().files.erase("c:\\users\\me\\appdata\\roaming\\thunderbird\\profiles\\abcd.default-release\\imapmail\\imap.example.com-1\\inbox.msf");
    File(kProfile + "\\Mail\\Local Folders\\Inbox.msf", Summary(6));
    source.Configure({});
    EXPECT_EQ(source.Total(), 9);
    accounts = source.Accounts();
    ASSERT_EQ(accounts.size(), 3u);
    EXPECT_EQ(accounts[1].count, -1);
    EXPECT_EQ(accounts[2].name, "Local Folders");
    EXPECT_EQ(accounts[2].count, 6);
    report = Report(source);
    for (const std::string& part : {"imap.example.com, Inbox: unknown\n    no summary file Inbox.msf in " + kProfile,
                             std::string("Local Folders, Inbox: 6 unread")})
        EXPECT_NE(report.find(part), std::string::npos) << part << "\n" << report;
}

TEST_F(UnreadTest, PrefsCases) {
    const struct {
        const char* name;
        std::string prefs;
        std::vector<std::string> accounts;  // names, in order
    } cases[] = {
        {"escapes in names and paths",
         Pref("mail.accountmanager.accounts", "a1") + Pref("mail.account.a1.server", "s1") +
             Pref("mail.server.s1.directory", "C:\\\\Mail\\\\x") + Pref("mail.server.s1.name", "Say \\\"hi\\\" \\u00e9"),
         {"Say \"hi\" \xC3\xA9"}},
        {"account without a server, one without a folder",
         Pref("mail.accountmanager.accounts", "a1, a2 ,a3") + Pref("mail.account.a1.server", "s1") +
             Pref("mail.account.a3.server", "s3") + Pref("mail.server.s1.directory-rel", "[ProfD]Mail/pop.x") +
             Pref("mail.server.s1.hostname", "pop.x"),
         {"pop.x"}},
        {"later line wins, spacing, other value kinds",
         "user_pref( \"mail.accountmanager.accounts\" ,\"a1\" ) ;\nuser_pref(\"mail.account.a1.server\", \"s1\");\n"
         "user_pref(\"mail.server.s1.port\", 993);\nuser_pref(\"mail.server.s1.directory\", \"C:\\\\a\");\n"
         "user_pref(\"mail.server.s1.name\", \"first\");\nuser_pref(\"mail.server.s1.name\", \"second\");\n",
         {"second"}},
        {"truncated mid-string", Prefs().substr(0, Prefs().find("ImapMail/imap.example.com\"")), {}},
        {"garbled", std::string("user_pref(\"\0\xff", 13) + "user_pref(\"x\\", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake::Reset();
        SetUp();
        StandardProfile();
        fake::world().AddFile(kProfile + "\\prefs.js", c.prefs);
        TUnreadSource source;
        source.Configure({});
        std::vector<std::string> names;
        for (const auto& a : source.Accounts()) names.push_back(a.name);
        EXPECT_EQ(names, c.accounts);
    }
}

// A stale INBOX.msf beside the live INBOX-1.msf: the one written last is read, and the count follows it.
TEST_F(UnreadTest, LiveFileBesideAStaleOne) {
    StandardProfile();
    const std::string dir = kProfile + "\\ImapMail\\imap.example.com\\";
    File(dir + "INBOX-1.msf", Summary(7));
    File(dir + "INBOX-12x.msf", Summary(40));  // another folder, not a copy
    TUnreadSource source;
    source.Configure({"", "", "", "imap.example.com/INBOX"});
    EXPECT_EQ(source.Folders()[0].file, dir + "INBOX-1.msf");
    EXPECT_EQ(source.Total(), 7);
    fake::world().AppendFile(dir + "INBOX.msf", "@$${1{@[1:^9F(^A2=1)]@$$}1}@");
    EXPECT_TRUE(source.Refresh());
    EXPECT_EQ(source.Folders()[0].file, dir + "INBOX.msf");
    EXPECT_EQ(source.Total(), 1);
}

TEST_F(UnreadTest, PickedFolders) {
    StandardProfile();
    const std::string dir = kProfile + "\\ImapMail\\imap.example.com";
    fake::world().AddFolder(dir + "\\INBOX.sbd");
    File(dir + "\\INBOX.sbd\\Lists.msf", Summary(4));
    File(kProfile + "\\Mail\\Local Folders\\Inbox.msf", Summary(1));
    TUnreadSource source;
    source.Configure({"", "", "", " IMAP.example.com/INBOX/Lists | local folders/Inbox|nowhere/INBOX|imap.example.com|"
                                  "imap.example.com/Gone|imap.example.com/inbox/lists"});
    ASSERT_EQ(source.Folders().size(), 5u);  // the repeated entry once
    EXPECT_EQ(source.Total(), 5);
    EXPECT_EQ(source.Folders()[0].file, dir + "\\INBOX.sbd\\Lists.msf");
    // Issue 12: the accounts' folders, not INBOX.sbd below one (an open watch would keep Thunderbird from
    // renaming or moving INBOX); the subtree watch and the stamps cover what lies below.
    const std::vector<std::string> watched = {fake::world().appData + "\\Thunderbird", kProfile, dir + " (subtree)",
                                              kProfile + "\\Mail\\Local Folders (subtree)"};
    EXPECT_EQ(Places(source), watched);
    const std::string report = Report(source);
    for (const char* part : {"alice@example.com, INBOX/Lists: 4 unread", "Local Folders, Inbox: 1 unread",
                             "nowhere, INBOX: unknown", "no account keeps its mail in a folder named \"nowhere\"",
                             "the entry names no folder", "no summary file Gone.msf"})
        EXPECT_NE(report.find(part), std::string::npos) << part << "\n" << report;
}

// An IMAP and a POP account on one host: ImapMail\\host and Mail\\host end alike; the entry means the one
// that holds the folder.
TEST_F(UnreadTest, AccountsWhoseFoldersEndAlike) {
    StandardProfile();
    fake::world().AddFile(kProfile + "\\prefs.js",
                          Prefs() + Pref("mail.accountmanager.accounts", "account1,account4") +
                              Pref("mail.account.account4.server", "server4") +
                              Pref("mail.server.server4.directory-rel", "[ProfD]Mail/imap.example.com") +
                              Pref("mail.server.server4.name", "POP") + Pref("mail.server.server4.type", "pop3"));
    File(kProfile + "\\Mail\\imap.example.com\\Archive.msf", Summary(8));
    TUnreadSource source;
    source.Configure({"", "", "", "imap.example.com/Archive|imap.example.com/INBOX"});
    ASSERT_EQ(source.Accounts().size(), 2u);
    EXPECT_EQ(source.Accounts()[0].name, "POP");
    EXPECT_EQ(source.Accounts()[0].count, 8);
    EXPECT_EQ(source.Accounts()[1].name, "alice@example.com");
    EXPECT_EQ(source.Total(), 11);
}

TEST_F(UnreadTest, RefreshFollowsChanges) {
    StandardProfile();
    const std::string inbox = kProfile + "\\ImapMail\\imap.example.com\\INBOX.msf";
    TUnreadSource source;
    source.Configure({});
    EXPECT_EQ(source.Total(), 5);
    EXPECT_FALSE(source.Refresh());
    fake::world().AppendFile(inbox, "@$${1{@[1:^9F(^A2=0)]");
    EXPECT_FALSE(source.Refresh());  // the group is still open
    fake::world().AppendFile(inbox, "@$$}1}@");
    EXPECT_TRUE(source.Refresh());
    EXPECT_EQ(source.Total(), 2);
    EXPECT_EQ(source.Accounts()[0].count, 0);

    // An account added in prefs.js is found on the next look; a removed file makes its folder unknown.
    fake::world().files.erase("c:\\users\\me\\appdata\\roaming\\thunderbird\\profiles\\abcd.default-release\\imapmail\\imap.example.com-1\\inbox.msf");
    EXPECT_TRUE(source.Refresh());
    EXPECT_EQ(source.Total(), 0);
    fake::world().ReplaceFile(kProfile + "\\prefs.js",
                              Pref("mail.accountmanager.accounts", "account2") + Pref("mail.account.account2.server", "s") +
                                  Pref("mail.server.s.directory-rel", "[ProfD]Mail/Local Folders") +
                                  Pref("mail.server.s.name", "Local"));
    File(kProfile + "\\Mail\\Local Folders\\Inbox.msf", Summary(9));
    EXPECT_TRUE(source.Refresh());
    EXPECT_EQ(source.Total(), 9);
    ASSERT_EQ(source.Accounts().size(), 1u);
    EXPECT_EQ(source.Accounts()[0].name, "Local");
}

TEST_F(UnreadTest, NetworkProfileNeedsASlowLook) {
    for (const std::string path : {"\\\\server\\share\\tb", "N:\\tb"}) {
        SCOPED_TRACE(path);
        fake::Reset();
        SetUp();
        fake::world().remoteDrives = "N";
        fake::world().AddFolder(path);
        fake::world().AddFile(path + "\\prefs.js", Prefs());
        TUnreadSource source;
        source.Configure({path, "", "", ""});
        EXPECT_TRUE(source.NeedsSlowLook());
        EXPECT_NE(Report(source).find("looks every 30 s"), std::string::npos);
    }
}

TEST_F(UnreadTest, FolderListForTheDialog) {
    StandardProfile();
    const std::string dir = kProfile + "\\ImapMail\\imap.example.com";
    File(dir + "\\INBOX-1.msf", Summary(1));  // the live copy: listed once, as INBOX
    File(dir + "\\Sent.msf", Summary(0));
    fake::world().AddFolder(dir + "\\INBOX.sbd");
    File(dir + "\\INBOX.sbd\\Lists.msf", Summary(0));
    fake::world().AddFolder(dir + "\\INBOX.sbd\\Lists.sbd");
    File(dir + "\\INBOX.sbd\\Lists.sbd\\Deep.msf", Summary(0));
    File(dir + "\\notes.txt", "");
    std::vector<std::string> entries;
    for (const auto& c : ListFolders({})) entries.push_back(c.account + ": " + c.folder + " = " + c.entry);
    std::sort(entries.begin(), entries.end());
    const std::vector<std::string> expected = {
        "Local Folders: Trash = Local Folders/Trash",
        "alice@example.com: INBOX = imap.example.com/INBOX",
        "alice@example.com: INBOX/Lists = imap.example.com/INBOX/Lists",
        "alice@example.com: INBOX/Lists/Deep = imap.example.com/INBOX/Lists/Deep",
        "alice@example.com: Sent = imap.example.com/Sent",
        "imap.example.com: INBOX = imap.example.com-1/INBOX",
    };
    EXPECT_EQ(entries, expected);
    // Each offered entry, stored, counts that folder.
    TUnreadSource source;
    source.Configure({"", "", "", "imap.example.com/INBOX/Lists/Deep"});
    EXPECT_EQ(source.Total(), 0);
    EXPECT_EQ(source.Folders()[0].file, dir + "\\INBOX.sbd\\Lists.sbd\\Deep.msf");
}

}  // namespace
