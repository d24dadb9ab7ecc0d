// The unread count on the real MPerch.exe's icon: a profile made here, its summary file appended to as
// Thunderbird appends, and a taskbar stand-in that receives the icon's data as the system delivers it to the
// shell (the tip, a balloon and the picture's bits), so what a user would see can be read; so are the bundled
// languages' texts there and in the about box.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "MorkText.h"
#include "PlatText.h"
#include "PlatWinText.h"
#include "StandIn.h"
#include "TaskbarWindow.h"

namespace {

using wintest::HereFolder;
using wintest::WaitFor;
using wintest::WriteFile;

void Append(const std::string& path, const std::string& bytes) {
    if (FILE* f = std::fopen(path.c_str(), "ab")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// Takes the place of the shell's taskbar window: the icon calls reach it as WM_COPYDATA, and it keeps each.
class RecordingTray {
public:
    RecordingTray()
        : tray_([this](const COPYDATASTRUCT& data) -> LRESULT {
              std::lock_guard<std::mutex> lock(mutex_);
              calls_.emplace_back(static_cast<const char*>(data.lpData), data.cbData);
              return TRUE;
          }) {}

    // The tip of the last call that carried one: from "Mailperch" to its terminating zero.
    std::string Tip() const {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = calls_.rbegin(); it != calls_.rend(); ++it) {
            const std::string tip = TipIn(*it);
            if (!tip.empty()) return tip;
        }
        return {};
    }
    // The colour bits of the last call's picture: the payload ends with them, size * size pixels of 32 bits,
    // after the record (960 bytes and more) and the mask.
    std::string Picture(int size) const {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::size_t n = static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4;
        if (calls_.empty() || calls_.back().size() < n + 960) return {};
        return calls_.back().substr(calls_.back().size() - n);
    }

    // Whether a call carried this UTF-8 text (a balloon's, say), as its UTF-16 characters.
    bool Carried(const std::string& text) const {
        const std::u16string wide = plat::Utf8ToUtf16(text);
        const std::string bytes(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& c : calls_)
            if (c.find(bytes) != std::string::npos) return true;
        return false;
    }

    // The sizes of the calls kept, for a failure's message.
    std::string Sizes() const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string out;
        for (const auto& c : calls_) out += std::to_string(c.size()) + " ";
        return out;
    }

private:
    // UTF-8.
    static std::string TipIn(const std::string& payload) {
        const std::string start("M\0a\0i\0l\0p\0e\0r\0c\0h\0", 18);
        const auto at = payload.find(start);
        if (at == std::string::npos) return {};
        std::u16string tip;
        for (std::size_t i = at; i + 1 < payload.size(); i += 2) {
            const auto unit = static_cast<char16_t>(static_cast<unsigned char>(payload[i]) |
                                                    static_cast<unsigned char>(payload[i + 1]) << 8);
            if (unit == 0) break;
            tip += unit;
        }
        return plat::Utf16ToUtf8(tip);
    }
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    // Last: its thread ends before what it records into goes.
    wintest::TaskbarWindow tray_;
};

// The threads a process runs now.
int ThreadsOf(DWORD pid) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    int threads = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        threads += entry.th32OwnerProcessID == pid ? 1 : 0;
    CloseHandle(snapshot);
    return threads;
}

using mork_text::Group;
using mork_text::SummaryFile;

class AgentUnreadE2E : public ::testing::Test {
protected:
    std::string run, profile, inbox;
    wintest::UniqueProcess agent;
    int iconSize = GetSystemMetrics(SM_CXSMICON);

