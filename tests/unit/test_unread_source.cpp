// The count's source: which profile, which accounts, which folders and files, and what the Test button says.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "Fixture.h"
#include "uUnread.h"

namespace {

// Has to be the fake world's application data folder plus "\Thunderbird": the source looks for
// profiles.ini there, and the watch lists expected below build the same folder from
// fake::world().appData.
const std::string kRoot = "C:\\Users\\me\\AppData\\Roaming\\Thunderbird";
const std::string kProfilesIni = kRoot + "\\profiles.ini";
// The same folder as "Path=Profiles/abcd.default-release" in the ini texts, with the slash turned
// round and the path taken from where profiles.ini lies.
const std::string kProfile = kRoot + "\\Profiles\\abcd.default-release";

// A summary file with its count and, when given, the mailbox it says it belongs to (as Thunderbird's all do).
std::string Summary(int count, const std::string& mailbox = "") {
    // Mork holds numbers in hex, so a count of 40 is written as 28. The largest count used here,
    // 7fffffff, has eight digits and fits the buffer easily.
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(count));
    // The dictionary names the atoms first and the row then uses them: 9F is the folder-info
    // scope, A2 the count's column, A7 the mailbox's. Without a mailbox the A7 cell is left out
    // altogether, so the file makes no claim about whose it is, which the tests on copies depend
    // on.
    return "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n< <(a=c)> (9F=ns:msg:db:row:scope:dbfolderinfo:all)(A2=numNewMsgs)"
           "(A7=mailboxName)>\n{1:^9F [1(^A2=" + std::string(hex) + ")" + (mailbox.empty() ? "" : "(^A7=" + mailbox + ")") +
           "]}\n";
}

