/*
 * Reduces a map of Thunderbird preferences to a few flags, then words them as advice on how its
 * tray icon and M-Perch's get along. ReadTrayPrefs fills in a default for each absent preference,
 * and TrayPrefsLines builds its sentences from that result alone. The order of the lines matters,
 * as later ones build on earlier ones.
 */
#include "uTrayPrefs.h"

namespace {

bool Flag(const std::map<std::string, std::string>& prefs, const char* name, bool byDefault) {
    const auto found = prefs.find(name);
    if (found == prefs.end()) return byDefault;
    if (found->second == "true") return true;
    if (found->second == "false") return false;
    // A value other than exactly "true" or "false" counts as if the preference were absent.
    return byDefault;
}

}  // namespace

TTrayPrefs ReadTrayPrefs(const std::map<std::string, std::string>& prefs) {
    TTrayPrefs t;
    // An empty map stands for unreadable preferences. The flags below still get their defaults,
    // newMailIcon even true, so known must be checked before they are relied on.
    t.known = !prefs.empty();
    t.minimizeToTray = Flag(prefs, "mail.minimizeToTray", false);
    t.closeToTray = Flag(prefs, "mail.closeToTray", false);
    t.startInTray = Flag(prefs, "mail.closeToTray.startInTray", false);
    t.newMailIcon = Flag(prefs, "mail.biff.show_tray_icon", true);
    t.iconAlways = Flag(prefs, "mail.biff.show_tray_icon_always", false);
    return t;
}

std::vector<std::string> TrayPrefsLines(const TTrayPrefs& t) {
    std::vector<std::string> lines;
    if (!t.known) {
        lines.push_back("Its prefs.js cannot be read, so its own tray options are not known.");
        return lines;
    }
    const bool hides = t.minimizeToTray || t.closeToTray || t.startInTray;
    if (t.closeToTray) lines.push_back("Close to tray is on (mail.closeToTray): its close button hides it into its own tray icon.");
    if (t.startInTray) lines.push_back("Start in tray is on (mail.closeToTray.startInTray): it starts hidden in its own tray icon.");
    if (t.minimizeToTray)
        lines.push_back("Minimise to tray is on (mail.minimizeToTray, up to version 153): a minimise hides it into its own tray icon.");
    // The permanent icon takes precedence: with both flags set, only its line is given.
    if (t.iconAlways)
        lines.push_back("Its own tray icon is always shown (mail.biff.show_tray_icon_always), beside M-Perch's.");
    else if (t.newMailIcon)
        lines.push_back("Its own tray icon is shown beside M-Perch's while new mail waits (mail.biff.show_tray_icon).");
    // Returns before the closing advice, which would be pointless with no second icon. A map
    // without tray preferences doesn't get here, since newMailIcon defaults to true: it yields the
    // new-mail line and the last two.
    if (!hides && !t.iconAlways && !t.newMailIcon) {
        lines.push_back("Its own tray options are off: M-Perch's icon is the only one.");
        return lines;
    }
    if (hides)
        lines.push_back("M-Perch counts a Thunderbird hidden by itself as hidden: a click on either icon shows it, and "
                        "neither program hides it again.");
    if (t.closeToTray) lines.push_back("\"Close Thunderbird\" in M-Perch's menu then hides it too, as its close button does.");
    lines.push_back("Exit in its own icon's menu ends Thunderbird: M-Perch then does what \"When Thunderbird is closed do\" "
                    "(OnTBClose) says.");
    lines.push_back("For one icon only, switch Thunderbird's tray options off (mail.closeToTray, "
                    "mail.biff.show_tray_icon, mail.biff.show_tray_icon_always).");
    return lines;
}
