// Thunderbird's own tray options, read from its profile's prefs.js, and what they mean beside the agent's icon.
// Thunderbird writes a pref only when it differs from its default, so a missing one is the default.
#pragma once

#include <map>
#include <string>
#include <vector>

struct TTrayPrefs {
    bool known = false;            // a prefs.js was read
    bool minimizeToTray = false;   // mail.minimizeToTray (78 to 153): a minimise hides into its own icon
    bool closeToTray = false;      // mail.closeToTray (154 on): its close button hides into its own icon
    bool startInTray = false;      // mail.closeToTray.startInTray (154 on): starts hidden in its own icon
    bool newMailIcon = true;       // mail.biff.show_tray_icon: its own icon while new mail waits (Windows: on)
    bool iconAlways = false;       // mail.biff.show_tray_icon_always: its own icon all the time
};

TTrayPrefs ReadTrayPrefs(const std::map<std::string, std::string>& prefs);

// The Test answer's lines: which options are on and what follows for the two icons.
std::vector<std::string> TrayPrefsLines(const TTrayPrefs& prefs);