// A file the real Thunderbird wrote (tests/fixtures/thunderbird).
std::string RealFile(const std::string& name) {
    // Binary mode keeps the bytes as they are, since a text-mode read on Windows would turn CR LF
    // into LF.
    std::ifstream in(std::string(MPERCH_FIXTURE_DIR) + "/thunderbird/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The value goes in as given, without escaping, so a caller passes it as prefs.js would hold it: a
// path needs two backslashes in the file and therefore four in the source. The value is quoted as
// well, so boolean and number prefs have to be spelt out by hand.
std::string Pref(const std::string& name, const std::string& value) {
    return "user_pref(\"" + name + "\", \"" + value + "\");\n";
}

// Two IMAP accounts and Local Folders, as a profile made by Thunderbird has them.
std::string Prefs() {
    // Each server covers a different case. The first has both a relative folder and an outdated
    // absolute one, the second has no name and must be shown by its host, and the third is of type
    // none, which is how Local Folders is told from a mail account. "[ProfD]" stands for the
    // profile folder. Tests append further lines to this text, and a later line for the same pref
    // replaces the earlier one.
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

// Holds the steps the tests share: build a profile in the fake world, let a TUnreadSource read it
// through Configure, then look at its total, accounts, folders, watch places or report. The
// helpers are static because what they change is the fake world, not the fixture.
class UnreadTest : public FakeTest {
protected:
    // Loops over cases call this again after fake::Reset(), since each case needs the two folders
    // back in a fresh world.
    void SetUp() override {
        FakeTest::SetUp();
        fake::world().AddFolder(kRoot);
        fake::world().AddFolder(kProfile);
    }
    static void Ini(const std::string& text) { fake::world().AddFile(kProfilesIni, text); }
    // Every call moves the fake clock on by one and stamps the file with it, so files written
    // later through this helper are newer. The choice between a folder's file and its copies goes
    // by that time, which makes the order of these calls part of a test.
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
        // Gives Local Folders a summary file that is not an Inbox. The account therefore exists
        // and its folder can be listed, while the default count finds nothing in it: 3 + 2 = 5 is
        // the total tests start from.
        File(kProfile + "\\Mail\\Local Folders\\Trash.msf", Summary(0));
    }
    // Folds the subtree flag into the text, so that one comparison of lists checks the folders,
    // their order and how deep each is watched.
    static std::vector<std::string> Places(const TUnreadSource& source) {
        std::vector<std::string> out;
        for (const TWatchPlace& p : source.WatchFolders()) out.push_back(p.folder + (p.subtree ? " (subtree)" : ""));
        return out;
    }
    // Lines are joined with a line break, so a search can span two of them, as the check for a
    // missing Inbox and its reason on the next line does.
    static std::string Report(const TUnreadSource& source) {
        std::string text;
        for (const auto& line : source.ReportLines()) text += line + "\n";
        return text;
    }
};

// Checks the order in which a profile is chosen: a path in the settings beats a name given beside
// it, an installation's default beats a profile marked Default=1, and a single profile needs no
// mark. When nothing decides, the folder stays empty and the report has to give the reason.
TEST_F(UnreadTest, WhichProfile) {
    const std::string other = kRoot + "\\Profiles\\wxyz.work";
    const std::string install = "[Install4F96D1932A9F858E]\nDefault=Profiles/wxyz.work\nLocked=1\n";
    // The text ends inside [Profile0], so "Default=1" appended to it marks the abcd profile. In
    // the installation case that mark points to abcd while the install section points to wxyz,
    // which shows which of the two wins.
    const std::string two = "[Profile1]\nName=work\nIsRelative=1\nPath=Profiles/wxyz.work\n\n"
                            "[Profile0]\nName=default-release\nIsRelative=1\nPath=Profiles/abcd.default-release\n";
    // Some inputs turn on a detail. The garbled text begins with a NUL, so it needs its length of
    // 17, or the string would be empty. The truncated one stops inside the word Path, leaving a
    // profile without a folder. The huge one is 3 MiB of semicolons. The only profile has no
    // IsRelative line and is still taken as relative, and the absolute path is accepted behind a
    // UTF-8 byte order mark.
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
        // The settings go in by position: the profile's path, its name, a third that stays empty
        // throughout these tests, and last the picked folders, separated by "|".
        source.Configure({c.profilePath, c.profileName, "", ""});
        // The profile folders hold no prefs.js: the folder is found, its accounts are not.
        EXPECT_EQ(source.ProfileFolder(), c.folder);
        EXPECT_NE(Report(source).find(c.says), std::string::npos) << Report(source);
        // A total of -1 means unknown, which is kept apart from 0, a count that was read and found
        // to be nothing.
        EXPECT_EQ(source.Total(), -1);
    }
}

TEST_F(UnreadTest, SeveralInstallationsTakeTheOneUsedLast) {
    Ini("[InstallAAAA]\nDefault=Profiles/old\n\n[InstallBBBB]\nDefault=Profiles/new\n\n[InstallCCCC]\nDefault=Profiles/mid\n");
    for (const char* p : {"old", "new", "mid"}) fake::world().AddFolder(kRoot + "\\Profiles\\" + p);
    File(kRoot + "\\Profiles\\old\\prefs.js", "");
    File(kRoot + "\\Profiles\\new\\prefs.js", "");
    File(kRoot + "\\Profiles\\mid\\prefs.js", "");
    // The three prefs.js files were stamped in the order old, new, mid, so mid would win. Moving
    // new ahead of it makes the right answer neither the first nor the last section of the ini,
    // and the choice can rest on nothing but the time of the last write.
    fake::world().SetWriteTime(kRoot + "\\Profiles\\new\\prefs.js", 1000);
    TUnreadSource source;
    source.Configure({});
    EXPECT_EQ(source.ProfileFolder(), kRoot + "\\Profiles\\new");
    // The empty prefs.js can be read but names no account, so the reason is NoAccounts and not
    // NoPrefs.
    EXPECT_EQ(source.ProfileWhy(), TProfileWhy::NoAccounts);
}

TEST_F(UnreadTest, ProfileProblemsGiveUnknownAndAReason) {
    // Each setup breaks one thing in a world that is otherwise in order. The lambdas capture
    // nothing, which lets them convert to plain function pointers. The vanished folder is erased
    // by iterator, so its path has to be the lower-case key the fake world holds: erasing the end
    // iterator of a failed find would be undefined.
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
        // The first case needs a world without profiles.ini, which StandardProfile would write.
        // The name is turned into a std::string because comparing the two pointers would compare
        // addresses, not text.
        if (std::string(c.name) != "no profiles.ini") StandardProfile();
        c.setup();
        TUnreadSource source;
        source.Configure({});
        EXPECT_EQ(source.ProfileWhy(), c.why);
        EXPECT_EQ(source.Total(), -1);
        // With no usable profile the account list has to be empty too, not filled with accounts of
        // unknown count.
        EXPECT_TRUE(source.Accounts().empty());
        EXPECT_NE(Report(source).find(c.says), std::string::npos) << Report(source);
    }
}

