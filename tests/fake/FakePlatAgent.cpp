/*
 * Answers the agent's platform calls from one AgentWorld and records most of them as lines named
 * after the Windows calls, so that tests can check what was asked and in which order. Icons,
 * watches, waits and menus are counted or listed while they live: a create call enters them and
 * the matching Close takes them out, so what remains shows a leak. Switches in that world make
 * calls fail, and hooks run in the middle of a call to let a test change things at that moment.
 * Windows and processes come from the other fake's world, which has its own reset.
 */
#include "FakePlatAgent.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "FakePlat.h"

namespace fake {

namespace {

AgentWorld g_agent;
// One counter for icons, watches, waits, menus and mutexes, so no two of them share a handle.
// ResetAgent leaves it alone, and a stale handle from an earlier test does not match a new one.
std::uintptr_t g_nextHandle = 0x1000;

void Record(const std::string& line) { Log(line); }
// Takes an unsigned number; values that may be negative, such as lParam, go through std::to_string
// directly, as they would wrap here.
std::string N(std::uintptr_t v) { return std::to_string(v); }

// Looks without recording, unlike the platform call of the same name, so that the fake's own
// checks leave no line in the call list.
bool WindowExists(plat::Window window) {
    const auto& windows = world().windows;
    return std::any_of(windows.begin(), windows.end(), [&](const FakeWindow& w) { return w.handle == window; });
}

}  // namespace

AgentWorld& agentWorld() { return g_agent; }
void ResetAgent() { g_agent = AgentWorld{}; }
// Forgets the icons as a restarted shell does: MODIFY then fails until the icon has been added
// again.
void ShellRestarted() { g_agent.trayIcons.clear(); }

// Compares the folder exactly as it was passed to WatchFolder, letter case included. Null when no
// live watch has that name.
void* WatchOf(const std::string& folder) {
    for (const auto& [handle, name] : g_agent.liveWatches)
        if (name == folder) return handle;
    return nullptr;
}

// Threads have to be joined before this list goes, since destroying a joinable std::thread ends
// the program.
std::vector<std::thread> g_threads;

// Waits for each job's Run to return, so the test has to have told the jobs to stop. A caller must
// not hold the fake's lock here if a job still needs it to finish.
void JoinThreads() {
    for (std::thread& t : g_threads) t.join();
    g_threads.clear();
}

// Gives "none" for a null handle and for an icon already destroyed, so a record shows the use of a
// dead icon.
std::string IconName(void* icon) {
    const auto found = g_agent.liveIcons.find(icon);
    return found == g_agent.liveIcons.end() ? "none" : found->second;
}

}  // namespace fake

