// The Test button: which window would be taken and why others are not, where the unread count comes from,
// and the title setting as saved.
#include "ConfigE2E.h"

namespace config_e2e {
namespace {

// A message box's text in Unicode, as UTF-8: its static text control, read whole.
std::string BoxTextUtf8(HWND box) {
    HWND label = GetDlgItem(box, 0xFFFF);
    const int length = static_cast<int>(SendMessageW(label, WM_GETTEXTLENGTH, 0, 0));
    std::wstring wide(static_cast<std::size_t>(length) + 1, L'\0');
    wide.resize(static_cast<std::size_t>(
        SendMessageW(label, WM_GETTEXT, wide.size(), reinterpret_cast<LPARAM>(wide.data()))));
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                      nullptr);
    std::string text(static_cast<std::size_t>(std::max(n, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n, nullptr, nullptr);
    return text;
}

// Presses Test and gives the answer's text; the box is closed again.
std::string TestAnswer(const Config& c) {
    c.Click(idButtonTest);
    const Box box = c.WaitForBox(Config::kCaption);
    if (!box.window) return "<no box>";
    const std::string text = BoxTextUtf8(box.window);
    box.Answer(IDOK);
    c.Settle();
    return text;
}

TEST_F(ConfigE2E, TestSaysWhichWindowWouldBeTakenAndWhyOthersAreNot) {
    char full[MAX_PATH] = {};
    GetFullPathNameA(wintest::StandInPath("").c_str(), MAX_PATH, full, nullptr);
    std::string standins = full;  // the folder as a user would type it: no final backslash
    if (!standins.empty() && standins.back() == '\\') standins.pop_back();
    const std::string program = standins + "\\thunderbird.exe";
    struct Case {
        const char* name;
        const char* exe;  // nullptr: no stand-in
        std::string args;
        int windows;
        bool exeCheck;
        std::string folder;
        std::vector<std::string> says;
    } cases[] = {
        {"found", "thunderbird.exe", "", 1, false, standins,
         {"Thunderbird's main window, as M-Perch would take it:\r\n\u2022 \"Inbox - Mozilla Thunderbird\" (thunderbird.exe)",
          "M-Perch starts Thunderbird as:\r\n" + program + "\r\nThis file exists."}},
        {"refused by title", "thunderbird.exe", "--title=Inbox", 1, false, standins,
         {"would find no Thunderbird window",
          "\"Inbox\" (thunderbird.exe)\r\n    its title does not end in \"- Mozilla Thunderbird\" or \"- Thunderbird\"",
          "Whole titles taken as well"}},
        {"refused by exe name", "otherapp.exe", "", 1, true, standins,
         {"would find no Thunderbird window",
          "\"Inbox - Mozilla Thunderbird\" (otherapp.exe)\r\n    its program is \"otherapp.exe\", not \"thunderbird.exe\""}},
        {"only a compose window", "thunderbird.exe", "\"--title=Write: (no subject) - Thunderbird\"", 1, false, standins,
         {"so M-Perch would take this one instead:\r\n\u2022 \"Write: (no subject) - Thunderbird\" (thunderbird.exe)"}},
        {"two main-like windows", "thunderbird.exe", "\"--extra=Lunch on Friday - Mozilla Thunderbird\"", 2, false,
         standins,
         {"would take it:\r\n\u2022 \"Lunch on Friday - Mozilla Thunderbird\" (thunderbird.exe)",
          "2 windows look like Thunderbird's main window",
          "close the message window, and M-Perch takes the main window for sure",
          "\"Inbox - Mozilla Thunderbird\" (thunderbird.exe)\r\n    also looks like the main window"}},
        {"nothing at all", nullptr, "", 0, false, standins,
         {"would find no Thunderbird window", "No window of Thunderbird's window classes is open."}},
        {"a missing program file", "thunderbird.exe", "", 1, false, kRun,
         {"M-Perch starts Thunderbird as:\r\n" + kRun + "thunderbird.exe\r\nThis file does not exist."}},
        {"a folder that does not exist, without a final backslash", nullptr, "", 0, false, "C:\\No such folder",
         {"C:\\No such folder\\thunderbird.exe\r\nThe folder \"C:\\No such folder\" does not exist."}},
        // Outside the code page, en and em dashes, and a title far longer than a box can show.
        {"Cyrillic with an en dash", "thunderbird.exe", "--title={u+0412}{u+0445}{u+0456}{u+0434}{en}Mozilla", 1,
         false, standins, {"\"\xD0\x92\xD1\x85\xD1\x96\xD0\xB4\xE2\x80\x93Mozilla\" (thunderbird.exe)\r\n    its title"}},
        {"CJK with an em dash", "thunderbird.exe", "\"--title={u+53D7}{u+4FE1} {em} Mozilla Thunderbird\"", 1, false,
         standins,
         {"would take it:\r\n\u2022 \"\xE5\x8F\x97\xE4\xBF\xA1 \xE2\x80\x94 Mozilla Thunderbird\" (thunderbird.exe)"}},
        {"10,000 characters", "thunderbird.exe", "--title-length=10000", 1, false, standins,
         {"would take it:\r\n\u2022 \"" + std::string(80, 's') + "\xE2\x80\xA6\" (thunderbird.exe)"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::unique_ptr<wintest::StandIn> standIn;
        if (k.exe) standIn = std::make_unique<wintest::StandIn>(k.exe, k.args, SW_SHOWNORMAL, k.windows);
        Config c;
        ASSERT_TRUE(c.Form());
        c.Type(idEditPath, k.folder);
        if (k.exeCheck) c.Click(idCheckBoxCheckExe);
        c.Settle();
        const std::string answer = TestAnswer(c);
        for (const auto& s : k.says) EXPECT_NE(answer.find(s), std::string::npos) << s << "\n---\n" << answer;
        // The values shown were used unsaved, and the test wrote nothing and left the change mark as it was.
        EXPECT_FALSE(Exists(kIni));
        EXPECT_TRUE(c.Enabled(idButtonSave));
    }
}

// The unread section through the real program: ProfilePath as saved, a profile on disk, its count read.
TEST_F(ConfigE2E, TestSaysWhereTheUnreadCountComesFrom) {
    const std::string profile = kRun + "profile";
    const std::string mail = profile + "\\Mail\\pop.example.com";
    CreateDirectoryA(profile.c_str(), nullptr);
    CreateDirectoryA((profile + "\\Mail").c_str(), nullptr);
    CreateDirectoryA(mail.c_str(), nullptr);
    WriteFile(profile + "\\prefs.js",
              "user_pref(\"mail.accountmanager.accounts\", \"a\");\nuser_pref(\"mail.account.a.server\", \"s\");\n"
              "user_pref(\"mail.server.s.directory-rel\", \"[ProfD]Mail/pop.example.com\");\n"
              "user_pref(\"mail.server.s.name\", \"Work\");\n");
    WriteFile(mail + "\\Inbox.msf",
              "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n< <(a=c)> (9F=ns:msg:db:row:scope:dbfolderinfo:all)(A2=numNewMsgs)>"
              "{1:^9F [1(^A2=b)]}\n@$${1{@[1:^9F(^A2=c)]\n");  // a group not yet closed
    WriteFile(kIni, "[M-Perch]\r\nProfilePath=" + profile + "\r\n");
    Config c;
    ASSERT_TRUE(c.Form());
    const std::string answer = TestAnswer(c);
    for (const std::string& part :
         {"\r\n\r\nUnread mail (the count on the icon):\r\nProfile folder (ProfilePath in MPerch.ini): " + profile,
          "\u2022 Work, Inbox: 11 unread\r\n    " + mail + "\\Inbox.msf\r\n", std::string("Total: 11 unread.")})
        EXPECT_NE(answer.find(part), std::string::npos) << part << "\n---\n" << answer;
    c.Close();
    EXPECT_TRUE(c.WaitForExit());
}

TEST_F(ConfigE2E, TestUsesAddTitleAsSavedAndLeavesAnUnchangedDialogUnchanged) {
    WriteFile(kIni, "[M-Perch]\r\nAddTitle=My Mail\r\n");
    wintest::StandIn standIn("thunderbird.exe", "\"--title=My Mail\"");
    Config c;
    ASSERT_TRUE(c.Form());
    const std::string answer = TestAnswer(c);
    EXPECT_NE(answer.find("would take it:\r\n\u2022 \"My Mail\" (thunderbird.exe)"), std::string::npos) << answer;
    EXPECT_FALSE(c.Enabled(idButtonSave));
    EXPECT_EQ(ReadFile(kIni), "[M-Perch]\r\nAddTitle=My Mail\r\n");
    c.Close();  // nothing changed: no prompt
    EXPECT_TRUE(c.WaitForExit());
}

}  // namespace
}  // namespace config_e2e