TEST_F(UnreadTest, InboxOfEveryAccountByDefault) {
    StandardProfile();
    TUnreadSource source;
    // Empty settings mean the default profile and the Inbox of each account that has one.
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
    // An entry starts with the last part of the account's folder, not with the name shown to the
    // user. That keeps it unique here: the second account is shown as imap.example.com too, but
    // its entries start with imap.example.com-1.
    EXPECT_EQ(source.Folders()[0].entry, "imap.example.com/INBOX");
    // Thunderbird's folder (profiles.ini), the profile's (prefs.js) and every account's, Local Folders too:
    // an Inbox may appear there.
    const std::vector<std::string> watched = {
        fake::world().appData + "\\Thunderbird", kProfile, kProfile + "\\ImapMail\\imap.example.com (subtree)",
        kProfile + "\\ImapMail\\imap.example.com-1 (subtree)", kProfile + "\\Mail\\Local Folders (subtree)"};
    EXPECT_EQ(Places(source), watched);
    // The profile lies on a local drive, so the folder watches are enough.
    EXPECT_FALSE(source.NeedsSlowLook());
    std::string report = Report(source);
    for (const char* part : {"the profile marked Default=1", "alice@example.com, INBOX: 3 unread",
                             "imap.example.com-1\\INBOX.msf", "Total: 5 unread."})
        EXPECT_NE(report.find(part), std::string::npos) << part << "\n" << report;

    // An IMAP account without its Inbox file is shown, unknown, with the reason; one in Local Folders counts.
    fake::world().files.erase("c:\\users\\me\\appdata\\roaming\\thunderbird\\profiles\\abcd.default-release\\imapmail\\imap.example.com-1\\inbox.msf");
    // The total becomes 3 + 6 = 9. The second account, now without its file, keeps its place in
    // the list with -1 and adds nothing, so one unknown account does not make the whole total
    // unknown, nor does its -1 take one off.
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
    // Most of these accounts have no summary file at all. They are listed even so, with an unknown
    // count, which lets the cases check names without building folders. An account is dropped when
    // it has no server, or when its server has no folder.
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
    // Each case starts from the standard profile and replaces prefs.js alone. The truncated text
    // stops right after "[ProfD]" in the first server's folder: that string has no end, and the
    // lines for the other servers' folders come later, so no account is left. The garbled text
    // gives its length of 13 to carry the NUL that follows the 11 characters of the opening call.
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
    // Taken as a copy of INBOX for three reasons together: the number after the dash, the mailbox
    // it names and its later write. The next file is newer still, but "12x" is no number. Were it
    // accepted, the total would be 40 instead of 7.
    File(dir + "INBOX-1.msf", Summary(7, "INBOX"));
    File(dir + "INBOX-12x.msf", Summary(40));  // another folder, not a copy
    TUnreadSource source;
    source.Configure({"", "", "", "imap.example.com/INBOX"});
    EXPECT_EQ(source.Folders()[0].file, dir + "INBOX-1.msf");
    EXPECT_EQ(source.Total(), 7);
    // Appending makes INBOX.msf the newer file again, and the committed group sets its count to 1.
    // Refresh therefore has to choose between the files anew, not just read on in the one it had.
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
    // Six entries with blanks round them and mixed letter case. The last is the first one again
    // once both are put aside, which leaves five. Two of them can be counted, 4 + 1 = 5. The other
    // three fail in different ways, by an unknown account, a missing folder name and a missing
    // file, and each stays in the list so that the report can say why.
    source.Configure({"", "", "", " IMAP.example.com/INBOX/Lists | local folders/Inbox|nowhere/INBOX|imap.example.com|"
                                  "imap.example.com/Gone|imap.example.com/inbox/lists"});
    ASSERT_EQ(source.Folders().size(), 5u);  // the repeated entry once
    EXPECT_EQ(source.Total(), 5);
    // A subfolder lies in a folder named after its parent plus ".sbd", so INBOX/Lists is the file
    // Lists.msf in INBOX.sbd.
    EXPECT_EQ(source.Folders()[0].file, dir + "\\INBOX.sbd\\Lists.msf");
    // The accounts' folders, not INBOX.sbd below one (an open watch would keep Thunderbird from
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
    // The second accounts line replaces the one from Prefs(), leaving account1 and account4, whose
    // folders ImapMail\imap.example.com and Mail\imap.example.com give the same start of an entry.
    // Archive exists only in the second and INBOX only in the first, so the entry has to be
    // settled by looking for the file.
    fake::world().AddFile(kProfile + "\\prefs.js",
                          Prefs() + Pref("mail.accountmanager.accounts", "account1,account4") +
                              Pref("mail.account.account4.server", "server4") +
                              Pref("mail.server.server4.directory-rel", "[ProfD]Mail/imap.example.com") +
                              Pref("mail.server.server4.name", "POP") + Pref("mail.server.server4.type", "pop3"));
    File(kProfile + "\\Mail\\imap.example.com\\Archive.msf", Summary(8));
    TUnreadSource source;
    source.Configure({"", "", "", "imap.example.com/Archive|imap.example.com/INBOX"});
    ASSERT_EQ(source.Accounts().size(), 2u);
    // With picked folders the accounts come in the order of the entries, not in that of prefs.js:
    // Archive was picked first, so POP leads. The total is 8 + 3 = 11.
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
    // Refresh answers whether something changed, and nothing was written since Configure.
    EXPECT_FALSE(source.Refresh());
    fake::world().AppendFile(inbox, "@$${1{@[1:^9F(^A2=0)]");
    EXPECT_FALSE(source.Refresh());  // the group is still open
    // This closes the group begun by the append before it. The count of 0 it carries takes effect
    // now, and the total falls from 5 to 0 + 2 = 2.
    fake::world().AppendFile(inbox, "@$$}1}@");
    EXPECT_TRUE(source.Refresh());
    EXPECT_EQ(source.Total(), 2);
    EXPECT_EQ(source.Accounts()[0].count, 0);

    // An account added in prefs.js is found on the next look; a removed file makes its folder unknown.
    fake::world().files.erase("c:\\users\\me\\appdata\\roaming\\thunderbird\\profiles\\abcd.default-release\\imapmail\\imap.example.com-1\\inbox.msf");
    EXPECT_TRUE(source.Refresh());
    // The total is 0 and not -1, because alice's count is still known to be 0 and just the second
    // account became unknown.
    EXPECT_EQ(source.Total(), 0);
    // The new prefs.js names one account, whose folder is that of Local Folders. Refresh has to
    // read the accounts again and let go of alice's Inbox, since afterwards the list holds a
    // single account and the total is its 9.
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
    // The two ways to reach a network folder: a share path, known by its two leading backslashes,
    // and a drive letter, known just by asking the system for the drive's type. The fake world
    // answers that through remoteDrives, which has to be set again after each Reset.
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
    // Being the newer file, this is the one read for INBOX. It must not show up in the list as a
    // folder INBOX-1 of its own.
    File(dir + "\\INBOX-1.msf", Summary(1, "INBOX"));  // the live copy: listed once, as INBOX
    File(dir + "\\Sent.msf", Summary(0));
    fake::world().AddFolder(dir + "\\INBOX.sbd");
    File(dir + "\\INBOX.sbd\\Lists.msf", Summary(0));
    fake::world().AddFolder(dir + "\\INBOX.sbd\\Lists.sbd");
    File(dir + "\\INBOX.sbd\\Lists.sbd\\Deep.msf", Summary(0));
    File(dir + "\\notes.txt", "");
    std::vector<std::string> entries;
    for (const auto& c : ListFolders({})) entries.push_back(c.account + ": " + c.folder + " = " + c.entry);
    // The order in which folders are found is not under test, so the entries are sorted. The
    // expected list has to be kept in byte order for the comparison: capitals before small
    // letters, and "INBOX =" before "INBOX/Lists" because a blank sorts before a slash.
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
    // A total of 0 shows that the file two levels down was found and read, as a folder that was
    // not found would leave -1.
    EXPECT_EQ(source.Total(), 0);
    EXPECT_EQ(source.Folders()[0].file, dir + "\\INBOX.sbd\\Lists.sbd\\Deep.msf");
}