namespace plat {

using fake::N;
using fake::Record;

void IconTraits::Close(Handle h) noexcept {
    // Recorded before the erase, which would take the name away.
    Record("DestroyIcon " + fake::IconName(h));
    fake::g_agent.liveIcons.erase(h);
}

Icon LoadIconSized(const char* resourceName, int size) {
    Record(std::string("LoadImage ") + resourceName + " " + std::to_string(size));
    if (fake::g_agent.iconLoadFails) return Icon();
    void* handle = reinterpret_cast<void*>(fake::g_nextHandle++);
    // Size 16 keeps the plain resource name and others add theirs: APP at 32 is listed as APP32.
    fake::g_agent.liveIcons[handle] = resourceName + (size == 16 ? std::string() : std::to_string(size));
    return Icon(handle);
}

Icon DrawBadge(const Icon& picture, int size, const std::string& text) {
    Record("DrawBadge " + fake::IconName(picture.get()) + " " + std::to_string(size) + " " + text);
    if (fake::g_agent.badgeFails) return Icon();
    void* handle = reinterpret_cast<void*>(fake::g_nextHandle++);
    // The name tells what was drawn on what: picture APP with text 3 becomes APP+3. The result is
    // an icon of its own, and the picture stays live.
    fake::g_agent.liveIcons[handle] = fake::IconName(picture.get()) + "+" + text;
    return Icon(handle);
}

void ChangeWatchTraits::Close(Handle h) noexcept {
    const std::lock_guard<std::recursive_mutex> hold(fake::Mutex());
    // On Windows a wait still registered on a closed watch is undefined: the line tells a test.
    bool awaited = false;
    // A wait stores its watch's handle, so waits have to be closed before the watch they belong
    // to.
    for (const auto& [wait, entry] : fake::g_agent.liveWaits) awaited = awaited || entry.first == h;
    fake::g_agent.closedWhileAwaited += awaited ? 1 : 0;
    Record("FindCloseChangeNotification " + fake::g_agent.liveWatches[h] + (awaited ? " WHILE AWAITED" : ""));
    fake::g_agent.liveWatches.erase(h);
}

ChangeWatch WatchFolder(const std::string& folder, bool subtree) {
    const std::lock_guard<std::recursive_mutex> hold(fake::Mutex());
    Record("FindFirstChangeNotification " + folder + (subtree ? " subtree" : ""));
    // An entry matches anywhere in the path: "share" refuses C:\share\logs. The attempt is
    // recorded before it is refused.
    for (const std::string& part : fake::g_agent.unwatchable)
        if (folder.find(part) != std::string::npos) return ChangeWatch();
    void* handle = reinterpret_cast<void*>(fake::g_nextHandle++);
    fake::g_agent.liveWatches[handle] = folder;
    return ChangeWatch(handle);
}

namespace {

// The box: the notices and a flag, and a condition to wait on.
struct FakeBox {
    // Guards the flag and the notices. It is separate from the fake's lock, so a thread waiting on
    // its box does not keep others out of the world.
    std::mutex lock;
    std::condition_variable changed;
    bool set = false;
    std::vector<Notice> notices;
};

}  // namespace

// Frees the box itself, so no thread may still be waiting on it.
void NoticeBoxTraits::Close(Handle h) noexcept { delete static_cast<FakeBox*>(h); }

NoticeBox CreateNoticeBox() { return NoticeBox(new FakeBox); }

void WakeUp(const NoticeBox& box) {
    auto* b = static_cast<FakeBox*>(box.get());
    if (!b) return;
    const std::lock_guard<std::mutex> hold(b->lock);
    // The flag stays set until TakeNotices clears it, so a wake-up sent before the wait begins is
    // not lost.
    b->set = true;
    b->changed.notify_all();
}

void WatchWaitTraits::Close(Handle h) noexcept {
    const std::lock_guard<std::recursive_mutex> hold(fake::Mutex());
    fake::g_agent.liveWaits.erase(h);
}

WatchWait AwaitChange(const ChangeWatch& watch, const NoticeBox& box, std::uint32_t id) {
    const std::lock_guard<std::recursive_mutex> hold(fake::Mutex());
    // An empty wait tells the caller that nothing was registered; this is the result for a missing
    // watch or box as well as for a planned failure.
    if (!watch || !box || fake::g_agent.waitFails) return WatchWait();
    void* handle = reinterpret_cast<void*>(fake::g_nextHandle++);
    // Keeps the watch's handle and the id without owning the watch. The box is not stored, as no
    // events are delivered from here.
    fake::g_agent.liveWaits[handle] = {watch.get(), id};
    return WatchWait(handle);
}

// Only a thread that runs waits (the tests deliver the events of the others themselves): until woken, or the
// time-out in real time.
std::vector<Notice> TakeNotices(const NoticeBox& box, std::uint32_t timeoutMs) {
    auto* b = static_cast<FakeBox*>(box.get());
    std::vector<Notice> taken;
    if (!b) return taken;
    std::unique_lock<std::mutex> hold(b->lock);
    // The condition is checked before and after sleeping, so a box already set returns at once and
    // a spurious wake-up does not end the wait. After the time-out the result is empty.
    b->changed.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] { return b->set || !b->notices.empty(); });
    // Cleared under the box's lock, so the next call waits again. Several wake-ups before one call
    // count as one.
    b->set = false;
    taken.swap(b->notices);
    return taken;
}

// The lock's state is the slim lock's one pointer: here a flag taken by compare and exchange.
void Lock::Acquire() {
    // Null means free, and the holder stores the lock's own address. The lock is not recursive: a
    // thread that acquires it twice spins for good.
    auto* flag = reinterpret_cast<std::atomic<void*>*>(&state_);
    void* free = nullptr;
    while (!flag->compare_exchange_weak(free, this)) {
        // A failed exchange writes the value it found into free. Without this reset the next try
        // would expect the holder's value, match it and enter a lock that is taken.
        free = nullptr;
        std::this_thread::yield();
    }
}
void Lock::Release() { reinterpret_cast<std::atomic<void*>*>(&state_)->store(nullptr); }