    void SetUp() override {
        // The profile's mail folder runs deep: kept short, whatever the clone's path.
        run = wintest::ShortRunFolder("mperch_unread_run");
        profile = run + "profile\\";
        const std::string mail = profile + "ImapMail\\mail.example.org\\";
        inbox = mail + "INBOX.msf";
        for (const std::string& folder : {run, profile, profile + "ImapMail\\", mail})
            CreateDirectoryA(folder.c_str(), nullptr);
        CopyFileA((HereFolder() + "agent\\" MPERCH_AGENT_EXE).c_str(), (run + "MPerch.exe").c_str(), FALSE);
        WriteFile(profile + "prefs.js",
                  "user_pref(\"mail.accountmanager.accounts\", \"account1\");\n"
                  "user_pref(\"mail.account.account1.server\", \"server1\");\n"
                  "user_pref(\"mail.server.server1.type\", \"imap\");\n"
                  "user_pref(\"mail.server.server1.hostname\", \"mail.example.org\");\n"
                  "user_pref(\"mail.server.server1.name\", \"Work\");\n"
                  "user_pref(\"mail.server.server1.directory-rel\", \"[ProfD]ImapMail/mail.example.org\");\n");
    }
    void TearDown() override {
        if (agent && WaitForSingleObject(agent.get(), 0) == WAIT_TIMEOUT) {
            TerminateProcess(agent.get(), 1);
            WaitForSingleObject(agent.get(), 15000);  // ended before the next test starts its own
        }
    }

    // No Thunderbird to find and no check or slow look within a test's time: what changes the icon is the watch.
    void StartAgent(const std::string& settings) {
        // The test's settings first: of two lines with one key the first counts.
        WriteFile(run + "MPerch.ini", "[M-Perch]\r\n" + settings + "ThunderbirdPath=" + run + "tb\\\r\nHotkey=0\r\n"
                                          "CheckInterval=60000\r\nProfilePath=" + profile + "\r\n");
        std::string commandLine = "\"" + run + "MPerch.exe\"";
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        ASSERT_TRUE(CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, run.c_str(), &si, &pi));
        CloseHandle(pi.hThread);
        agent = wintest::UniqueProcess(pi.hProcess);
        ASSERT_TRUE(WaitFor([] { return FindWindowA("MPerch", "MPerch") != nullptr; }));
        // Answered once the start sequence, the first read of the count included, has run.
        DWORD_PTR result = 0;
        SendMessageTimeoutA(FindWindowA("MPerch", "MPerch"), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
    }

    // Whether the picture carries the badge's red at its bottom right and differs from the plain one.
    bool Badged(const std::string& picture, const std::string& plain) const {
        if (picture.empty() || picture == plain) return false;
        int red = 0;
        for (int y = iconSize / 2; y < iconSize; ++y)
            for (int x = iconSize / 2; x < iconSize; ++x) {
                const auto* p = reinterpret_cast<const unsigned char*>(picture.data()) + (y * iconSize + x) * 4;
                red += p[2] > 160 && p[1] < 80 && p[0] < 80;  // B, G, R in memory
            }
        return red >= iconSize / 2;
    }
};

TEST_F(AgentUnreadE2E, TheWatchBringsAppendedCountsToTipAndBadgeAndAHalfGroupWaitsForItsEnd) {
    WriteFile(inbox, SummaryFile(0));
    RecordingTray tray;
    StartAgent("");
    ASSERT_TRUE(WaitFor([&] { return tray.Tip() == "Mailperch"; })) << tray.Tip();
    const std::string plain = tray.Picture(iconSize);
    ASSERT_FALSE(plain.empty()) << tray.Sizes();

    // New mail: Thunderbird appends a group; no timer runs within this time, only the watch can tell.
    Append(inbox, Group(2, 5));
    EXPECT_TRUE(WaitFor([&] { return tray.Tip() == "Mailperch\n5 unread\nWork: 5"; }, 2000)) << tray.Tip();
    EXPECT_TRUE(Badged(tray.Picture(iconSize), plain));

    // A group still being written counts for nothing; the watch has fired for it, and the count stays.
    Append(inbox, Group(3, 7, false));
    EXPECT_FALSE(WaitFor([&] { return tray.Tip() != "Mailperch\n5 unread\nWork: 5"; }, 1500)) << tray.Tip();
    Append(inbox, "@$$}3}@\n");
    EXPECT_TRUE(WaitFor([&] { return tray.Tip() == "Mailperch\n7 unread\nWork: 7"; }, 2000)) << tray.Tip();

    // Everything read on another device: the plain picture and tip again.
    Append(inbox, Group(4, 0));
    EXPECT_TRUE(WaitFor([&] { return tray.Tip() == "Mailperch"; }, 2000)) << tray.Tip();
    EXPECT_EQ(tray.Picture(iconSize), plain);
}