// The profile the real Thunderbird 153 left once its Unified Folders view was opened, with folders whose names
// are not ASCII, hold "&" or are long, and real folders named like copies (tests/fixtures/thunderbird/names).
class RealProfileTest : public UnreadTest {
protected:
    // The folder names have to agree with those in the recorded prefs.js, which is used as it is.
    // A different spelling here would leave its accounts without files.
    const std::string imap = kProfile + "\\ImapMail\\127.0.0.1";
    const std::string smart = kProfile + "\\Mail\\smart mailboxes";
    void SetUp() override {
        UnreadTest::SetUp();
        Ini("[Profile0]\nName=default-release\nIsRelative=1\nPath=Profiles/abcd.default-release\nDefault=1\n");
        fake::world().AddFile(kProfile + "\\prefs.js", RealFile("names/prefs-accounts.js"));
        fake::world().AddFolder(imap);
        fake::world().AddFolder(smart);
        fake::world().AddFolder(kProfile + "\\Mail\\Local Folders");
        // Written in this order: the Inbox first, the folders named like its copies after it.
        for (const char* name : {"INBOX", "&BCEERwQ1BEIEMA-", "Tom &- Jerry", "Projects of the year with a name that is much l032a7963",
                                 "Archive", "Archive-2024", "INBOX-2019"})
            File(imap + "\\" + name + ".msf", RealFile(std::string("names/") + name + ".msf"));
        // Again Local Folders gets no Inbox, so by default alice's account is the one that counts.
        File(kProfile + "\\Mail\\Local Folders\\Trash.msf", Summary(0, "Trash"));
    }
};

