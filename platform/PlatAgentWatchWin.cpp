// Win32 side of following the unread count's folders: change notices, the waits on them (the count's own
// thread takes 63, a thread of 63 more each beyond), the box they report to, and the thread that waits and reads.
#include "PlatAgent.h"

#include <windows.h>

#include <algorithm>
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

struct Box;
struct Group;

// One wait for one change of a watch. It leaves its group's list when it fires, or when it ends.
struct Waiting {
    HANDLE change = nullptr;
    std::uint32_t id = 0;
    Box* box = nullptr;
    Group* group = nullptr;  // null: waited on by the thread that calls TakeNotices
};

// The waits beyond the first 63, 63 to a thread of their own: a wait for several objects takes 64, and each
// thread also waits on its wake-up. Its list is under the box's lock.
struct Group {
    Box* box = nullptr;
    std::vector<Waiting*> waits;
    KernelHandle wake;      // auto-reset: its list changed, or the box goes
    KernelHandle answered;  // auto-reset: it has taken its list anew
    KernelHandle thread;
    std::uint32_t asked = 0;  // bumped when a wait leaves: the thread must stop waiting on it
    std::uint32_t seen = 0;   // the last asked it has taken
    bool stop = false;
};

struct Box {
    KernelHandle event;
    Lock lock;
    std::vector<Notice> notices;
    std::vector<Waiting*> own;
    std::vector<std::unique_ptr<Group>> groups;
};

constexpr std::size_t kPerThread = MAXIMUM_WAIT_OBJECTS - 1;

bool Remove(std::vector<Waiting*>& list, const Waiting* w) {
    const auto at = std::find(list.begin(), list.end(), w);
    if (at == list.end()) return false;
    list.erase(at);
    return true;
}

// The handles one thread waits on: its wake-up first, then its watches, with what each notice needs.
struct WaitList {
    HANDLE handles[MAXIMUM_WAIT_OBJECTS] = {};
    Waiting* waits[MAXIMUM_WAIT_OBJECTS] = {};
    DWORD count = 1;
    void Take(HANDLE wake, const std::vector<Waiting*>& list) {
        handles[0] = wake;
        count = 1;
        for (Waiting* w : list) {
            handles[count] = w->change;
            waits[count] = w;
            ++count;
        }
    }
};

// After a wait returned first, each watch that fired: re-armed before its notice goes, so a change made while
// the count is read is signalled again. Once only: a watch that could not be re-armed stays signalled, and
// would fire without end. True when a notice was left.
bool TakeFired(Box& box, std::vector<Waiting*>& list, const WaitList& l, DWORD first) {
    bool left = false;
    const auto fired = [&](DWORD i) {
        const bool rearmed = FindNextChangeNotification(l.handles[i]) != FALSE;
        const LockHold hold(box.lock);
        if (!Remove(list, l.waits[i])) return;  // ended meanwhile
        box.notices.push_back({l.waits[i]->id, !rearmed});
        left = true;
    };
    DWORD i = first;
    if (i == 0)
        i = 1;
    else
        fired(i++);
    // The wait tells only the first signalled: the others are asked without waiting.
    while (i < l.count) {
        const DWORD r = WaitForMultipleObjects(l.count - i, l.handles + i, FALSE, 0);
        if (r >= WAIT_OBJECT_0 + (l.count - i)) break;  // none, or the wait failed
        i += r - WAIT_OBJECT_0;
        fired(i++);
    }
    return left;
}

