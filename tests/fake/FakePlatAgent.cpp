#include "FakePlatAgent.h"

#include <algorithm>

#include "FakePlat.h"

namespace fake {

namespace {

AgentWorld g_agent;
std::uintptr_t g_nextHandle = 0x1000;

void Record(const std::string& line) { world().calls.push_back(line); }
std::string N(std::uintptr_t v) { return std::to_string(v); }

bool WindowExists(plat::Window window) {
    const auto& windows = world().windows;
    return std::any_of(windows.begin(), windows.end(), [&](const FakeWindow& w) { return w.handle == window; });
}

}  // namespace

AgentWorld& agentWorld() { return g_agent; }
void ResetAgent() { g_agent = AgentWorld{}; }

std::string IconName(void* icon) {
    const auto found = g_agent.liveIcons.find(icon);
    return found == g_agent.liveIcons.end() ? "none" : found->second;
}

}  // namespace fake

namespace plat {

using fake::N;
using fake::Record;

void IconTraits::Close(Handle h) noexcept {
    Record("DestroyIcon " + fake::IconName(h));
    fake::g_agent.liveIcons.erase(h);
}

Icon LoadIcon16(const char* resourceName) {
    Record(std::string("LoadImage ") + resourceName);
    if (fake::g_agent.iconLoadFails) return Icon();
    void* handle = reinterpret_cast<void*>(fake::g_nextHandle++);
    fake::g_agent.liveIcons[handle] = resourceName;
    return Icon(handle);
}

bool NotifyIcon(NotifyAction action, const TrayIconData& data) {
    static const char* const names[] = {"ADD", "MODIFY", "DELETE"};
    Record(std::string("Shell_NotifyIcon ") + names[action] + " icon=" + fake::IconName(data.hIcon) +
           " window=" + N(data.hWnd) + " id=" + N(data.uID) + " flags=" + N(data.uFlags) +
           " callback=" + N(data.uCallbackMessage) + " tip=" + data.szTip);
    return true;
}

std::uint32_t RegisterMessage(const char* name) {
    Record(std::string("RegisterWindowMessage ") + name);
    auto& registered = fake::g_agent.registered;
    const auto found = registered.find(name);
    if (found != registered.end()) return found->second;
    const auto id = static_cast<std::uint32_t>(0xC000 + registered.size());
    registered[name] = id;
    return id;
}

void SetTimer(Window window, std::uintptr_t id, std::uint32_t ms) {
    Record("SetTimer " + N(window) + " " + N(id) + " " + N(ms));
}

void KillTimer(Window window, std::uintptr_t id) { Record("KillTimer " + N(window) + " " + N(id)); }

void RegisterHotKey(Window window, int id, std::uint32_t modifiers, std::uint32_t key) {
    Record("RegisterHotKey " + N(window) + " " + std::to_string(id) + " " + N(modifiers) + " " + N(key));
}

void UnregisterHotKey(Window window, int id) { Record("UnregisterHotKey " + N(window) + " " + std::to_string(id)); }

std::intptr_t SendMsg(Window window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
    Record("SendMessage " + N(window) + " " + N(msg) + " " + N(wParam) + " " + std::to_string(lParam));
    return fake::g_agent.onSend ? fake::g_agent.onSend(window, msg, wParam, lParam) : 0;
}

void PostQuitMessage(int exitCode) { Record("PostQuitMessage " + std::to_string(exitCode)); }

std::intptr_t DefaultProc(Window window, std::uint32_t msg, std::uintptr_t, std::intptr_t) {
    Record("DefWindowProc " + N(window) + " " + N(msg));
    return 0;
}

Window FindTopWindow(const char* className, const char* title) {
    Record(std::string("FindWindow ") + className + "|" + title);
    const auto found = fake::g_agent.findable.find(std::string(className) + "|" + title);
    return found == fake::g_agent.findable.end() ? NoWindow : found->second;
}

bool ReadShowCommand(Window window, std::uint32_t& showCmd) {
    Record("GetWindowPlacement " + N(window));
    if (!fake::WindowExists(window)) return false;
    const auto found = fake::g_agent.showCmd.find(window);
    showCmd = found == fake::g_agent.showCmd.end() ? kSwShowNormal : found->second;
    // As on Windows, the placement of a hidden window does not say so.
    if (showCmd == kSwHide) showCmd = kSwShowNormal;
    return true;
}

bool IsShown(Window window) {
    Record("IsWindowVisible " + N(window));
    if (!fake::WindowExists(window) || fake::g_agent.hidden.count(window)) return false;
    const auto found = fake::g_agent.showCmd.find(window);
    return found == fake::g_agent.showCmd.end() || found->second != kSwHide;
}

void ShowWindow(Window window, int command) { Record("ShowWindow " + N(window) + " " + std::to_string(command)); }

void SetForegroundWindow(Window window) { Record("SetForegroundWindow " + N(window)); }

void ShellExecuteFile(const char* operation, const std::string& file, const char* parameters, const char* directory,
                      int show) {
    Record(std::string("ShellExecute ") + operation + " " + file + " params=" + (parameters ? parameters : "<null>") +
           " dir=" + (directory ? "'" + std::string(directory) + "'" : "<null>") + " show=" + std::to_string(show));
}

void MenuTraits::Close(Handle) noexcept {
    Record("DestroyMenu");
    --fake::g_agent.liveMenus;
}

Menu CreatePopupMenu() {
    Record("CreatePopupMenu");
    ++fake::g_agent.liveMenus;
    return Menu(reinterpret_cast<void*>(fake::g_nextHandle++));
}

void AppendMenuItem(const Menu&, std::uint32_t flags, std::uintptr_t id, const char* text) {
    Record("AppendMenu " + N(flags) + " " + N(id) + " " + text);
}

void SetMenuDefaultItemByPosition(const Menu&, std::uint32_t position) {
    Record("SetMenuDefaultItem " + N(position));
}

Point CursorPos() {
    Record("GetCursorPos");
    return fake::g_agent.cursor;
}

void TrackPopupMenu(const Menu&, std::uint32_t flags, Point at, Window owner) {
    Record("TrackPopupMenu " + N(flags) + " " + std::to_string(at.x) + "," + std::to_string(at.y) + " " + N(owner));
    if (fake::g_agent.whileMenuOpen) fake::g_agent.whileMenuOpen();
}

void ShowMessageBox(Window owner, const std::string& text, const char* caption, std::uint32_t type) {
    Record("MessageBox " + N(owner) + " " + caption + " " + N(type) + " " + text);
}

}  // namespace plat