// The hidden account of the Unified Folders view sums the Inboxes again: never counted by default, still
// offered and counted when picked.
TEST_F(RealProfileTest, TheUnifiedFoldersAccountIsNotCountedUnlessPicked) {
    File(smart + "\\Inbox.msf", Summary(1));  // what it holds once the view has counted alice's Inbox
    TUnreadSource source;
    source.Configure({});
    ASSERT_EQ(source.Accounts().size(), 1u) << Report(source);
    EXPECT_EQ(source.Accounts()[0].name, "alice@example.org");
    // Alice's Inbox holds 1 and so does the view's own Inbox. A total of 2 would mean the same
    // mail was counted twice.
    EXPECT_EQ(source.Total(), 1);
    const auto choices = ListFolders({});
    EXPECT_TRUE(std::any_of(choices.begin(), choices.end(), [](const TFolderChoice& c) {
        return c.account == "Unified Folders" && c.entry == "smart mailboxes/Inbox";
    }));
    // A picked entry replaces the default choice, so the 1 comes from the view's Inbox alone. The
    // total is the same as before, and it is the account's name that tells the two results apart.
    source.Configure({"", "", "", "smart mailboxes/Inbox"});
    EXPECT_EQ(source.Total(), 1);
    EXPECT_EQ(source.Accounts()[0].name, "Unified Folders");
}

// INBOX-2019 and Archive-2024 are folders of their own (each file says so), though named like copies and
// written after the Inbox and the Archive.
TEST_F(RealProfileTest, AFolderNamedLikeACopyIsNotTakenForOne) {
    TUnreadSource source;
    source.Configure({});
    // INBOX-2019 holds 4 and was written after INBOX. Taken for its copy, it would be read in its
    // place and the total would be 4.
    EXPECT_EQ(source.Total(), 1);
    EXPECT_EQ(source.Folders()[0].file, imap + "\\INBOX.msf");
    source.Configure({"", "", "", "127.0.0.1/Archive|127.0.0.1/INBOX-2019"});
    ASSERT_EQ(source.Folders().size(), 2u);
    EXPECT_EQ(source.Folders()[0].file, imap + "\\Archive.msf");
    EXPECT_EQ(source.Folders()[0].count, 0);
    EXPECT_EQ(source.Folders()[1].count, 4);
    std::vector<std::string> listed;
    for (const auto& c : ListFolders({})) listed.push_back(c.folder);
    // The folders named like copies have to appear beside the ones they resemble, not be merged
    // into them as a real copy is.
    for (const char* name : {"INBOX", "INBOX-2019", "Archive", "Archive-2024"})
        EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name;
}