bool StartThread(std::unique_ptr<Job> job) {
    Record("StartThread");
    // On failure the job is destroyed as the call returns, without having run.
    if (fake::g_agent.threadFails || !job) return false;
    // Counts accepted starts, including those whose job is not run.
    ++fake::g_agent.threadsStarted;
    if (fake::g_agent.threadsRun)
        fake::g_threads.emplace_back([owned = std::shared_ptr<Job>(std::move(job))] { owned->Run(); });
    // Else it is never run: the tests play the thread's part, and the job goes at once.
    return true;
}

int SmallIconSize(Window window) {
    Record("SmallIconSize " + N(window));
    return fake::g_agent.smallIconSize;
}

int SmallIconSizeForDpi(Window window, unsigned dpi) {
    Record("SmallIconSizeForDpi " + N(window) + " " + std::to_string(dpi));
    // Whole-number division: 120 dpi gives 20 and 144 gives 24. The smallIconSize setting plays no
    // part here.
    return static_cast<int>(16 * dpi / 96);  // SM_CXSMICON scales with the DPI
}

bool NotifyIcon(NotifyAction action, const TrayIconData& data) {
    // Indexed by the action, so the order has to follow the values of ADD, MODIFY and DELETE.
    static const char* const names[] = {"ADD", "MODIFY", "DELETE"};
    std::string line = std::string("Shell_NotifyIcon ") + names[action] + " icon=" + fake::IconName(data.hIcon) +
                       " window=" + N(data.hWnd) + " id=" + N(data.uID) + " flags=" + N(data.uFlags) +
                       " callback=" + N(data.uCallbackMessage) + " tip=" + data.szTip;
    // The texts as given: the caller cuts them to the record's fields, so a longer one is a fault to see.
    if (data.uFlags & kNifInfo) line += " info=" + N(data.dwInfoFlags) + " title=" + data.szInfoTitle + " text=" + data.szInfo;
    Record(line);
    // Runs after the record and before the icon list is read, so a hook that calls ShellRestarted
    // already decides this call's answer.
    if (fake::g_agent.whileNotifying) fake::g_agent.whileNotifying();
    auto& icons = fake::g_agent.trayIcons;
    const auto key = std::make_pair(data.hWnd, data.uID);
    const bool held = icons.count(key) != 0;
    switch (action) {
    case kNimAdd:
        // The same window and id cannot be added twice. This is checked first, so a duplicate does
        // not use up a planned refusal.
        if (held) return false;
        if (fake::g_agent.refuseAdds > 0) {
            // Counts down: with refuseAdds at 2 two adds fail and the third goes through, which
            // lets a test follow a caller's retries.
            --fake::g_agent.refuseAdds;
            return false;
        }
        icons.insert(key);
        return true;
    case kNimModify: return held;
    // Whether the icon existed was noted before the erase, so deleting one that is not there
    // reports false.
    case kNimDelete: icons.erase(key); return held;
    }
    return false;
}

std::uint32_t RegisterMessage(const char* name) {
    Record(std::string("RegisterWindowMessage ") + name);
    auto& registered = fake::g_agent.registered;
    const auto found = registered.find(name);
    if (found != registered.end()) return found->second;
    // Ids count up from 0xC000, where Windows begins its range for registered messages. A name
    // asked for again gets the id it already has.
    const auto id = static_cast<std::uint32_t>(0xC000 + registered.size());
    registered[name] = id;
    return id;
}

void SetTimer(Window window, std::uintptr_t id, std::uint32_t ms) {
    // Just recorded: no timer runs, so a test has to deliver the timer message itself.
    Record("SetTimer " + N(window) + " " + N(id) + " " + N(ms));
}

void KillTimer(Window window, std::uintptr_t id) { Record("KillTimer " + N(window) + " " + N(id)); }

bool RegisterHotKey(Window window, int id, std::uint32_t modifiers, std::uint32_t key) {
    Record("RegisterHotKey " + N(window) + " " + std::to_string(id) + " " + N(modifiers) + " " + N(key));
    // Whether auto-repeat is on does not make it another combination.
    return fake::g_agent.takenHotkeys.count(N(modifiers & ~0x4000u) + " " + N(key)) == 0;
}

void UnregisterHotKey(Window window, int id) { Record("UnregisterHotKey " + N(window) + " " + std::to_string(id)); }

