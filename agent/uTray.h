// The agent's one icon in the notification area: ON while Thunderbird runs, OFF while it does not,
// none while it is shown and the settings ask for no icon then.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PlatAgent.h"

struct TAgent;

enum : std::uint8_t { isNone = 0, isOff = 1, isOn = 2 };

inline constexpr const char* kTrayTip = "Mailperch";

class TTray {
public:
    plat::TrayIconData IconData;
    plat::Icon IconOn;
    plat::Icon IconOff;
    std::uint8_t IconStatus = isNone;
    std::uint32_t TaskbarCreatedMsg = 0;

    // Reads the state and NoIconShow through the agent at each update.
    explicit TTray(const TAgent& agent) : Agent(agent) {}

    // Loads both pictures at the small icon size and registers "TaskbarCreated"; shows nothing yet.
    void Create();
    // Also lets "TaskbarCreated", and nothing else, through to an elevated agent.
    void SetWindow(plat::Window window);
    // Brings the icon in line with the state, calling the shell only when something has to change; an add the
    // shell refused is tried again here, so at each check until it is taken.
    void UpdateIcon();
    // The shell has a new taskbar and has forgotten every icon; its DPI may have changed too.
    void TaskbarRecreated();
    // The display's DPI changed to dpi (as the message says): the pictures are loaded again at its small icon size.
    void DpiChanged(unsigned dpi);
    // The unread count's badge text (empty: none) and the whole tooltip. The pictures are drawn again only when
    // the badge changes, and the shell is called only when the badge or the tip did and an icon is shown.
    void SetUnread(const std::string& badge, const std::string& tip);
    void ShowOn();
    void ShowOff();
    void Remove();
    // Always ends with no icon in the notification area and both pictures destroyed.
    void Destroy();
    // A notification balloon with the information sign on the icon; texts longer than the record's fields are
    // cut. With no icon in the notification area it waits and is shown once the icon is added. shown runs once
    // the shell has taken it (not when it was dropped as the oldest of too many waiting, nor refused).
    void Balloon(const std::string& title, const std::string& text, void (*shown)() = nullptr);
    // The shell says the balloon has gone (timed out, clicked or closed): the icon may follow NoIconShow again.
    void BalloonGone();

private:
    struct PendingBalloon {
        std::string title, text;
        void (*shown)() = nullptr;
    };
    // A few are enough: one per start-up problem, and the oldest is dropped past that.
    static constexpr std::size_t kMaxPendingBalloons = 4;

    void Show(std::uint8_t status);
    // The picture for that status: the badged one while there is a badge (and it could be drawn).
    const plat::Icon& Picture(std::uint8_t status) const;
    void LoadPictures(int size);
    void DrawBadges();
    void ReloadPictures(int size);
    void ShowBalloon(const PendingBalloon& balloon);

    std::vector<PendingBalloon> PendingBalloons;
    // The shell refused the last add (busy at logon): the icon is not there though IconStatus names it.
    bool AddRefused = false;
    int IconSize = 0;
    std::string Badge;
    plat::Icon BadgedOn, BadgedOff;
    // A balloon is asked for or on screen: it rides on the icon, so the icon stays while it does, NoIconShow or
    // not. Held until the shell says it has gone, or kBalloonHoldMs at most.
    bool BalloonUp = false;
    std::uint32_t BalloonAt = 0;

    const TAgent& Agent;
};

// What UpdateIcon does for one state, NoIconShow setting and icon status: the table the icon follows. While a
// balloon is up the icon carries it, so NoIconShow counts as off.
enum class TrayStep : std::uint8_t { None, Remove, ShowOn, ShowOff };
TrayStep DecideTrayStep(std::uint8_t state, bool noIconShow, std::uint8_t iconStatus, bool balloonUp = false);

// Longer than the shell shows a balloon (10 to 30 s): a shell that never says it has gone does not keep the icon.
inline constexpr std::uint32_t kBalloonHoldMs = 30000;