// A copy that does not name its mailbox is told by Thunderbird's folder list (folderCache.json's onlineName).
TEST_F(UnreadTest, ACopyToldByThunderbirdsFolderList) {
    StandardProfile();
    const std::string dir = kProfile + "\\ImapMail\\imap.example.com\\";
    // The name and the later write fit a copy, but the file names no mailbox. That is not enough
    // to prefer it, so the Inbox stays at 3 until the folder list below settles it.
    File(dir + "INBOX-1.msf", Summary(7));
    TUnreadSource source;
    source.Configure({"", "", "", "imap.example.com/INBOX"});
    EXPECT_EQ(source.Total(), 3);  // nothing says INBOX-1 is the Inbox's
    // The paths in the list begin with D:\Old, as in a profile moved from elsewhere, and not with
    // this profile's folder. The entry is still found, so the match cannot depend on the whole
    // path, just on its later parts.
    File(kProfile + "\\folderCache.json",
         "{\n\t\"D:\\\\Old\\\\Profiles\\\\abcd\\\\ImapMail\\\\imap.example.com\\\\INBOX-1.msf\" : \n\t{\n\t\t\"flags\" : 4116,"
         "\n\t\t\"onlineName\" : \"INBOX\"\n\t},\n\t\"D:\\\\Old\\\\Profiles\\\\abcd\\\\ImapMail\\\\imap.example.com\\\\INBOX.msf\" : "
         "\n\t{\n\t\t\"onlineName\" : \"INBOX\"\n\t}\n}\n");
    source.Configure({"", "", "", "imap.example.com/INBOX"});
    EXPECT_EQ(source.Total(), 7);
    // A subfolder's copy names the server's whole path, with either delimiter; another folder's does not.
    fake::world().AddFolder(dir + "INBOX.sbd");
    // Lists-1 names the same mailbox as Lists and is newer, so its 2 is read and not the 1. The
    // file v1.2-3 names a mailbox that ends in "-3" itself, so it is a folder of its own and v1.2
    // keeps its 3. The dot in v1.2 must not be taken for a delimiter between folders.
    File(dir + "INBOX.sbd\\Lists.msf", Summary(1, "INBOX.Lists"));
    File(dir + "INBOX.sbd\\Lists-1.msf", Summary(2, "INBOX.Lists"));
    File(dir + "INBOX.sbd\\v1.2.msf", Summary(3, "INBOX/v1.2"));
    File(dir + "INBOX.sbd\\v1.2-3.msf", Summary(4, "INBOX/v1.2-3"));
    source.Configure({"", "", "", "imap.example.com/INBOX/Lists|imap.example.com/INBOX/v1.2"});
    EXPECT_EQ(source.Folders()[0].count, 2);
    EXPECT_EQ(source.Folders()[1].count, 3);
}

// Folders are offered, stored and found by the names users see: the server's modified UTF-7 and Thunderbird's
// cut-and-hashed long names stay on disk. An entry stored by its file's name still counts.
TEST_F(RealProfileTest, FoldersByTheNamesUsersSee) {
    const std::string longName = "Projects of the year with a name that is much longer than fifty-five characters";
    std::vector<std::string> listed;
    for (const auto& c : ListFolders({}))
        if (c.account == "alice@example.org") listed.push_back(c.folder + " = " + c.entry);
    // The first name is written as UTF-8 bytes, the form in which names are listed and stored. Its
    // file carries the server's encoded spelling, so the list has to decode the name and an entry
    // has to be encoded again to find the file.
    for (const std::string& expected : {std::string("\xD0\xA1\xD1\x87\xD0\xB5\xD1\x82\xD0\xB0 = 127.0.0.1/\xD0\xA1\xD1\x87\xD0\xB5\xD1\x82\xD0\xB0"),
                                        std::string("Tom & Jerry = 127.0.0.1/Tom & Jerry"), longName + " = 127.0.0.1/" + longName})
        EXPECT_NE(std::find(listed.begin(), listed.end(), expected), listed.end()) << expected;
    TUnreadSource source;
    // The first and the last entry lead to the same file, once by the name users see and once by
    // the file's own name. They are different entries, so both are kept and the total is 2 + 1 + 3
    // + 2 = 8.
    source.Configure({"", "", "", "127.0.0.1/\xD0\xA1\xD1\x87\xD0\xB5\xD1\x82\xD0\xB0|127.0.0.1/Tom & Jerry|127.0.0.1/" + longName +
                                      "|127.0.0.1/&BCEERwQ1BEIEMA-"});
    ASSERT_EQ(source.Folders().size(), 4u);
    const int counts[] = {2, 1, 3, 2};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(source.Folders()[i].count, counts[i]) << source.Folders()[i].entry;
    EXPECT_EQ(source.Total(), 8);
}