std::intptr_t SendMsg(Window window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
    Record("SendMessage " + N(window) + " " + N(msg) + " " + N(wParam) + " " + std::to_string(lParam));
    return fake::g_agent.onSend ? fake::g_agent.onSend(window, msg, wParam, lParam) : 0;
}

void PostMsg(Window window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
    // A post to no window leaves no line. Posted messages do not reach onSend, which answers sent
    // ones.
    if (window != NoWindow) Record("PostMessage " + N(window) + " " + N(msg) + " " + N(wParam) + " " + std::to_string(lParam));
}

void SendMsgBounded(Window window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam,
                    std::uint32_t timeoutMs) {
    Record("SendMessageTimeout " + N(window) + " " + N(msg) + " " + N(wParam) + " " + std::to_string(lParam) +
           " abortifhung " + N(timeoutMs));
    // The hook's answer is dropped and the time-out does not run; it appears in the record alone.
    if (fake::g_agent.onSend) fake::g_agent.onSend(window, msg, wParam, lParam);
}

void AllowMessageFromLowerIntegrity(Window window, std::uint32_t msg) {
    Record("ChangeWindowMessageFilterEx " + N(window) + " " + N(msg) + " allow");
}

void AllowForegroundFor(Window window) { Record("AllowSetForegroundWindow of " + N(window)); }

void Pause(std::uint32_t ms) {
    Record("Sleep " + N(ms));
    // Returns without sleeping. The hook stands for what happens meanwhile, and the tick count
    // moves only if the hook moves it.
    if (fake::g_agent.onPause) fake::g_agent.onPause();
}

namespace {
// The fake's mutex handles carry the name they were created with.
std::map<void*, std::string> g_mutexNames;
}  // namespace

void MutexTraits::Close(Handle h) noexcept {
    Record("CloseHandle mutex " + g_mutexNames[h]);
    // The name is needed to free the entry, so g_mutexNames gives it up last.
    fake::g_agent.mutexes.erase(g_mutexNames[h]);
    g_mutexNames.erase(h);
}

Mutex CreateNamedMutex(const char* name, bool& taken) {
    Record(std::string("CreateMutex ") + name);
    // A test can put the name into the set beforehand to play an instance that is already running.
    taken = fake::g_agent.mutexes.count(name) != 0;
    // A second handle to an existing mutex is not tracked: the fake's mutex lives as long as its creator's.
    if (taken) return Mutex();
    fake::g_agent.mutexes.insert(name);
    void* handle = reinterpret_cast<void*>(fake::g_nextHandle++);
    g_mutexNames[handle] = name;
    return Mutex(handle);
}

void PostQuitMessage(int exitCode) { Record("PostQuitMessage " + std::to_string(exitCode)); }

std::intptr_t DefaultProc(Window window, std::uint32_t msg, std::uintptr_t, std::intptr_t) {
    Record("DefWindowProc " + N(window) + " " + N(msg));
    return 0;
}

Window FindTopWindow(const char* className, const char* title) {
    Record(std::string("FindWindow ") + className + "|" + title);
    // The key joins class and title with a bar and is compared exactly, letter case included.
    // Neither text may be null.
    const auto found = fake::g_agent.findable.find(std::string(className) + "|" + title);
    return found == fake::g_agent.findable.end() ? NoWindow : found->second;
}

bool ReadShowState(Window window, ShowState& state) {
    Record("GetWindowStyle " + N(window));
    // For an unknown window the caller's state is left as it was, so it must not be read after a
    // false result.
    if (!fake::WindowExists(window)) return false;
    const auto found = fake::g_agent.showCmd.find(window);
    const std::uint32_t showCmd = found == fake::g_agent.showCmd.end() ? kSwShowNormal : found->second;
    state.minimized = showCmd == kSwShowMinimized;
    // Hidden either through its show command or through the hidden set. A minimized window still
    // counts as visible.
    state.visible = showCmd != kSwHide && fake::g_agent.hidden.count(window) == 0;
    return true;
}

bool IsEnabled(Window window) {
    Record("IsWindowEnabled " + N(window));
    return fake::WindowExists(window) && fake::g_agent.disabled.count(window) == 0;
}

bool IsHung(Window window) {
    Record("IsHungAppWindow " + N(window));
    return fake::g_agent.hung.count(window) != 0;
}

bool IsCloaked(Window window) {
    Record("IsCloaked " + N(window));
    return fake::g_agent.cloaked.count(window) != 0;
}

