#include "uUnreadWatch.h"

#include <algorithm>

#include "uAgent.h"
#include "uLang.h"
#include "uParams.h"
#include "uTray.h"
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

// The count's thread: it shares the follower, which ends with the thread, whenever that is.
struct FollowJob : plat::Job {
    explicit FollowJob(std::shared_ptr<TUnreadFollower> f) : follower(std::move(f)) {}
    void Run() override { follower->Run(); }
    std::shared_ptr<TUnreadFollower> follower;
};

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
        const plat::LockHold hold(Shared->lock);
        return Shared->stop;
    };
    if (stopped()) return;
    TUnreadSeen start;
    start.now = plat::TickCount();
    Handle(TUnreadEvent::Start, start);
    while (!stopped()) {
        const std::vector<plat::Notice> notices = plat::TakeNotices(Shared->box, Wait);
        if (stopped()) return;
        TUnreadSeen seen;
        seen.now = plat::TickCount();
        if (notices.empty()) Handle(TUnreadEvent::Time, seen);
        for (const plat::Notice& notice : notices) {
            const auto w = std::find_if(Watches.begin(), Watches.end(),
                                        [&](const std::unique_ptr<Watch>& x) { return x->id == notice.id; });
            if (w == Watches.end()) continue;  // dropped since
            bool lost = notice.lost;
            if (!lost) {
                // Once per change: waited on again for the next.
                Watch& watch = **w;
                watch.wait.reset();
                watch.wait = plat::AwaitChange(watch.watch, Shared->box, watch.id);
                lost = !watch.wait;
            }
            seen.watch = static_cast<std::size_t>(w - Watches.begin());
            seen.folder = (*w)->place.folder;
            Handle(lost ? TUnreadEvent::Lost : TUnreadEvent::Changed, seen);
        }
    }
}

void TUnreadFollower::Handle(TUnreadEvent event, const TUnreadSeen& seen) {
    TUnreadStep step = DecideUnread(Mem, seen, event);
    Mem = std::move(step.memory);
    const TUnreadEffects& e = step.effects;
    if (e.dropWatch && e.dropIndex < Watches.size()) {
        Watches.erase(Watches.begin() + static_cast<std::ptrdiff_t>(e.dropIndex));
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

std::vector<TWatchPlace> TUnreadFollower::Watched() const {
    std::vector<TWatchPlace> out;
    for (const auto& w : Watches) out.push_back(w->place);
    return out;
}

void TUnreadFollower::Follow() {
    const std::vector<TWatchPlace> places = Counts.WatchFolders();
    if (places == Watched() && !WatchMissing) return;
    // A folder watched already keeps its watch: a change made while the list is rebuilt is not missed.
    std::vector<std::unique_ptr<Watch>> watches;
    WatchMissing = false;
    for (const TWatchPlace& place : places) {
        const auto old = std::find_if(Watches.begin(), Watches.end(),
                                      [&](const std::unique_ptr<Watch>& w) { return w && w->place == place; });
        if (old != Watches.end()) {
            watches.push_back(std::move(*old));
            continue;
        }
        auto w = std::make_unique<Watch>();
        w->place = place;
        w->id = NextId++;
        w->watch = plat::WatchFolder(place.folder, place.subtree);
        if (w->watch) w->wait = plat::AwaitChange(w->watch, Shared->box, w->id);
        if (!w->wait) {
            WatchMissing = true;
            continue;
        }
        watches.push_back(std::move(w));
    }
    Watches = std::move(watches);
}

void TUnreadFollower::Publish() {
    const int total = Counts.Total();
    std::vector<TAccountCount> accounts = Counts.Accounts();
    bool post = false;
    {
        const plat::LockHold hold(Shared->lock);
        if (Shared->ready && Shared->total == total && Shared->accounts == accounts) return;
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
        shared->box = plat::CreateNoticeBox();
        auto follower = std::make_shared<TUnreadFollower>(
            TUnreadSettings{p.ProfilePath, p.ProfileName, p.ThunderbirdPath, p.UnreadFolders}, shared,
            Agent.AgentWindow);
        // The thread shares the follower: it ends with the thread, whenever that is.
        if (shared->box && plat::StartThread(std::make_unique<FollowJob>(follower))) {
            Shared = std::move(shared);
            Following = std::move(follower);
        }
    }
    Show();
}

void TUnreadWatch::Stop() {
    if (Shared) {
        {
            const plat::LockHold hold(Shared->lock);
            Shared->stop = true;
        }
        plat::WakeUp(Shared->box);
    }
    Shared.reset();
    Following.reset();
}

void TUnreadWatch::WatchNotice(std::uintptr_t, std::intptr_t) {
    if (!Enabled || !Shared) return;
    {
        const plat::LockHold hold(Shared->lock);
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
    Agent.Tray->SetUnread(BadgeText(total), counted ? UnreadTip(total, Accounts, Agent.Lang->Unread, Agent.Lang->MoreAccounts) : std::string(kTrayTip));
}
