// Win32 side of following the unread count's folders: change notices, the thread pool's waits on them, the
// box they report to, and the thread that waits and reads.
#include "PlatAgent.h"

#include <windows.h>

#include <memory>
#include <vector>

#include "PlatWinText.h"
#include "WinHandles.h"

namespace plat {

void ChangeWatchTraits::Close(Handle h) noexcept { FindCloseChangeNotification(h); }

ChangeWatch WatchFolder(const std::string& folder, bool subtree) {
    HANDLE watch = FindFirstChangeNotificationW(
        Wide(folder).c_str(), subtree ? TRUE : FALSE,
        FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_FILE_NAME);
    // The one handle call that reports failure as INVALID_HANDLE_VALUE rather than null.
    return ChangeWatch(watch == INVALID_HANDLE_VALUE ? nullptr : watch);
}

namespace {

struct Box {
    KernelHandle event;
    Lock lock;
    std::vector<Notice> notices;
};

// What one registered wait's callback reads, and the registration to end.
struct Waiting {
    HANDLE change = nullptr;
    Box* box = nullptr;
    std::uint32_t id = 0;
    HANDLE wait = nullptr;
};

void CALLBACK OnChange(void* context, BOOLEAN) {
    auto* w = static_cast<Waiting*>(context);
    // Re-armed before the notice goes, so a change made while the count is read is signalled again.
    const bool rearmed = FindNextChangeNotification(w->change) != FALSE;
    {
        const LockHold hold(w->box->lock);
        w->box->notices.push_back({w->id, !rearmed});
    }
    SetEvent(w->box->event.get());
}

}  // namespace

void Lock::Acquire() { AcquireSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&state_)); }
void Lock::Release() { ReleaseSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&state_)); }

void NoticeBoxTraits::Close(Handle h) noexcept { delete static_cast<Box*>(h); }

NoticeBox CreateNoticeBox() {
    auto box = std::make_unique<Box>();
    box->event.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!box->event) return {};
    return NoticeBox(box.release());
}

void WakeUp(const NoticeBox& box) {
    if (box) SetEvent(static_cast<Box*>(box.get())->event.get());
}

void WatchWaitTraits::Close(Handle h) noexcept {
    auto* w = static_cast<Waiting*>(h);
    // INVALID_HANDLE_VALUE: returns once a callback under way has returned, so nothing touches w after this.
    UnregisterWaitEx(w->wait, INVALID_HANDLE_VALUE);
    delete w;
}

WatchWait AwaitChange(const ChangeWatch& watch, const NoticeBox& box, std::uint32_t id) {
    if (!watch || !box) return {};
    auto w = std::make_unique<Waiting>();
    w->change = watch.get();
    w->box = static_cast<Box*>(box.get());
    w->id = id;
    // Once only: a watch that could not be re-armed stays signalled, and would call back without end.
    if (!RegisterWaitForSingleObject(&w->wait, w->change, OnChange, w.get(), INFINITE, WT_EXECUTEONLYONCE))
        return {};
    return WatchWait(w.release());
}

std::vector<Notice> TakeNotices(const NoticeBox& box, std::uint32_t timeoutMs) {
    auto* b = static_cast<Box*>(box.get());
    std::vector<Notice> taken;
    if (!b) return taken;
    {
        const LockHold hold(b->lock);
        taken.swap(b->notices);
    }
    if (!taken.empty()) return taken;
    WaitForSingleObject(b->event.get(), timeoutMs);
    const LockHold hold(b->lock);
    taken.swap(b->notices);
    return taken;
}

namespace {

DWORD WINAPI RunJob(void* parameter) {
    const std::unique_ptr<Job> job(static_cast<Job*>(parameter));
    job->Run();
    return 0;
}

}  // namespace

bool StartThread(std::unique_ptr<Job> owned) {
    if (!owned) return false;
    // The reader keeps its buffers on the heap: a small stack is plenty.
    const KernelHandle thread(
        CreateThread(nullptr, 256 * 1024, RunJob, owned.get(), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    if (!thread) return false;
    owned.release();  // the thread's now; closing our handle to it does not end it
    return true;
}

}  // namespace plat
