// The unread count as the agent follows it: the source, a change watch on each folder it names, and a slow
// look every 30 s where notices may not come. Nothing polls the files otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "PlatAgent.h"
#include "uUnread.h"

struct TAgent;

// Timer identifiers on the agent window, after the controller's.
inline constexpr std::uintptr_t kUnreadSettleTimer = 4, kUnreadSlowTimer = 5;
// Posted to the agent window by the thread that waits on the watches (plat::StartWatchThread).
inline constexpr std::uint32_t kUnreadWatchMessage = plat::kWmUser + 12;
// Thunderbird appends several groups within half a second of one change: the file is read once they are in.
inline constexpr std::uint32_t kUnreadSettleMs = 300;
// A profile on a network drive, or a folder that cannot be watched, is looked at this often instead.
inline constexpr std::uint32_t kUnreadSlowLookMs = 30000;

class TUnreadWatch {
public:
    explicit TUnreadWatch(TAgent& agent) : Agent(agent) {}

    // Reads the settings again: the source finds the profile anew and reads it, the watches follow its
    // folders, and the icon shows the result. UnreadShow off: nothing is read or watched, and the icon is plain.
    void Configure();
    // The waiting thread's notice (kUnreadWatchMessage): a watch fired, could not be re-armed, or the wait failed.
    void WatchNotice(std::uintptr_t wParam, std::intptr_t lParam);
    // The settle timer or the slow look's: read what was appended and show it.
    void Look();
    // Ends the waiting thread, then closes the watches.
    void Stop();

    bool SlowLook() const { return SlowLooking; }
    std::size_t Watched() const { return Watches.size(); }
    const TUnreadSource& Source() const { return Counts; }

private:
    void FollowFolders();
    // The waiting thread for the watches as they are now; any change to them ends it first.
    void StartWaiting();
    void StopWaiting();
    void WatchSignalled(std::size_t index, bool rearmed);
    // Every watch is dropped and the slow look takes over.
    void WaitFailed();
    void Settle();
    void SetSlowLook(bool on);
    void Show();

    TAgent& Agent;
    TUnreadSource Counts;
    bool Enabled = false;
    std::vector<std::string> Folders;
    std::vector<plat::ChangeWatch> Watches;
    // Declared after the watches it borrows, so it ends before they close.
    plat::WatchThread Waiter;
    // The waiter's tag: a notice with another is from a thread that has ended since.
    std::uint32_t WaiterTag = 0;
    // A folder could not be watched or its watch broke: until the folders change, only looks will tell.
    bool WatchLost = false;
    bool SlowLooking = false;
    bool Settling = false;
};