bool SendMsgWithAnswer(Window window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam, Window answerTo,
                       std::uint32_t answerMsg) {
    Record("SendMessageCallback " + N(window) + " " + N(msg) + " " + N(wParam) + " " + std::to_string(lParam) +
           " answer " + N(answerTo) + " " + N(answerMsg));
    // Tells whether the message was accepted, not whether it was answered: no answer is sent from
    // here, so a test has to deliver answerMsg itself.
    return fake::WindowExists(window) && fake::g_agent.higherRights.count(window) == 0;
}

void ShowWindowAsync(Window window, int command) {
    // Leaves the show state unchanged, so ReadShowState goes on reporting what the test has set.
    Record("ShowWindowAsync " + N(window) + " " + std::to_string(command));
}

void SetForegroundWindow(Window window) { Record("SetForegroundWindow " + N(window)); }

bool ShellExecuteFile(const char* operation, const std::string& file, const char* parameters, const char* directory,
                      int show) {
    // Null and empty arguments are kept apart in the line, since for a directory one shows as
    // <null> and the other as ''.
    Record(std::string("ShellExecute ") + operation + " " + file + " params=" + (parameters ? parameters : "<null>") +
           " dir=" + (directory ? "'" + std::string(directory) + "'" : "<null>") + " show=" + std::to_string(show));
    const auto& missing = fake::g_agent.missingPrograms;
    if (std::find(missing.begin(), missing.end(), file) != missing.end()) return false;
    // With an id set, the started program joins the process list, where a later walk finds it.
    // C:\Tools\a.exe is entered as a.exe, without an image path.
    if (fake::g_agent.launchedProcessId) {
        const auto slash = file.find_last_of('\\');
        fake::world().processes.push_back(
            {fake::g_agent.launchedProcessId, slash == std::string::npos ? file : file.substr(slash + 1)});
    }
    return true;
}

// Not recorded: a question the agent asks before each start, which would only repeat in every start's calls.
bool IsElevated() { return fake::g_agent.elevated; }

bool ShellExecuteAsDesktopUser(const std::string& file, const char* parameters, const char* directory, int show) {
    Record("ShellExecuteAsDesktopUser " + file + " params=" + (parameters ? parameters : "<null>") +
           " dir=" + (directory ? "'" + std::string(directory) + "'" : "<null>") + " show=" + std::to_string(show));
    // Neither the missing programs nor the process list come into it: the one switch decides.
    return !fake::g_agent.desktopShellRefuses;
}

// Stands still until a test changes it, so time-outs can be checked without waiting. The call is
// not recorded.
std::uint32_t TickCount() { return fake::g_agent.tick; }

FileStamp LookAtFile(const std::string& path) {
    Record("GetFileAttributesEx " + path);
    FileStamp stamp = StampFile(path);
    // GetFileAttributesEx gives no file identity, so none may show here. The rest comes from
    // StampFile, whose onFileCall hook therefore runs too.
    stamp.fileId = 0;
    return stamp;
}

std::uint32_t ReadUserNumber(const char* subKey, const char* name, std::uint32_t def) {
    Record(std::string("RegQueryValue ") + subKey + "\\" + name);
    // Keyed by subkey, backslash and name, with letter case as given; a caller has to spell both
    // the same way when reading and writing.
    const auto found = fake::g_agent.userNumbers.find(std::string(subKey) + "\\" + name);
    return found == fake::g_agent.userNumbers.end() ? def : found->second;
}

bool WriteUserNumber(const char* subKey, const char* name, std::uint32_t value) {
    Record(std::string("RegSetValue ") + subKey + "\\" + name + " " + N(value));
    // A refused write keeps the old value, which ReadUserNumber then still returns.
    if (fake::g_agent.registryRefuses) return false;
    fake::g_agent.userNumbers[std::string(subKey) + "\\" + name] = value;
    return true;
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
    // The text is joined to a std::string, so it must not be null, even for an item that shows
    // none.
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
    // Stands for the time the menu is open; the call returns when the hook does. No choice is
    // returned, so a test sends the chosen command itself.
    if (fake::g_agent.whileMenuOpen) fake::g_agent.whileMenuOpen();
}

void ShowMessageBox(Window owner, const std::string& text, const char* caption, std::uint32_t type) {
    // Returns at once, with no box to dismiss; the record is its sole effect.
    Record("MessageBox " + N(owner) + " " + caption + " " + N(type) + " " + text);
}

}  // namespace plat