DWORD WINAPI Serve(void* parameter) {
    auto* g = static_cast<Group*>(parameter);
    Box& box = *g->box;
    WaitList l;
    for (;;) {
        bool answer = false;
        {
            const LockHold hold(box.lock);
            if (g->stop) return 0;
            l.Take(g->wake.get(), g->waits);
            answer = g->seen != g->asked;
            g->seen = g->asked;
        }
        if (answer) SetEvent(g->answered.get());
        const DWORD r = WaitForMultipleObjects(l.count, l.handles, FALSE, INFINITE);
        if (r >= WAIT_OBJECT_0 + l.count) {
            WaitForSingleObject(g->wake.get(), INFINITE);  // failed: wait for a new list
            continue;
        }
        if (TakeFired(box, g->waits, l, r - WAIT_OBJECT_0)) SetEvent(box.event.get());
    }
}

// A thread for 63 more waits, with a small stack: it only waits.
std::unique_ptr<Group> StartGroup(Box* box) {
    auto g = std::make_unique<Group>();
    g->box = box;
    g->wake.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    g->answered.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!g->wake || !g->answered) return {};
    g->thread.reset(CreateThread(nullptr, 64 * 1024, Serve, g.get(), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    if (!g->thread) return {};
    return g;
}

}  // namespace

void Lock::Acquire() { AcquireSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&state_)); }
void Lock::Release() { ReleaseSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&state_)); }

void NoticeBoxTraits::Close(Handle h) noexcept {
    auto* b = static_cast<Box*>(h);
    for (const auto& g : b->groups) {
        {
            const LockHold hold(b->lock);
            g->stop = true;
        }
        SetEvent(g->wake.get());
        WaitForSingleObject(g->thread.get(), INFINITE);  // it only waits: it ends at once
    }
    delete b;
}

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
    Group* g = w->group;
    std::uint32_t asked = 0;
    bool wait = false;
    {
        const LockHold hold(w->box->lock);
        if (!g) {
            Remove(w->box->own, w);
        } else if (Remove(g->waits, w)) {
            asked = ++g->asked;
            wait = true;
        }
    }
    // Its thread may be waiting on the watch: the wait ends once the thread has taken its list anew, so
    // nothing waits on the watch when it closes.
    if (wait) {
        SetEvent(g->wake.get());
        for (;;) {
            WaitForSingleObject(g->answered.get(), INFINITE);
            const LockHold hold(w->box->lock);
            if (static_cast<std::int32_t>(g->seen - asked) >= 0) break;
        }
    }
    delete w;
}

WatchWait AwaitChange(const ChangeWatch& watch, const NoticeBox& box, std::uint32_t id) {
    if (!watch || !box) return {};
    auto* b = static_cast<Box*>(box.get());
    auto w = std::make_unique<Waiting>();
    w->change = watch.get();
    w->id = id;
    w->box = b;
    const auto place = [&]() -> bool {
        const LockHold hold(b->lock);
        if (b->own.size() < kPerThread) {
            b->own.push_back(w.get());
            return true;
        }
        for (const auto& g : b->groups)
            if (g->waits.size() < kPerThread) {
                w->group = g.get();
                g->waits.push_back(w.get());
                return true;
            }
        return false;
    };
    if (!place()) {
        std::unique_ptr<Group> g = StartGroup(b);
        if (!g) return {};
        const LockHold hold(b->lock);
        w->group = g.get();
        g->waits.push_back(w.get());
        b->groups.push_back(std::move(g));
    }
    if (w->group) SetEvent(w->group->wake.get());
    return WatchWait(w.release());
}

std::vector<Notice> TakeNotices(const NoticeBox& box, std::uint32_t timeoutMs) {
    auto* b = static_cast<Box*>(box.get());
    std::vector<Notice> taken;
    if (!b) return taken;
    WaitList l;
    bool pending = false;
    {
        const LockHold hold(b->lock);
        pending = !b->notices.empty();
        l.Take(b->event.get(), b->own);
    }
    // Notices left already: the own watches are only asked.
    const DWORD r = WaitForMultipleObjects(l.count, l.handles, FALSE, pending ? 0 : timeoutMs);
    if (r < WAIT_OBJECT_0 + l.count) TakeFired(*b, b->own, l, r - WAIT_OBJECT_0);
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