// On Wine every thread holds about 1 MB of resident memory. The count's thread waits on its watches
// itself: with one account the agent runs the window's thread and the count's, no others (the system's thread
// pool had added two), before and after a notice.
TEST_F(AgentUnreadE2E, WithOneAccountTheCountRunsOnOneThreadOfItsOwn) {
    WriteFile(inbox, SummaryFile(2));
    RecordingTray tray;
    StartAgent("");
    ASSERT_TRUE(WaitFor([&] { return tray.Tip() == "Mailperch\n2 unread\nWork: 2"; }, 5000)) << tray.Tip();
    const DWORD pid = GetProcessId(agent.get());
    EXPECT_EQ(ThreadsOf(pid), 2);
    Append(inbox, Group(2, 3));
    ASSERT_TRUE(WaitFor([&] { return tray.Tip() == "Mailperch\n3 unread\nWork: 3"; }, 2000)) << tray.Tip();
    EXPECT_EQ(ThreadsOf(pid), 2);
}

TEST_F(AgentUnreadE2E, UnreadShowOffGivesThePlainIconAndTip) {
    WriteFile(inbox, SummaryFile(12));
    RecordingTray tray;
    StartAgent("UnreadShow=0\r\n");
    ASSERT_TRUE(WaitFor([&] { return !tray.Tip().empty(); }));
    const std::string plain = tray.Picture(iconSize);
    ASSERT_FALSE(plain.empty()) << tray.Sizes();
    EXPECT_EQ(tray.Tip(), "Mailperch");
    EXPECT_FALSE(Badged(plain, std::string()));
    // Nothing watches the file: a change leaves the icon alone.
    Append(inbox, Group(2, 13));
    EXPECT_FALSE(WaitFor([&] { return tray.Tip() != "Mailperch"; }, 1500)) << tray.Tip();
}

// A text of a bundled language file, UTF-8, as the platform reads it.
std::string BundledText(const std::string& language, const char* key) {
    const std::wstring file = plat::Wide(HereFolder() + "MPerch-lang\\" + language + ".ini");
    wchar_t text[260] = {};
    GetPrivateProfileStringW(L"M-Perch", plat::Wide(key).c_str(), L"", text, 260, file.c_str());
    return plat::NarrowZ(text);
}

std::string Replaced(std::string text, const std::string& value) {
    text.replace(text.find("%1"), 2, value);
    return text;
}

// Each bundled language the real agent reads from its folder and shows in the user's script: the tooltip's
// unread line, the balloon of a hotkey taken (the words around the keys), and the about box with the credit of
// the languages made for this project (German: none).
TEST_F(AgentUnreadE2E, EachLanguageShowsItsTextsInTheTipTheBalloonAndTheAboutBox) {
    const char* const languages[] = {"Russian", "Polish", "Czech", "Ukrainian", "Japanese", "Chinese (Simplified)",
                                     "Turkish", "Greek", "German"};
    CreateDirectoryA((run + "MPerch-lang").c_str(), nullptr);
    WriteFile(inbox, SummaryFile(5));
    // Taken here first, so the agent's registration is refused.
    ASSERT_TRUE(RegisterHotKey(nullptr, 0x7A12, MOD_ALT, 'J')) << "Alt+J is already taken in this desktop";
    for (const std::string language : languages) {
        SCOPED_TRACE(language);
        const std::string file = "MPerch-lang\\" + language + ".ini";
        ASSERT_TRUE(CopyFileW(plat::Wide(HereFolder() + file).c_str(), plat::Wide(run + file).c_str(), FALSE));
        const std::string unread = BundledText(language, "Unread"), taken = BundledText(language, "HotkeyTaken");
        ASSERT_NE(unread.find("%1"), std::string::npos) << unread;
        ASSERT_NE(taken.find("%1"), std::string::npos) << taken;
        {
            RecordingTray tray;
            StartAgent("Language=" + language + "\r\nHotkey=1\r\nHotkeyMod=ALT\r\nHotkeyKey=J\r\n");
            EXPECT_TRUE(WaitFor([&] { return tray.Tip() == "Mailperch\n" + Replaced(unread, "5") + "\nWork: 5"; }))
                << tray.Tip();
            const std::string before = taken.substr(0, taken.find("%1")), after = taken.substr(taken.find("%1") + 2);
            EXPECT_TRUE(WaitFor([&] { return tray.Carried(before) && tray.Carried(after); })) << taken;

            PostMessageA(FindWindowA("MPerch", "MPerch"), WM_COMMAND, 7, 0);
            HWND about = nullptr;
            ASSERT_TRUE(WaitFor([&] { return (about = wintest::ShownBoxOf(GetProcessId(agent.get()), "Mailperch")); }));
            const std::string texts = wintest::ChildTexts(about);
            const bool credited = language != "German";
            EXPECT_EQ(texts.find("Translation by the Mailperch team, made for Mailperch") != std::string::npos, credited)
                << texts;
            PostMessageA(about, WM_COMMAND, IDOK, 0);
            ASSERT_TRUE(WaitFor([&] { return !IsWindow(about); }));
            PostMessageA(FindWindowA("MPerch", "MPerch"), WM_CLOSE, 0, 0);
            ASSERT_EQ(WaitForSingleObject(agent.get(), 15000), WAIT_OBJECT_0);
        }
        DeleteFileW(plat::Wide(run + file).c_str());
    }
    UnregisterHotKey(nullptr, 0x7A12);
}

