// Win32 side of following the unread count's folders: change notices, the wait on them, and the thread that
// waits and reads.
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

void WakeTraits::Close(Handle h) noexcept { CloseHandle(h); }

Wake CreateWake() { return Wake(CreateEventW(nullptr, FALSE, FALSE, nullptr)); }

void WakeUp(const Wake& wake) { SetEvent(wake.get()); }

WaitResult WaitForChange(const Wake& wake, const std::vector<ChangeWatch>& watches, std::uint32_t timeoutMs) {
    HANDLE handles[kMaxWaitHandles + 1];
    DWORD count = 0;
    handles[count++] = wake.get();
    for (const ChangeWatch& watch : watches) {
        if (count == kMaxWaitHandles + 1) break;
        handles[count++] = watch.get();
    }
    const DWORD result = WaitForMultipleObjects(count, handles, FALSE, timeoutMs);
    if (result == WAIT_OBJECT_0) return {WaitResult::Woken, 0};
    if (result == WAIT_TIMEOUT) return {WaitResult::TimedOut, 0};
    if (result > WAIT_OBJECT_0 && result < WAIT_OBJECT_0 + count) {
        const std::size_t index = result - WAIT_OBJECT_0 - 1;
        // Re-armed before anything is read, so a change made during the read is signalled again.
        const bool rearmed = FindNextChangeNotification(handles[index + 1]) != FALSE;
        return {rearmed ? WaitResult::Changed : WaitResult::Lost, index};
    }
    return {WaitResult::Failed, 0};
}

namespace {

DWORD WINAPI RunJob(void* parameter) {
    const std::unique_ptr<std::function<void()>> job(static_cast<std::function<void()>*>(parameter));
    (*job)();
    return 0;
}

}  // namespace

bool StartThread(std::function<void()> job) {
    auto owned = std::make_unique<std::function<void()>>(std::move(job));
    // The reader keeps its buffers on the heap: a small stack is plenty.
    const KernelHandle thread(
        CreateThread(nullptr, 256 * 1024, RunJob, owned.get(), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    if (!thread) return false;
    owned.release();  // the thread's now; closing our handle to it does not end it
    return true;
}

}  // namespace plat
