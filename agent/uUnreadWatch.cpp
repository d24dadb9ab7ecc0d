#include "uUnreadWatch.h"

#include <algorithm>

#include "MPerch.h"
#include "uUnreadIcon.h"

namespace {

bool Due(std::uint32_t at, std::uint32_t now) { return static_cast<std::int32_t>(now - at) >= 0; }
std::uint32_t Until(std::uint32_t at, std::uint32_t now) { return Due(at, now) ? 0 : at - now; }

// No profile, or one without prefs.js or accounts yet: only a look notices a drive coming back, a profile
// being made or marked default, or its first account, where no notice of Thunderbird's folder tells.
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

bool SameCounts(const std::vector<TAccountCount>& a, const std::vector<TAccountCount>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].count != b[i].count) return false;
    return true;
}

}  // namespace

TUnreadStep DecideUnread(TUnreadMemory m, const TUnreadSeen& seen, TUnreadEvent event) {
    TUnreadEffects e;
    const std::uint32_t now = seen.now;
    const auto settle = [&] {
        if (m.settling) return;  // a burst is read once, at the end of the first notice's wait
        m.settling = true;
        m.settleAt = now + kUnreadSettleMs;
    };
    switch (event) {
    case TUnreadEvent::Start:
        m = TUnreadMemory{};
        e.firstRead = true;
        m.netAt = now + kUnreadNetMs;
        break;
    case TUnreadEvent::Changed:
        settle();
        if (std::find(m.noticed.begin(), m.noticed.end(), seen.folder) == m.noticed.end())
            m.noticed.push_back(seen.folder);
        break;
    case TUnreadEvent::Lost:
        // The folder went (renamed, deleted, its drive removed): where its files are now is looked for anew.
        e.dropWatch = true;
        e.dropIndex = seen.watch;
        m.lookAll = true;
        settle();
        break;
    case TUnreadEvent::Failed:
        e.dropAll = true;
        m.lookAll = true;
        settle();
        break;
    case TUnreadEvent::Time:
        if (m.settling && Due(m.settleAt, now)) {
            if (m.lookAll)
                e.lookAll = true;
            else
                e.lookIn = m.noticed;
            m.settling = false;
            m.settleAt = 0;
            m.lookAll = false;
            m.noticed.clear();
        }
        if (m.slow && Due(m.slowAt, now)) {
            e.lookAll = true;
            e.lookIn.clear();
            m.slowAt = now + kUnreadSlowLookMs;
        }
        if (Due(m.netAt, now)) {
            e.stamp = !e.lookAll;  // a look at everything stamps every file anyway
            m.netAt = now + kUnreadNetMs;
        }
        break;
    case TUnreadEvent::Looked:
        if (seen.slowNeeded && !m.slow) m.slowAt = now + kUnreadSlowLookMs;
        m.slow = seen.slowNeeded;
        if (!m.slow) m.slowAt = 0;
        break;
    }
    e.waitMs = Until(m.netAt, now);
    if (m.settling) e.waitMs = std::min(e.waitMs, Until(m.settleAt, now));
    if (m.slow) e.waitMs = std::min(e.waitMs, Until(m.slowAt, now));
    return {std::move(m), std::move(e)};
}

// The count's thread -----------------------------------------------------------------------------------

TUnreadFollower::TUnreadFollower(TUnreadSettings settings, std::shared_ptr<TUnreadShared> shared, plat::Window window)
    : Settings(std::move(settings)), Shared(std::move(shared)), Window(window) {}

void TUnreadFollower::Run() {
    const auto stopped = [this] {
        const std::lock_guard<std::mutex> hold(Shared->lock);
        return Shared->stop;
    };
    if (stopped()) return;
    TUnreadSeen start;
    start.now = plat::TickCount();
    Handle(TUnreadEvent::Start, start);
    while (!stopped()) {
        const plat::WaitResult woke = plat::WaitForChange(Shared->wake, Watches, Wait);
        if (stopped()) return;
        TUnreadSeen seen;
        seen.now = plat::TickCount();
        seen.watch = woke.index;
        if (woke.index < Places.size()) seen.folder = Places[woke.index].folder;
        switch (woke.kind) {
        case plat::WaitResult::Changed: Handle(TUnreadEvent::Changed, seen); break;
        case plat::WaitResult::Lost: Handle(TUnreadEvent::Lost, seen); break;
        case plat::WaitResult::Failed:
            // With no watch left, a wait on the wake-up alone that fails would fail again at once.
            if (Watches.empty()) return;
            Handle(TUnreadEvent::Failed, seen);
            break;
        case plat::WaitResult::Woken:
        case plat::WaitResult::TimedOut: Handle(TUnreadEvent::Time, seen); break;
        }
    }
}