// A folder below the account's is not watched itself (an open watch would keep Thunderbird
// from renaming or moving it); Wine reports nothing from below a watched folder, so here only the safety net's
// stamps tell of the change: within its period, with no notice at all.
TEST_F(AgentUnreadE2E, TheSafetyNetBringsAChangeNoNoticeToldOfWithinItsPeriod) {
    const std::string lists = profile + "ImapMail\\mail.example.org\\INBOX.sbd\\";
    const std::string renamed = profile + "ImapMail\\mail.example.org\\INBOX2.sbd\\";
    // What an earlier run in this folder left.
    DeleteFileA((renamed + "Lists.msf").c_str());
    RemoveDirectoryA(renamed.c_str());
    CreateDirectoryA(lists.c_str(), nullptr);
    WriteFile(lists + "Lists.msf", SummaryFile(1));
    WriteFile(inbox, SummaryFile(0));
    RecordingTray tray;
    StartAgent("UnreadFolders=mail.example.org/INBOX/Lists\r\n");
    ASSERT_TRUE(WaitFor([&] { return tray.Tip() == "Mailperch\n1 unread\nWork: 1"; }, 5000)) << tray.Tip();
    Append(lists + "Lists.msf", Group(2, 4));
    const DWORD appended = GetTickCount();
    EXPECT_TRUE(WaitFor([&] { return tray.Tip() == "Mailperch\n4 unread\nWork: 4"; }, 16000)) << tray.Tip();
    // The net's period (10 s) and the read; the machine may be loaded.
    EXPECT_LT(GetTickCount() - appended, 12000u);
    // The folder is not held: it can be renamed while the agent runs, and the count follows it by name.
    EXPECT_TRUE(MoveFileA((profile + "ImapMail\\mail.example.org\\INBOX.sbd").c_str(),
                          (profile + "ImapMail\\mail.example.org\\INBOX2.sbd").c_str()));
}

