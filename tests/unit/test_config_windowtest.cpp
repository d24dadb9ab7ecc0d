// The Test button's answer: what it says for each thing the search can find, and texts that would break a box.
#include <string>
#include <vector>

#include "Fixture.h"
#include "uWindowTest.h"

namespace {

// Largest std::size_t, so it can't be the index of a window in a list. The tests pass it as the
// held index when the search took no window, and the answer must then have windowFound false.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);
const std::string kEllipsis = "\xE2\x80\xA6";
const std::string kEn = "\xE2\x80\x93", kEm = "\xE2\x80\x94";

// Characters of a UTF-8 text; -1 when it is not well formed.
int CountChars(const std::string& text) {
    // Checks structure only: a valid lead byte followed by the right number of continuation bytes.
    // Empty text gives 0, so a caller tests for "well formed" with >= 0.
    int chars = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte give the length: 0xD0 & 0xE0 is 0xC0, so two bytes; 0xF0
        // & 0xF8 is 0xF0, so four. A continuation byte such as 0x96 matches no pattern and gives
        // 0, which marks a text that was cut inside a character.
        const std::size_t size = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3
                                 : (lead & 0xF8) == 0xF0             ? 4
                                                                     : 0;
        // Must come before the loop below: it keeps text[i + k] inside the text when the last
        // character is incomplete. It also stops a size of 0, with which i would never advance.
        if (size == 0 || i + size > text.size()) return -1;
        for (std::size_t k = 1; k < size; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return -1;
        i += size;
        ++chars;
    }
    return chars;
}

// Counts pieces, not bytes: Repeat("\xD0\x96", 100) is 100 characters in 200 bytes. That lets the
// tests tell a limit in characters from one in bytes.
std::string Repeat(const std::string& piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// The limit counts characters and the ellipsis comes on top of it, so a text of exactly
// kShownChars stays whole and one character more brings the cut. Control characters are replaced
// one for one: the CR and LF in "a\r\nb" become two blanks, not one.
TEST(ShortText, CutsOnACharacterBoundaryWithAnEllipsisAndBlanksControlCharacters) {
    struct Case {
        const char* name;
        std::string text;
        std::string shown;
    } cases[] = {
        {"empty", "", ""},
        {"short", "Inbox - Mozilla Thunderbird", "Inbox - Mozilla Thunderbird"},
        {"exactly the limit", Repeat("a", kShownChars), Repeat("a", kShownChars)},
        {"one over", Repeat("a", kShownChars + 1), Repeat("a", kShownChars) + kEllipsis},
        {"10,000 characters", Repeat("x", 10000), Repeat("x", kShownChars) + kEllipsis},
        // Two, three and four bytes a character: never split.
        {"Cyrillic", Repeat("\xD0\x96", 100), Repeat("\xD0\x96", kShownChars) + kEllipsis},
        {"CJK", Repeat("\xE9\x82\xAE", 100), Repeat("\xE9\x82\xAE", kShownChars) + kEllipsis},
        {"beyond the BMP", Repeat("\xF0\x9F\x93\xA7", 81), Repeat("\xF0\x9F\x93\xA7", kShownChars) + kEllipsis},
        {"dashes kept", "Inbox " + kEn + " Mozilla " + kEm + " Thunderbird", "Inbox " + kEn + " Mozilla " + kEm + " Thunderbird"},
        {"line breaks and tabs", "a\r\nb\tc", "a  b c"},
    };
    for (const auto& c : cases) {
        const std::string shown = ShortText(c.text);
        EXPECT_EQ(shown, c.shown) << c.name;
        // Needed beside the upper bound below, because the -1 that CountChars returns for a
        // malformed text would pass that bound.
        EXPECT_GE(CountChars(shown), 0) << c.name;  // well formed
        // The one character extra is the ellipsis.
        EXPECT_LE(CountChars(shown), static_cast<int>(kShownChars) + 1) << c.name;
    }
}

// An empty folder is the exception: it gets no backslash, so the result is the bare exe name and
// not a path from the root of a drive.
TEST(ProgramFileOf, AFolderWithoutItsFinalBackslashGetsOneAsTheAgentGivesIt) {
    EXPECT_EQ(ProgramFileOf("C:\\TB\\", "thunderbird.exe"), "C:\\TB\\thunderbird.exe");
    EXPECT_EQ(ProgramFileOf("C:\\TB", "thunderbird.exe"), "C:\\TB\\thunderbird.exe");
    EXPECT_EQ(ProgramFileOf("", "thunderbird.exe"), "thunderbird.exe");
}

// Builds a candidate with its verdict already given. The ComposeTestAnswer tests can so check the
// wording for any rank and reason without running the search or JudgeWindow. Both halves of the
// title get the same text.
TCandidate Window(const std::string& title, const std::string& exe, std::uint8_t rank, std::uint8_t why) {
    TCandidate c{};
    c.ClassName = "MozillaWindowClass";
    c.Title = {title, title};
    c.ExeName = exe;
    c.Verdict = {rank, why};
    return c;
}

// The fixed windows cover the verdicts the answer has to explain. kMessage carries the main rank
// although it is a message window, because its title ends just as the main window's does;
// kOtherExe has a fitting title and is refused for its program alone.
const TCandidate kMain = Window("Inbox - Mozilla Thunderbird", "thunderbird.exe", rkMain, wyMain);
const TCandidate kCompose = Window("Write: (no subject) - Thunderbird", "thunderbird.exe", rkOther, wyOther);
const TCandidate kMessage = Window("Lunch on Friday - Mozilla Thunderbird", "thunderbird.exe", rkMain, wyMain);
const TCandidate kBrowser = Window("Start Page - Firefox", "firefox.exe", rkNone, wyTitle);
const TCandidate kOtherExe = Window("Inbox - Mozilla Thunderbird", "otherapp.exe", rkNone, wyExeName);

// The exe name is the last parameter so that it can have a default, but it is the second field of
// TProgramCheck; the braces put it back in the field order.
TProgramCheck Program(const std::string& folder, bool folderExists, bool fileExists,
                      const std::string& exe = "thunderbird.exe") {
    return {folder, exe, folderExists, fileExists};
}

// Each case gives the windows, the index of the one taken (or kNone), the rule and what is known
// of the program file. The two flags are independent: a window can be found while the program file
// is missing, and the other way round.
TEST(ComposeTestAnswer, SaysWhatIsTakenWhyTheRestIsNotAndWhetherTheProgramIsThere) {
    const TRule titles{false, "thunderbird.exe", ""};
    const TRule exeNames{true, "thunderbird.exe", ""};
    const TProgramCheck there = Program("C:\\Program Files\\Mozilla Thunderbird", true, true);
    struct Case {
        const char* name;
        std::vector<TCandidate> windows;
        // Index into windows, not a rank or a handle. In the "found" case it is 1, because kMain
        // stands second, behind the compose window.
        std::size_t held;
        TRule rule;
        TProgramCheck program;
        bool found, programFound;
        // Parts that must occur in the answer, in any order. Where a part spans a line break, it
        // also ties a window to the reason given right under it.
        std::vector<std::string> says;
        // Parts that must not occur, such as the list of whole titles when the rule goes by exe
        // name, where titles don't decide.
        std::vector<std::string> never;
    } cases[] = {
        {"found", {kCompose, kMain}, 1, titles, there, true, true,
         {"as M-Perch would take it:\r\n\u2022 \"Inbox - Mozilla Thunderbird\" (thunderbird.exe)",
          "Other windows of Thunderbird's window classes:\r\n\u2022 \"Write: (no subject) - Thunderbird\" (thunderbird.exe)\r\n    "
          "taken only when no main window is open (a compose or message window).",
          "C:\\Program Files\\Mozilla Thunderbird\\thunderbird.exe\r\nThis file exists."},
         {"look like", "no Thunderbird window", "Whole titles"}},
        {"refused by title", {kBrowser}, kNone, titles, there, false, true,
         {"would find no Thunderbird window",
          "\"Start Page - Firefox\" (firefox.exe)\r\n    its title does not end in \"- Mozilla Thunderbird\" or \"- Thunderbird\"",
          "Whole titles taken as well: \"Mozilla Thunderbird\", \"Thunderbird\", \"Mail & Newsgroups\"."},
         {"AddTitle"}},
        {"refused by title, with AddTitle", {kBrowser}, kNone, {false, "thunderbird.exe", "My Mail"}, there, false, true,
         {"\"Mail & Newsgroups\", and \"My Mail\" (AddTitle in MPerch.ini)."}, {}},
        {"refused by exe name", {kOtherExe}, kNone, exeNames, there, false, true,
         {"\"Inbox - Mozilla Thunderbird\" (otherapp.exe)\r\n    its program is \"otherapp.exe\", not \"thunderbird.exe\" as "
          "in the exe name field."},
         {"Whole titles"}},
        {"only a compose window", {kCompose}, 0, titles, there, true, true,
         {"so M-Perch would take this one instead:\r\n\u2022 \"Write: (no subject) - Thunderbird\""},
         {"Other windows"}},
        {"two main-like windows", {kMessage, kMain}, 0, titles, there, true, true,
         {"\"Lunch on Friday - Mozilla Thunderbird\" (thunderbird.exe)\r\n\r\n2 windows look like Thunderbird's main "
          "window; M-Perch takes the first of them",
          "close the message window, and M-Perch takes the main window for sure",
          "\"Inbox - Mozilla Thunderbird\" (thunderbird.exe)\r\n    also looks like the main window"},
         {}},
        {"nothing at all", {}, kNone, titles, there, false, true,
         {"would find no Thunderbird window", "No window of Thunderbird's window classes is open."}, {"Other windows"}},
        {"missing program file", {kMain}, 0, titles, Program("C:\\TB\\", true, false), true, false,
         {"C:\\TB\\thunderbird.exe\r\nThis file does not exist."}, {"This file exists"}},
        {"missing folder, no final backslash", {kMain}, 0, titles, Program("D:\\Gone", false, false), true, false,
         {"D:\\Gone\\thunderbird.exe\r\nThe folder \"D:\\Gone\" does not exist."}, {"This file"}},
        {"no folder", {kMain}, 0, titles, Program("", false, false), true, false,
         {"as:\r\nthunderbird.exe\r\nNo Thunderbird folder is set"}, {"This file"}},
        {"no exe name", {}, kNone, {true, "", ""}, Program("C:\\TB", true, false, ""), false, false,
         {"The exe name is empty, so M-Perch has no program to start."}, {"starts Thunderbird as"}},
        {"a window gone while read, a process that could not be read", {Window("", "", rkNone, wyTitle)}, kNone, titles,
         there, false, true, {"\u2022 (no title) (program unknown)\r\n    its title does not end in"}, {}},
        {"untitled in exe name mode", {Window("", "thunderbird.exe", rkNone, wyUntitled)}, kNone, exeNames, there, false,
         true, {"(no title) (thunderbird.exe)\r\n    it has no title, and with the exe name check only titled windows are taken."},
         {}},
        {"owner unknown in exe name mode", {Window("Inbox - Mozilla Thunderbird", "", rkNone, wyExeName)}, kNone,
         exeNames, there, false, true, {"(program unknown)\r\n    its program is unknown, not \"thunderbird.exe\""}, {}},
    };
    for (const auto& c : cases) {
        const TTestAnswer answer = ComposeTestAnswer(c.windows, c.held, c.rule, c.program);
        EXPECT_EQ(answer.windowFound, c.found) << c.name;
        EXPECT_EQ(answer.programFound, c.programFound) << c.name;
        // The full answer is printed on failure, since a missing part alone wouldn't show what was
        // said instead.
        for (const auto& s : c.says) EXPECT_NE(answer.text.find(s), std::string::npos) << c.name << "\n" << answer.text;
        for (const auto& s : c.never) EXPECT_EQ(answer.text.find(s), std::string::npos) << c.name << "\n" << answer.text;
    }
}

TEST(ComposeTestAnswer, TenWindowsAreListedThenCountedAndLongTitlesAreCut) {
    // The held window is named on its own and doesn't count towards the ten. With 12 pages beside
    // it, Page 0 to Page 9 are listed and 12 - 10 = 2 are only counted. Each page title is over
    // 20,000 bytes long, so the size check below fails if even one goes in uncut.
    std::vector<TCandidate> windows = {kMain};
    for (int i = 0; i < 12; ++i)
        windows.push_back(Window("Page " + std::to_string(i) + " " + Repeat("\xD0\x96", 10000), "firefox.exe", rkNone,
                                 wyTitle));
    const TTestAnswer answer = ComposeTestAnswer(windows, 0, {}, Program("C:\\TB", true, true));
    EXPECT_NE(answer.text.find("Page 9 "), std::string::npos);
    EXPECT_EQ(answer.text.find("Page 10 "), std::string::npos);
    EXPECT_NE(answer.text.find("\u2022 and 2 more windows.\r\n"), std::string::npos);
    EXPECT_NE(answer.text.find(kEllipsis + "\" (firefox.exe)"), std::string::npos);
    EXPECT_GE(CountChars(answer.text), 0);
    EXPECT_LT(answer.text.size(), 4000u);  // a box, not a page

    // Leaves the held window and 11 others: ten are listed and one is left over, which has its own
    // wording without "windows".
    windows.resize(12);  // one over the ten beside the held one
    EXPECT_NE(ComposeTestAnswer(windows, 0, {}, Program("C:\\TB", true, true)).text.find("\u2022 and 1 more.\r\n"),
              std::string::npos);
}

// The titles the answer names are the ones the agent's rule takes, and the ones it says are refused are so.
TEST(ComposeTestAnswer, TheTitlesItNamesAreTheRulesOwn) {
    // Title mode with an added title, so the answer names both kinds of accepted title: the
    // endings and the whole titles, "My Mail" among them.
    const TRule rule{false, "thunderbird.exe", "My Mail"};
    const std::string text = ComposeTestAnswer({kBrowser}, kNone, rule, Program("C:\\TB", true, true)).text;
    // Collects the quoted strings between two marks in the answer. If the first mark is missing,
    // begin and end are both npos and the result is empty, which the size checks below turn into a
    // failure.
    const auto quotedIn = [&](const std::string& from, const std::string& to) {
        std::vector<std::string> found;
        const std::size_t begin = text.find(from), end = text.find(to, begin);
        for (std::size_t at = text.find('"', begin); at < end; at = text.find('"', at)) {
            const std::size_t close = text.find('"', at + 1);
            found.push_back(text.substr(at + 1, close - at - 1));
            // Steps past the closing quote, so that the loop's next find stops at the next opening
            // quote and not at this closing one.
            at = close + 1;
        }
        return found;
    };
    // Runs the agent's own rule on a title. The program name is left empty, as the rule is in
    // title mode and the verdicts expected below depend on the title alone.
    const auto judge = [&](const std::string& title) {
        return JudgeWindow("MozillaWindowClass", plat::WindowTitle{title, title}, rule, [] { return std::string(); });
    };
    const auto endings = quotedIn("does not end in", ".\r\n");
    // ASSERT and not EXPECT: with an empty list the loop below would check nothing and pass.
    ASSERT_EQ(endings.size(), 2u) << text;
    for (const auto& ending : endings) {
        EXPECT_NE(judge("Inbox " + ending).Rank, rkNone) << ending;
        // One blank after the ending is enough for a refusal, so the ending has to be the very
        // last part of the title.
        EXPECT_EQ(judge("Inbox " + ending + " ").Why, wyTitle) << ending;
    }
    // Stops at "(AddTitle", which follows the added title, so the four are the three built-in ones
    // and "My Mail".
    const auto wholes = quotedIn("Whole titles taken as well:", "(AddTitle");
    ASSERT_EQ(wholes.size(), 4u) << text;
    for (const auto& whole : wholes) {
        EXPECT_EQ(judge(whole).Rank, rkMain) << whole;
        // A whole title must match from its start: "Re: Mozilla Thunderbird" is refused, as it
        // also lacks the "- " that the accepted endings begin with.
        EXPECT_EQ(judge("Re: " + whole).Why, wyTitle) << whole;
    }
}

using WindowTest = FakeTest;

// The test on the desktop as it is: the dialog's values, AddTitle as saved, exe names shown in Unicode, and
// nothing written.
TEST_F(WindowTest, RunsTheAgentsSearchWithTheDialogsValuesAndWritesNothing) {
    // ExeCheck and TBExe contradict the values passed to RunWindowTest on purpose; only AddTitle
    // may have an effect here.
    Settings("AddTitle=My Mail\r\nExeCheck=1\r\nTBExe=saved.exe\r\n");
    auto& w = fake::world();
    w.processes = {{7, "firefox.exe"}, {8, "thunderbird.exe"}, {9, "Th\xC3\xA9odore.exe"}};
    w.AddWindow("Shell_TrayWnd", "", 1);
    w.AddWindow("MozillaWindowClass", "Start Page - Firefox", 7);
    w.AddWindow("MozillaWindowClass", "Write: (no subject) - Thunderbird", 8);
    // Taken in title mode through AddTitle. The compose window comes earlier but ranks lower, and
    // the Inbox window further down is reported as also looking like the main window.
    w.AddWindow("MozillaUIWindowClass", "My Mail", 8);
    w.AddWindow("MozillaWindowClass", "Inbox - Mozilla Thunderbird", 9);
    w.AddFolder("C:\\TB");
    w.AddFile("C:\\TB\\thunderbird.exe", "");
    // Empties the log after the setup, so that the check for writes at the end sees only what the
    // two runs did.
    w.calls.clear();

    // Title mode, though the saved settings say exe names: the dialog's values count.
    TTestAnswer answer = RunWindowTest({false, "thunderbird.exe", "C:\\TB"});
    EXPECT_TRUE(answer.windowFound);
    EXPECT_TRUE(answer.programFound);
    // A reference, so it follows answer when that is assigned again; the second run's checks
    // therefore read answer.text directly.
    const std::string& t = answer.text;
    EXPECT_NE(t.find("would take it:\r\n\u2022 \"My Mail\" (thunderbird.exe)"), std::string::npos) << t;
    EXPECT_NE(t.find("\"Start Page - Firefox\" (firefox.exe)\r\n    its title does not end in"), std::string::npos) << t;
    EXPECT_NE(t.find("\"Inbox - Mozilla Thunderbird\" (Th\xC3\xA9odore.exe)\r\n    also looks like"), std::string::npos) << t;
    EXPECT_NE(t.find("C:\\TB\\thunderbird.exe\r\nThis file exists."), std::string::npos) << t;

    // Exe-name mode with a name typed but not saved.
    answer = RunWindowTest({true, "Th\xC3\xA9odore.exe", "C:\\TB\\"});
    EXPECT_NE(answer.text.find("would take it:\r\n\u2022 \"Inbox - Mozilla Thunderbird\" (Th\xC3\xA9odore.exe)"),
              std::string::npos)
        << answer.text;
    EXPECT_NE(answer.text.find("(firefox.exe)\r\n    its program is \"firefox.exe\", not \"Th\xC3\xA9odore.exe\""),
              std::string::npos)
        << answer.text;
    EXPECT_NE(answer.text.find("C:\\TB\\Th\xC3\xA9odore.exe\r\nThis file does not exist."), std::string::npos)
        << answer.text;

    // rfind with position 0 can only match at the start, so this says that no logged call begins
    // with "ProfileWrite".
    for (const auto& call : w.calls) EXPECT_NE(call.rfind("ProfileWrite", 0), 0u) << call;
    EXPECT_EQ(w.FileContent(std::string(kFolder) + "MPerch.ini"),
              "[M-Perch]\r\nAddTitle=My Mail\r\nExeCheck=1\r\nTBExe=saved.exe\r\n");
}

TEST_F(WindowTest, WithoutProcessListOrSettingsFileTheAnswerStaysClear) {
    auto& w = fake::world();
    // The title would pass in title mode, but the exe name check needs the owner's name. An
    // unknown owner counts as a mismatch, so the window is refused and the reason says why.
    w.toolHelp = false;  // no owner can be named
    w.AddWindow("MozillaWindowClass", "Inbox - Mozilla Thunderbird", 8);
    TTestAnswer answer = RunWindowTest({true, "thunderbird.exe", "D:\\Gone"});
    EXPECT_FALSE(answer.windowFound);
    EXPECT_FALSE(answer.programFound);
    EXPECT_NE(answer.text.find("\"Inbox - Mozilla Thunderbird\" (program unknown)\r\n    its program is unknown, not "
                               "\"thunderbird.exe\""),
              std::string::npos)
        << answer.text;
    EXPECT_NE(answer.text.find("D:\\Gone\\thunderbird.exe\r\nThe folder \"D:\\Gone\" does not exist."),
              std::string::npos)
        << answer.text;
    EXPECT_TRUE(w.files.empty());  // no settings file made by reading AddTitle
}

}  // namespace

namespace {

// Leading blanks survive, as they indent a line under the one above, while a tab inside becomes a
// single blank. The path's 400 letters must be cut to a run shorter than 300, with the ellipsis as
// the end of its line.
TEST(ComposeUnreadSection, HeadingThenEachLineCutToAScreen) {
    const std::string longPath = "C:\\" + Repeat("p", 400) + "\\INBOX.msf";
    const std::string t = ComposeUnreadSection({"Profile folder: C:\\P", "    a\tb", longPath});
    EXPECT_EQ(t.rfind("Unread mail (the count on the icon):\r\nProfile folder: C:\\P\r\n    a b\r\nC:\\ppp", 0), 0u) << t;
    EXPECT_NE(t.find(kEllipsis + "\r\n"), std::string::npos);
    EXPECT_EQ(t.find(Repeat("p", 300)), std::string::npos);
}

// The section as the button gives it, after the program: the profile the agent would read and each folder, or
// why there is none; nothing is written.
TEST_F(WindowTest, SaysWhereTheUnreadCountComesFrom) {
    auto& w = fake::world();
    const std::string root = "C:\\Users\\me\\AppData\\Roaming\\Thunderbird";
    const std::string profile = root + "\\Profiles\\p.work";
    w.AddFolder(profile);
    w.AddFolder(profile + "\\Mail\\pop.example.com");
    // The prefs lead from the account to its server and on to the mail folder: account a has
    // server s, whose directory-rel puts [ProfD], the profile folder, before Mail/pop.example.com.
    // The server's name, Work, is what the answer shows.
    w.AddFile(profile + "\\prefs.js",
              "user_pref(\"mail.accountmanager.accounts\", \"a\");\nuser_pref(\"mail.account.a.server\", \"s\");\n"
              "user_pref(\"mail.server.s.directory-rel\", \"[ProfD]Mail/pop.example.com\");\n"
              "user_pref(\"mail.server.s.name\", \"Work\");\n");
    // Column A2 is declared as numNewMsgs and its value b is hexadecimal, which gives the 11
    // unread expected below.
    w.AddFile(profile + "\\Mail\\pop.example.com\\Inbox.msf",
              "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n< <(a=c)> (9F=ns:msg:db:row:scope:dbfolderinfo:all)(A2=numNewMsgs)>"
              "{1:^9F [1(^A2=b)]}\n");
    const struct {
        const char* name;
        // nullptr means that profiles.ini doesn't exist for this case. The last case needs none,
        // because its settings name the profile folder directly.
        const char* ini;
        TUnreadSettings unread;
        std::vector<std::string> says;
    } cases[] = {
        {"no profiles.ini", nullptr, {}, {"No profile folder: " + root + "\\profiles.ini cannot be read"}},
        {"no profile of that name", "[Profile0]\nName=work\nPath=Profiles/p.work\n", {"", "home", "", ""},
         {"profiles.ini has no profile named \"home\"."}},
        {"the name matched", "[Profile0]\nName=work\nPath=Profiles/p.work\n", {"", "Work", "", ""},
         {"Profile folder (the profile named \"work\" in profiles.ini): " + profile,
          "\u2022 Work, Inbox: 11 unread\r\n    " + profile + "\\Mail\\pop.example.com\\Inbox.msf\r\n",
          "Total: 11 unread."}},
        {"a folder it cannot count", nullptr, {profile, "", "", "pop.example.com/Sent"},
         {"(ProfilePath in MPerch.ini): " + profile, "Work, Sent: unknown\r\n    no summary file Sent.msf in"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what an earlier case added, so that a nullptr case really runs without the file.
        // The key is the path in lower case.
        w.files.erase("c:\\users\\me\\appdata\\roaming\\thunderbird\\profiles.ini");
        if (c.ini) w.AddFile(root + "\\profiles.ini", c.ini);
        // Taken after the case's own profiles.ini is added, so a different count afterwards can
        // only come from the run.
        const std::size_t files = w.files.size();
        const TTestAnswer answer = RunWindowTest({false, "thunderbird.exe", ""}, c.unread);
        const std::string& t = answer.text;
        const std::size_t section = t.find("\r\n\r\nUnread mail (the count on the icon):\r\n");
        // Has to stop the test here: with npos the order check below would hold without proving
        // anything.
        ASSERT_NE(section, std::string::npos) << t;
        EXPECT_LT(t.find("M-Perch starts Thunderbird as:"), section);
        // Searches from the start of the section, so the same words in the part about windows or
        // the program don't count.
        for (const auto& part : c.says) EXPECT_NE(t.find(part, section), std::string::npos) << part << "\n" << t;
        // A message box would show a final line break as an empty last line.
        EXPECT_NE(t.substr(t.size() - 2), "\r\n") << t;
        EXPECT_EQ(w.files.size(), files);
    }
}

}  // namespace