TEST(FolderNames, HowThunderbirdNamesFiles) {
    // Only the IMAP form encodes: "&" becomes "&-" there and stays plain in a local name. A name
    // of 55 characters is kept whole. A longer one is cut to its first 47 and gets 8 hex digits of
    // hash, which makes 55 again. The long name here is plain ASCII, so both kinds of account give
    // it the same file name.
    const struct {
        const char* name;
        const char* imap;   // the file name of an IMAP folder
        const char* local;  // of a Local Folders one
    } cases[] = {
        {"INBOX", "INBOX", "INBOX"},
        {"\xD0\xA1\xD1\x87\xD0\xB5\xD1\x82\xD0\xB0", "&BCEERwQ1BEIEMA-", "\xD0\xA1\xD1\x87\xD0\xB5\xD1\x82\xD0\xB0"},
        {"Tom & Jerry", "Tom &- Jerry", "Tom & Jerry"},
        {"Projects of the year with a name that is much longer than fifty-five characters",
         "Projects of the year with a name that is much l032a7963", "Projects of the year with a name that is much l032a7963"},
        {"1234567890123456789012345678901234567890123456789012345", "1234567890123456789012345678901234567890123456789012345",
         "1234567890123456789012345678901234567890123456789012345"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(unread::DiskName(c.name, true), c.imap);
        EXPECT_EQ(unread::DiskName(c.name, false), c.local);
        // Encoding and decoding have to undo each other, because a folder is listed by its decoded
        // name and found again through the encoded one.
        const auto back = unread::FromModifiedUtf7(unread::ModifiedUtf7(c.name));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, c.name);
    }
    // What Windows cannot hold is cut where it starts, and the hash follows.
    for (const char* name : {"a:b", "a;b", "a#b", "a.", "a "}) {
        // One character is kept and eight of hash follow, nine in all. A dot or a blank counts
        // here because it stands at the end of the name.
        const std::string disk = unread::DiskName(name, false);
        EXPECT_EQ(disk.size(), 9u) << name;
        EXPECT_EQ(disk[0], 'a') << name;
    }
    // The leading dot is already refused, so nothing is kept before the hash and eight characters
    // remain.
    EXPECT_EQ(unread::DiskName(".a", false).size(), 8u);
    EXPECT_FALSE(unread::FromModifiedUtf7("&Jjo").has_value());  // no end
    EXPECT_FALSE(unread::FromModifiedUtf7("A&B").has_value());    // not as a server writes it
}

// A POP3 account that delivers to the global inbox keeps only its old Inbox file: neither counted nor offered.
TEST_F(UnreadTest, ADeferredAccountIsNotListedWithItsOldCount) {
    StandardProfile();
    // The later accounts line drops account2 and adds a POP account whose mail is delivered to
    // account3, Local Folders. The old Inbox.msf in its own folder still holds a count of 6, which
    // must not be added.
    fake::world().AddFile(kProfile + "\\prefs.js",
                          Prefs() + Pref("mail.accountmanager.accounts", "account1,account4,account3") +
                              Pref("mail.account.account4.server", "server4") +
                              Pref("mail.server.server4.directory-rel", "[ProfD]Mail/pop.example.com") +
                              Pref("mail.server.server4.name", "POP") + Pref("mail.server.server4.type", "pop3") +
                              Pref("mail.server.server4.deferred_to_account", "account3"));
    File(kProfile + "\\Mail\\pop.example.com\\Inbox.msf", Summary(6, "Inbox"));
    File(kProfile + "\\Mail\\Local Folders\\Inbox.msf", Summary(2, "Inbox"));
    TUnreadSource source;
    source.Configure({});
    std::vector<std::string> names;
    for (const auto& a : source.Accounts()) names.push_back(a.name);
    EXPECT_EQ(names, (std::vector<std::string>{"alice@example.com", "Local Folders"}));
    // Alice's 3 and the 2 of Local Folders; the 6 of the deferred account would make it 11.
    EXPECT_EQ(source.Total(), 5);
    for (const auto& c : ListFolders({})) EXPECT_NE(c.account, "POP");
}

// Sums of counts stop at the largest number rather than wrap, whatever the files say.
TEST_F(UnreadTest, SumsCannotOverflow) {
    StandardProfile();
    // 0x7FFFFFFF is INT_MAX for a 32-bit int. Two such files lie in one account and a third in
    // another, so both sums have to stop at the limit: the account's own and the total.
    File(kProfile + "\\ImapMail\\imap.example.com\\INBOX.msf", Summary(0x7FFFFFFF));
    File(kProfile + "\\ImapMail\\imap.example.com\\Sent.msf", Summary(0x7FFFFFFF));
    File(kProfile + "\\ImapMail\\imap.example.com-1\\INBOX.msf", Summary(0x7FFFFFFF));
    TUnreadSource source;
    source.Configure({"", "", "", "imap.example.com/INBOX|imap.example.com/Sent|imap.example.com-1/INBOX"});
    EXPECT_EQ(source.Total(), INT_MAX);
    EXPECT_EQ(source.Accounts()[0].count, INT_MAX);
}

// Thunderbird's newer folder storage writes no summary files: the Test answer says so, not only "no file".
TEST_F(UnreadTest, NewerFolderStorageIsToldAsThat) {
    StandardProfile();
    // Written out by hand because the value is a bare boolean and Pref would put it in quotes. The
    // summary files of the standard profile are still there, so the notice depends on the pref and
    // not on a missing file.
    fake::world().AddFile(kProfile + "\\prefs.js", Prefs() + "user_pref(\"mail.panorama.enabled\", true);\n");
    TUnreadSource source;
    source.Configure({});
    EXPECT_NE(Report(source).find("newer folder storage (mail.panorama.enabled)"), std::string::npos) << Report(source);
    fake::world().AddFile(kProfile + "\\prefs.js", Prefs() + "user_pref(\"mail.panorama.enabled\", false);\n");
    source.Configure({});
    EXPECT_EQ(Report(source).find("newer folder storage"), std::string::npos);
}