// A Local Folders Inbox made while the agent runs, and an account added to prefs.js, each within 2 s
// of Thunderbird's file, told by the notice of a watched folder (the account's, the profile's).
TEST_F(AgentUnreadE2E, ALocalInboxAndAnAccountAddedWhileTheAgentRunsAreCountedWithin2s) {
    const std::string local = profile + "Mail\\Local Folders\\", other = profile + "ImapMail\\other.example.org\\";
    for (const std::string& folder : {profile + "Mail\\", local, other}) CreateDirectoryA(folder.c_str(), nullptr);
    // What an earlier run in this folder left.
    DeleteFileA((local + "Inbox.msf").c_str());
    DeleteFileA((other + "INBOX.msf").c_str());
    const std::string accounts =
        "user_pref(\"mail.account.account2.server\", \"server2\");\n"
        "user_pref(\"mail.server.server2.type\", \"none\");\n"
        "user_pref(\"mail.server.server2.hostname\", \"Local Folders\");\n"
        "user_pref(\"mail.server.server2.name\", \"Home\");\n"
        "user_pref(\"mail.server.server2.directory-rel\", \"[ProfD]Mail/Local Folders\");\n"
        "user_pref(\"mail.server.server1.type\", \"imap\");\n"
        "user_pref(\"mail.server.server1.hostname\", \"mail.example.org\");\n"
        "user_pref(\"mail.server.server1.name\", \"Work\");\n"
        "user_pref(\"mail.server.server1.directory-rel\", \"[ProfD]ImapMail/mail.example.org\");\n"
        "user_pref(\"mail.account.account1.server\", \"server1\");\n";
    WriteFile(profile + "prefs.js", "user_pref(\"mail.accountmanager.accounts\", \"account1,account2\");\n" + accounts);
    WriteFile(inbox, SummaryFile(2));
    RecordingTray tray;
    StartAgent("");
    ASSERT_TRUE(WaitFor([&] { return tray.Tip() == "Mailperch\n2 unread\nWork: 2"; }, 5000)) << tray.Tip();

    WriteFile(local + "Inbox.msf", SummaryFile(3));
    DWORD written = GetTickCount();
    ASSERT_TRUE(WaitFor([&] { return tray.Tip() == "Mailperch\n5 unread\nHome: 3\nWork: 2"; }, 9000)) << tray.Tip();
    EXPECT_LT(GetTickCount() - written, 2000u);

    WriteFile(other + "INBOX.msf", SummaryFile(1));
    WriteFile(profile + "prefs.js",
              "user_pref(\"mail.accountmanager.accounts\", \"account1,account2,account3\");\n" + accounts +
                  "user_pref(\"mail.account.account3.server\", \"server3\");\n"
                  "user_pref(\"mail.server.server3.type\", \"imap\");\n"
                  "user_pref(\"mail.server.server3.hostname\", \"other.example.org\");\n"
                  "user_pref(\"mail.server.server3.name\", \"Other\");\n"
                  "user_pref(\"mail.server.server3.directory-rel\", \"[ProfD]ImapMail/other.example.org\");\n");
    written = GetTickCount();
    ASSERT_TRUE(WaitFor([&] { return tray.Tip() == "Mailperch\n6 unread\nHome: 3\nWork: 2\nOther: 1"; }, 9000))
        << tray.Tip();
    EXPECT_LT(GetTickCount() - written, 2000u);
}

// A first read of a large summary file runs on the count's thread; the window answers meanwhile.
TEST_F(AgentUnreadE2E, WhileALargeSummaryFileIsReadTheWindowAnswersAtOnce) {
    // About 60 MB of message rows before the folder-info row, as a large Inbox has (MPERCH_E2E_BIG_MB another
    // size, for docs/performance.md).
    const char* sizeText = std::getenv("MPERCH_E2E_BIG_MB");
    const int megabytes = sizeText && std::atoi(sizeText) > 0 ? std::atoi(sizeText) : 60;
    std::string body = SummaryFile(0);
    body.resize(body.find("[1:^9F"));
    std::string rows;
    for (int i = 0; i < 20000; ++i) rows += "[" + std::to_string(i + 2) + "(^81=a subject of some length here)(^82=<id" + std::to_string(i) + "@example.org>)]\n";
    {
        FILE* f = std::fopen(inbox.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(body.data(), 1, body.size(), f);
        for (int i = 0; i < megabytes * 1024 * 1024 / static_cast<int>(rows.size()) + 1; ++i) std::fwrite(rows.data(), 1, rows.size(), f);
        const std::string info = "[1:^9F(^A1=9)(^A2=8)]\n";
        std::fwrite(info.data(), 1, info.size(), f);
        std::fclose(f);
    }
    RecordingTray tray;
    StartAgent("");
    const HWND window = FindWindowA("MPerch", "MPerch");
    DWORD longest = 0;
    int pings = 0;
    const bool counted = WaitFor([&] {
        const DWORD before = GetTickCount();
        DWORD_PTR result = 0;
        SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
        longest = std::max<DWORD>(longest, GetTickCount() - before);
        ++pings;
        return tray.Tip() == "Mailperch\n8 unread\nWork: 8";
    }, 120000);
    EXPECT_TRUE(counted) << tray.Tip();
    std::printf("window answered %d pings during the read, the longest in %lu ms\n", pings, static_cast<unsigned long>(longest));
    EXPECT_LT(longest, 250u);
    DeleteFileA(inbox.c_str());
}

}  // namespace
