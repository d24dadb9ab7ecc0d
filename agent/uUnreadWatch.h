// The unread count as the agent follows it. Every look at a file (stamps, opens, reads of the summary files,
// prefs.js, profiles.ini) happens on a thread of its own, which also waits on the folders' change notices; it
// posts the agent window one message when the count it shows should change, and the window thread only draws.
//
// When the thread looks (TUnreadMemory says which look is due, DecideUnread decides it):
// - a change notice of a watched folder: that folder's files, once the burst has settled (kUnreadSettleMs);
// - every kUnreadNetMs, the safety net: a stamp of each counted file through an open handle, read only when it
//   changed. Windows may give no notice for a file another program keeps open and appends to, and none comes
//   from below an account's folder under Wine; so no change waits longer than the net, whatever the notices do;
// - every kUnreadSlowLookMs, everything looked for anew (names included), where notices may not come at all
//   (a network drive, a folder that cannot be watched, no profile yet).
// The thread itself waits on the first 63 watches, one wait per change; each further 63 have a thread that only
// waits, so there is no limit to how many.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PlatAgent.h"
#include "uUnread.h"

struct TAgent;

// Thunderbird appends several groups within half a second of one change: the file is read once they are in.
inline constexpr std::uint32_t kUnreadSettleMs = 300;
// The safety net's period: the longest a change waits that no notice told of.
inline constexpr std::uint32_t kUnreadNetMs = 10000;
// A profile on a network drive, or a folder that cannot be watched, is looked at wholly this often.
inline constexpr std::uint32_t kUnreadSlowLookMs = 30000;

// The decisions ---------------------------------------------------------------------------------------

// What the count's thread remembers between events. Each fact says when it ends.
struct TUnreadMemory {
    // A notice came: the look at the folders noticed is due at settleAt (ends with that look).
    bool settling = false;
    std::uint32_t settleAt = 0;
    std::vector<std::string> noticed;  // the folders noticed, no repeats (ends with the look)
    bool lookAll = false;              // a watch went: the settled look is of everything
    // The next stamp of every counted file (moves on by kUnreadNetMs at each).
    std::uint32_t netAt = 0;
    // Slow looks are needed (until a look finds they are not): the next one is due at slowAt.
    bool slow = false;
    std::uint32_t slowAt = 0;

    bool operator==(const TUnreadMemory& o) const {
        return settling == o.settling && settleAt == o.settleAt && noticed == o.noticed && lookAll == o.lookAll &&
               netAt == o.netAt && slow == o.slow && slowAt == o.slowAt;
    }
};

enum class TUnreadEvent : std::uint8_t {
    Start,    // the thread began: the first read
    Changed,  // a watch fired and was re-armed
    Lost,     // a watch fired and cannot be re-armed (its folder went), or cannot be waited on again
    Time,     // the wait timed out: a deadline may have come
    Looked,   // a look was carried out; seen.slowNeeded tells what it found
};

struct TUnreadSeen {
    std::uint32_t now = 0;       // TickCount
    std::size_t watch = 0;       // Changed, Lost: which watch
    std::string folder;          // Changed: its folder
    bool slowNeeded = false;     // Looked: notices may not tell everything (network, a watch missing, no profile)
};

// What the thread is to do, in this order.
struct TUnreadEffects {
    bool firstRead = false;            // find the profile and read everything
    bool dropWatch = false;            // close watch dropIndex (before anything else: indices above it shift)
    std::size_t dropIndex = 0;
    std::vector<std::string> lookIn;   // look at these folders
    bool lookAll = false;              // look at everything, names included
    bool stamp = false;                // the safety net
    std::uint32_t waitMs = 0;          // then wait this long at most (for the next deadline)

    bool operator==(const TUnreadEffects& o) const {
        return firstRead == o.firstRead && dropWatch == o.dropWatch && dropIndex == o.dropIndex &&
               lookIn == o.lookIn && lookAll == o.lookAll && stamp == o.stamp &&
               waitMs == o.waitMs;
    }
};

struct TUnreadStep {
    TUnreadMemory memory;
    TUnreadEffects effects;
};
TUnreadStep DecideUnread(TUnreadMemory memory, const TUnreadSeen& seen, TUnreadEvent event);

// The thread ------------------------------------------------------------------------------------------

// What the window thread and the count's thread share: the stop request and the count to show. The lock is
// held only to copy these, never over a file call.
struct TUnreadShared {
    plat::Lock lock;
    bool stop = false;
    plat::NoticeBox box;  // the watches' notices, and the wake-up for the stop
    // A message is on its way to the window: no other is posted until the window has taken the count, so a
    // folder that changes all the time never floods the window's queue.
    bool posted = false;
    bool ready = false;  // a count was read (until then the icon stays plain)
    int total = -1;
    std::vector<TAccountCount> accounts;
};

// The count's thread: the source, the watches on the folders it names, and the memory. Run is the thread's
// whole life; the tests call Handle instead, one event at a time, on their own thread.
class TUnreadFollower {
public:
    TUnreadFollower(TUnreadSettings settings, std::shared_ptr<TUnreadShared> shared, plat::Window window);

    // Start, then waits and handles events until asked to stop.
    void Run();
    // Decides on the event and carries the effects out: closes watches, looks, follows the folders the
    // source names now with watches, and posts the count when it changed.
    void Handle(TUnreadEvent event, const TUnreadSeen& seen);

    const TUnreadMemory& Memory() const { return Mem; }
    const TUnreadSource& Source() const { return Counts; }
    // The watched folders.
    std::vector<TWatchPlace> Watched() const;
    std::uint32_t WaitMs() const { return Wait; }

private:
    void Follow();
    void Publish();

    TUnreadSettings Settings;
    std::shared_ptr<TUnreadShared> Shared;
    plat::Window Window;
    TUnreadSource Counts;
    TUnreadMemory Mem;
    // One per watched folder: the watch, and its wait (declared after it: it ends first).
    struct Watch {
        TWatchPlace place;
        std::uint32_t id = 0;
        plat::ChangeWatch watch;
        plat::WatchWait wait;
    };
    // Held by pointer: a watch is never moved over another, which would close a watch before its wait.
    std::vector<std::unique_ptr<Watch>> Watches;
    std::uint32_t NextId = 1;
    bool WatchMissing = false;  // a folder named could not be watched (gone, no rights)
    std::uint32_t Wait = 0;
};

// The window thread's side ----------------------------------------------------------------------------

class TUnreadWatch {
public:
    explicit TUnreadWatch(TAgent& agent) : Agent(agent) {}
    ~TUnreadWatch() { Stop(); }
    TUnreadWatch(const TUnreadWatch&) = delete;
    TUnreadWatch& operator=(const TUnreadWatch&) = delete;

    // Reads the settings again: the thread that follows the old ones is asked to end, and one for the new ones
    // starts; the icon shows the plain picture until it has read. UnreadShow off: no thread, the icon is plain.
    void Configure();
    // The thread's message (kUnreadWatchMessage): takes the count and shows it.
    void WatchNotice(std::uintptr_t wParam, std::intptr_t lParam);
    // Asks the thread to end; does not wait for it (it may be held up in a file call).
    void Stop();

    // The thread's object while it runs, for the tests.
    const std::shared_ptr<TUnreadFollower>& Follower() const { return Following; }

private:
    void Show();

    TAgent& Agent;
    bool Enabled = false;
    std::shared_ptr<TUnreadShared> Shared;
    std::shared_ptr<TUnreadFollower> Following;
    bool Ready = false;
    int Total = -1;
    std::vector<TAccountCount> Accounts;
};
