#include "uUnreadWatch.h"

#include "MPerch.h"
#include "uUnreadIcon.h"

namespace {

// No profile, or one without prefs.js or accounts yet: nothing can be watched, and only a look notices a drive
// coming back, Thunderbird's first start writing profiles.ini (the agent often starts at logon before it ever
// ran), a profile being made or marked default, or its first account. The settings are not read again while
// the agent runs, so only where no profile can ever be found (no %APPDATA%) is there nothing to look for.
bool NeedsLookForProfile(const TUnreadSource& source) {
    switch (source.ProfileWhy()) {
    case TProfileWhy::NoProfilesIni:
    case TProfileWhy::NoSuchName:
    case TProfileWhy::NoDefault:
    case TProfileWhy::Vanished:
    case TProfileWhy::NoPrefs:
    case TProfileWhy::NoAccounts: return true;
    default: return false;
    }
}

}  // namespace

void TUnreadWatch::Configure() {
    Stop();
    Enabled = Agent.Params && Agent.Params->UnreadShow;
    if (Enabled) {
        const TParams& p = *Agent.Params;
        Counts.Configure({p.ProfilePath, p.ProfileName, p.ThunderbirdPath, p.UnreadFolders});
        FollowFolders();
    }
    Show();
}

void TUnreadWatch::Stop() {
    StopWaiting();
    Watches.clear();
    Folders.clear();
    WatchLost = false;
    SetSlowLook(false);
    if (Settling) plat::KillTimer(Agent.AgentWindow, kUnreadSettleTimer);
    Settling = false;
}

void TUnreadWatch::StartWaiting() {
    StopWaiting();
    if (Watches.empty()) return;
    WaiterTag = (WaiterTag + 1) & plat::kWatchTagMask;
    Waiter = plat::StartWatchThread(Watches, Agent.AgentWindow, kUnreadWatchMessage, WaiterTag);
    if (!Waiter) WaitFailed();
}

void TUnreadWatch::StopWaiting() { Waiter.reset(); }

void TUnreadWatch::WatchNotice(std::uintptr_t wParam, std::intptr_t lParam) {
    if (!Enabled) return;
    if (!Waiter || plat::WatchNoticeTag(lParam) != WaiterTag) {
        // Queued before its thread ended: the folders were followed anew since, but what it saw may not have
        // been read yet.
        Settle();
        return;
    }
    if (wParam == plat::kWatchWaitFailed)
        WaitFailed();
    else
        WatchSignalled(static_cast<std::size_t>(wParam), plat::WatchNoticeRearmed(lParam));
}

void TUnreadWatch::WatchSignalled(std::size_t index, bool rearmed) {
    if (index >= Watches.size()) return;
    if (!rearmed) {
        // The folder went: the watch goes, the rest are waited on by a new thread, and looks take over.
        StopWaiting();
        Watches.erase(Watches.begin() + static_cast<std::ptrdiff_t>(index));
        WatchLost = true;
        SetSlowLook(true);
        StartWaiting();
    }
    Settle();
}

void TUnreadWatch::Settle() {
    if (Settling) return;
    Settling = true;
    plat::SetTimer(Agent.AgentWindow, kUnreadSettleTimer, kUnreadSettleMs);
}

void TUnreadWatch::WaitFailed() {
    StopWaiting();
    Watches.clear();
    WatchLost = true;
    SetSlowLook(true);
}

void TUnreadWatch::Look() {
    if (Settling) plat::KillTimer(Agent.AgentWindow, kUnreadSettleTimer);
    Settling = false;
    if (!Enabled) return;
    const bool changed = Counts.Refresh();
    // A folder that appeared, went or moved to another directory (a profile found again, prefs.js changed), or
    // a watch that was lost: a folder back from a drive that went, say, is watched again and the look ends.
    if (WatchLost || Counts.WatchFolders() != Folders) {
        StopWaiting();
        Watches.clear();
        WatchLost = false;
        FollowFolders();
    }
    if (changed) Show();
}

void TUnreadWatch::FollowFolders() {
    Folders = Counts.WatchFolders();
    for (const std::string& folder : Folders) {
        if (Watches.size() == plat::kMaxWaitHandles) {
            // The waiting thread takes no more handles: the rest are looked at.
            WatchLost = true;
            break;
        }
        plat::ChangeWatch watch = plat::WatchFolder(folder);
        if (watch)
            Watches.push_back(std::move(watch));
        else
            WatchLost = true;
    }
    StartWaiting();
    SetSlowLook(WatchLost || Counts.NeedsSlowLook() || NeedsLookForProfile(Counts));
}

void TUnreadWatch::SetSlowLook(bool on) {
    if (on == SlowLooking) return;
    SlowLooking = on;
    if (on)
        plat::SetTimer(Agent.AgentWindow, kUnreadSlowTimer, kUnreadSlowLookMs);
    else
        plat::KillTimer(Agent.AgentWindow, kUnreadSlowTimer);
}

void TUnreadWatch::Show() {
    if (!Agent.Tray || !Agent.Lang) return;
    const int total = Enabled ? Counts.Total() : -1;
    Agent.Tray->SetUnread(BadgeText(total),
                          Enabled ? UnreadTip(total, Counts.Accounts(), Agent.Lang->Unread, Agent.Lang->MoreAccounts) : std::string(kTrayTip));
}
