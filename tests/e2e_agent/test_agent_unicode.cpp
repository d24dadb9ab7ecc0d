// The real MPerch.exe in a folder whose name the ANSI code page cannot hold (the prefix runs in Windows-1252),
// as under a Cyrillic, Greek or Chinese user name: it reads its settings and language file there, in the
// encodings an editor or the dialog may have saved them, starts Thunderbird from such a folder and shows the
// texts in their own script.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "PlatText.h"
#include "PlatWinText.h"
#include "StandIn.h"

namespace {

using plat::Narrow;
using plat::Wide;

using wintest::WaitFor;

void WriteBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

enum class Form { Ansi, Utf16, Utf8Bom, Utf8 };

// The UTF-8 text in the file form asked for; Ansi is Windows-1252, the prefix's code page.
std::string Encode(const std::string& utf8, Form form) {
    switch (form) {
        case Form::Ansi: return Narrow(Wide(utf8), 1252);
        case Form::Utf8Bom: return "\xEF\xBB\xBF" + utf8;
        case Form::Utf8: return utf8;
        case Form::Utf16: {
            const std::u16string wide = plat::Utf8ToUtf16(utf8);
            std::string bytes = "\xFF\xFE";
            for (char16_t unit : wide) {
                bytes += static_cast<char>(unit & 0xFF);
                bytes += static_cast<char>(unit >> 8);
            }
            return bytes;
        }
    }
    return utf8;
}


struct Found {
    DWORD pid = 0;
    HWND window = nullptr;
};

BOOL CALLBACK FindShownThunderbird(HWND hwnd, LPARAM lParam) {
    wchar_t cls[64] = {}, title[256] = {};
    GetClassNameW(hwnd, cls, 64);
    GetWindowTextW(hwnd, title, 256);
    const std::wstring text = title;
    const std::wstring ending = L"Mozilla Thunderbird";
    if (std::wstring(cls) != L"MozillaWindowClass" || !IsWindowVisible(hwnd) || text.size() < ending.size() ||
        text.compare(text.size() - ending.size(), ending.size(), ending) != 0)
        return TRUE;
    reinterpret_cast<Found*>(lParam)->window = hwnd;
    return FALSE;
}

TEST(AgentInAnyFolder, SettingsLaunchAndTextsFromAFolderTheCodePageCannotName) {
    const struct {
        const char* name;      // of the folder, UTF-8
        Form settings, language;
        std::string translator;  // UTF-8; must fit Windows-1252 where the language file is ANSI
    } cases[] = {
        {"\xD0\x9F\xD1\x91\xD1\x82\xD1\x80", Form::Utf16, Form::Utf16, "\xD0\x9F\xD1\x91\xD1\x82\xD1\x80"},  // Пётр
        {"\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1", Form::Utf8Bom, Form::Utf8,
         "\xCE\x9D\xCE\xAF\xCE\xBA\xCE\xB7"},                                            // Αθήνα, Νίκη
        {"\xE6\x9D\xB1\xE4\xBA\xAC", Form::Utf8, Form::Ansi, "J\xC3\xBCrgen M\xC3\xBCller"},  // 東京, a user's ANSI file
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wintest::EndProcessesNamed("thunderbird.exe");
        const std::string run = wintest::RunFolder(std::string("e2e_agent_") + c.name);
        const std::wstring wrun = Wide(run);
        CreateDirectoryW(wrun.c_str(), nullptr);
        CreateDirectoryW((wrun + L"tb").c_str(), nullptr);
        CreateDirectoryW((wrun + L"MPerch-lang").c_str(), nullptr);
        ASSERT_TRUE(CopyFileW(Wide(wintest::HereFolder() + "agent\\" MPERCH_AGENT_EXE).c_str(),
                              (wrun + L"MPerch.exe").c_str(), FALSE));
        ASSERT_TRUE(CopyFileW(Wide(wintest::StandInPath("thunderbird.exe")).c_str(),
                              (wrun + L"tb\\thunderbird.exe").c_str(), FALSE));
        WriteBytes(wrun + L"MPerch.ini",
                   Encode("[M-Perch]\r\nThunderbirdPath=" + run + "tb\r\nOnStart=1\r\nLanguage=Mine\r\nHotkey=0\r\n",
                          c.settings));
        WriteBytes(wrun + L"MPerch-lang\\Mine.ini",
                   Encode("[M-Perch]\r\nAboutMP=\xC3\x9C" "ber\r\nTranslatedBy=" + c.translator + "\r\n", c.language));

        std::wstring commandLine = L"\"" + wrun + L"MPerch.exe\"";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, wrun.c_str(), &si,
                                   &pi));
        CloseHandle(pi.hThread);
        wintest::UniqueProcess agent(pi.hProcess);
        ASSERT_TRUE(WaitFor([] { return FindWindowA("MPerch", "MPerch") != nullptr; }));
        HWND agentWindow = FindWindowA("MPerch", "MPerch");

        // OnStart=1 and ThunderbirdPath from the settings file beside it: the start goes to the folder named there.
        Found tb;
        EXPECT_TRUE(WaitFor([&] {
            tb.window = nullptr;
            EnumWindows(FindShownThunderbird, reinterpret_cast<LPARAM>(&tb));
            return tb.window != nullptr;
        })) << "the agent did not start Thunderbird from " << run;

        // The language file beside it, its translator's name shown as written.
        PostMessageA(agentWindow, WM_COMMAND, 7, 0);
        HWND about = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (about = wintest::ShownBoxOf(pi.dwProcessId, "Mailperch")) != nullptr; }));
        const std::string texts = wintest::ChildTexts(about);
        EXPECT_NE(texts.find("Translation by " + c.translator), std::string::npos) << texts;
        PostMessageA(about, WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(about); }));

        DWORD_PTR result = 0;
        SendMessageTimeoutA(agentWindow, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
        EXPECT_EQ(WaitForSingleObject(agent.get(), 5000), WAIT_OBJECT_0);
        wintest::EndProcessesNamed("thunderbird.exe");
    }
}

}  // namespace