// The Store's Thunderbird writes its profiles.ini into its package folder: found there when %APPDATA% has none.
TEST_F(UnreadTest, TheStoresThunderbird) {
    const std::string store = "C:\\Users\\me\\AppData\\Local\\Packages\\MozillaThunderbird.MZLA_h5892qc0xkpca\\LocalCache"
                              "\\Roaming\\Thunderbird";
    // Another package beside Thunderbird's, which the search has to pass over.
    fake::world().AddFolder("C:\\Users\\me\\AppData\\Local\\Packages\\Microsoft.WindowsStore_8wekyb3d8bbwe");
    fake::world().AddFolder("C:\\Users\\me\\AppData\\Local\\Packages\\MozillaThunderbird.MZLA_h5892qc0xkpca");
    fake::world().AddFolder(store + "\\Profiles\\abcd.default-release");
    fake::world().AddFile(store + "\\profiles.ini",
                          "[Profile0]\nName=default-release\nIsRelative=1\nPath=Profiles/abcd.default-release\nDefault=1\n");
    fake::world().AddFile(store + "\\Profiles\\abcd.default-release\\prefs.js", Prefs());
    // Just the first account gets a file in this profile, so the total is its 4 while the second
    // one is unknown.
    File(store + "\\Profiles\\abcd.default-release\\ImapMail\\imap.example.com\\INBOX.msf", Summary(4));
    TUnreadSource source;
    source.Configure({});
    EXPECT_EQ(source.ProfileFolder(), store + "\\Profiles\\abcd.default-release");
    EXPECT_EQ(source.Total(), 4);
    EXPECT_NE(Report(source).find("Microsoft Store"), std::string::npos) << Report(source);
    // A change of its default profile is followed.
    fake::world().AddFolder(store + "\\Profiles\\wxyz.work");
    fake::world().AddFile(store + "\\Profiles\\wxyz.work\\prefs.js", Prefs());
    File(store + "\\Profiles\\wxyz.work\\ImapMail\\imap.example.com\\INBOX.msf", Summary(8));
    // The new text names a single profile, wxyz.work, whose Inbox holds 8. Refresh has to look at
    // the profiles.ini in the package folder again, not just at the files of the profile it had
    // chosen.
    fake::world().ReplaceFile(store + "\\profiles.ini", "[Profile1]\nName=work\nIsRelative=1\nPath=Profiles/wxyz.work\nDefault=1\n");
    EXPECT_TRUE(source.Refresh());
    EXPECT_EQ(source.Total(), 8);
    // A desktop installation's profiles.ini comes first.
    StandardProfile();
    // Both profiles.ini files exist now. The one under %APPDATA% wins, and the report must no
    // longer mention the Store.
    source.Configure({});
    EXPECT_EQ(source.ProfileFolder(), kProfile);
    EXPECT_EQ(Report(source).find("Microsoft Store"), std::string::npos);
}

// The default profile changed in profiles.ini (another installation's, or the user's choice) is followed.
TEST_F(UnreadTest, AChangedDefaultProfileIsFollowed) {
    StandardProfile();
    const std::string other = kRoot + "\\Profiles\\wxyz.work";
    fake::world().AddFolder(other);
    fake::world().AddFile(other + "\\prefs.js", Prefs());
    File(other + "\\ImapMail\\imap.example.com\\INBOX.msf", Summary(9));
    TUnreadSource source;
    source.Configure({});
    EXPECT_EQ(source.Total(), 5);
    // The Default=1 line moves from the abcd profile to wxyz.work. The total has to become that
    // profile's 9 alone: a source that kept the old folders beside the new ones would arrive at 9
    // + 5 = 14.
    fake::world().ReplaceFile(kProfilesIni, "[Profile1]\nName=work\nIsRelative=1\nPath=Profiles/wxyz.work\nDefault=1\n\n"
                                            "[Profile0]\nName=default-release\nIsRelative=1\nPath=Profiles/abcd.default-release\n");
    EXPECT_TRUE(source.Refresh());
    EXPECT_EQ(source.ProfileFolder(), other);
    EXPECT_EQ(source.Total(), 9);
}

}  // namespace
