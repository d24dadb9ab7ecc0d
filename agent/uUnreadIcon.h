// What the icon shows of the unread count: the badge's text and the tooltip's lines.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "PlatAgent.h"
#include "uUnread.h"

// Above this the badge reads "99+": a third digit would not be readable at 16 px.
inline constexpr int kBadgeMax = 99;

// "1" to "99", "99+" above; empty (no badge) for zero and for unknown (negative).
std::string BadgeText(int total);

// The whole tooltip, at most maxUnits UTF-16 units: the first line is always "Mailperch". With a count above
// zero, the unread line follows (unreadText with %1 = the total), then "<account>: <count>" per account: those
// with unread mail first, most first (prefs.js order on a tie), then those whose count is unknown ("?"), then
// those with none, while the lines fit whole (a tip is cut between lines, never inside one). When accounts are
// left out, the last line says how many (moreText, %1 = their number), room for it kept. An unread line that
// alone does not fit (a long translation) is cut between characters.
std::string UnreadTip(int total, const std::vector<TAccountCount>& accounts, const std::string& unreadText,
                      const std::string& moreText = "%1 more", std::size_t maxUnits = plat::kTipUnits - 1);