void TUnreadFollower::Handle(TUnreadEvent event, const TUnreadSeen& seen) {
    TUnreadStep step = DecideUnread(Mem, seen, event);
    Mem = std::move(step.memory);
    const TUnreadEffects& e = step.effects;
    if (e.dropWatch && e.dropIndex < Watches.size()) {
        Watches.erase(Watches.begin() + static_cast<std::ptrdiff_t>(e.dropIndex));
        Places.erase(Places.begin() + static_cast<std::ptrdiff_t>(e.dropIndex));
        WatchMissing = true;
    }
    if (e.dropAll) {
        Watches.clear();
        Places.clear();
        WatchMissing = true;
    }
    bool looked = true;
    if (e.firstRead)
        Counts.Configure(Settings);
    else if (e.lookAll)
        Counts.Refresh();
    else if (!e.lookIn.empty())
        Counts.LookIn(e.lookIn);
    else
        looked = false;
    if (e.stamp) {
        // Every folder watched: a write of prefs.js or profiles.ini (whole, then closed) comes with a notice.
        Counts.Stamp(WatchMissing || Counts.NeedsSlowLook());
        looked = true;
    }
    Wait = e.waitMs;
    if (!looked) return;
    Follow();
    Publish();
    const bool slow = WatchMissing || Counts.NeedsSlowLook() || NeedsLookForProfile(Counts);
    TUnreadStep after = DecideUnread(Mem, {seen.now, 0, {}, slow}, TUnreadEvent::Looked);
    Mem = std::move(after.memory);
    Wait = after.effects.waitMs;
}

void TUnreadFollower::Follow() {
    const std::vector<TWatchPlace> places = Counts.WatchFolders();
    if (places == Places && !WatchMissing) return;
    // A folder watched already keeps its watch: a change made while the list is rebuilt is not missed.
    std::vector<plat::ChangeWatch> watches;
    std::vector<TWatchPlace> kept;
    WatchMissing = false;
    for (const TWatchPlace& place : places) {
        if (watches.size() == plat::kMaxWaitHandles) {
            // One wait takes no more: the rest are covered by the stamps and the slow look.
            WatchMissing = true;
            break;
        }
        const auto old = std::find(Places.begin(), Places.end(), place);
        plat::ChangeWatch watch = old != Places.end() ? std::move(Watches[static_cast<std::size_t>(old - Places.begin())])
                                                      : plat::WatchFolder(place.folder, place.subtree);
        if (!watch) {
            WatchMissing = true;
            continue;
        }
        watches.push_back(std::move(watch));
        kept.push_back(place);
    }
    Watches = std::move(watches);
    Places = std::move(kept);
}

void TUnreadFollower::Publish() {
    const int total = Counts.Total();
    std::vector<TAccountCount> accounts = Counts.Accounts();
    bool post = false;
    {
        const std::lock_guard<std::mutex> hold(Shared->lock);
        if (Shared->ready && Shared->total == total && SameCounts(Shared->accounts, accounts)) return;
        Shared->ready = true;
        Shared->total = total;
        Shared->accounts = std::move(accounts);
        post = !Shared->posted;
        Shared->posted = true;
    }
    if (post) plat::PostMsg(Window, kUnreadWatchMessage, 0, 0);
}

// The window thread's side -----------------------------------------------------------------------------

void TUnreadWatch::Configure() {
    Stop();
    Enabled = Agent.Params && Agent.Params->UnreadShow;
    Ready = false;
    Total = -1;
    Accounts.clear();
    if (Enabled) {
        const TParams& p = *Agent.Params;
        auto shared = std::make_shared<TUnreadShared>();
        shared->wake = plat::CreateWake();
        auto follower = std::make_shared<TUnreadFollower>(
            TUnreadSettings{p.ProfilePath, p.ProfileName, p.ThunderbirdPath, p.UnreadFolders}, shared,
            Agent.AgentWindow);
        // The thread shares the follower: it ends with the thread, whenever that is.
        if (shared->wake && plat::StartThread([follower] { follower->Run(); })) {
            Shared = std::move(shared);
            Following = std::move(follower);
        }
    }
    Show();
}

void TUnreadWatch::Stop() {
    if (Shared) {
        {
            const std::lock_guard<std::mutex> hold(Shared->lock);
            Shared->stop = true;
        }
        plat::WakeUp(Shared->wake);
    }
    Shared.reset();
    Following.reset();
}

void TUnreadWatch::WatchNotice(std::uintptr_t, std::intptr_t) {
    if (!Enabled || !Shared) return;
    {
        const std::lock_guard<std::mutex> hold(Shared->lock);
        Shared->posted = false;
        if (!Shared->ready) return;
        Total = Shared->total;
        Accounts = Shared->accounts;
    }
    Ready = true;
    Show();
}

void TUnreadWatch::Show() {
    if (!Agent.Tray || !Agent.Lang) return;
    const bool counted = Enabled && Ready;
    const int total = counted ? Total : -1;
    Agent.Tray->SetUnread(BadgeText(total), counted ? UnreadTip(total, Accounts, Agent.Lang->Unread) : std::string(kTrayTip));
}
