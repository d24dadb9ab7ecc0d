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
// zero, the unread line follows (unreadText with %1 = the total), then "<account>: <count>" per account ("?"
// for one whose count is unknown) while the lines fit whole: a tip is cut between lines, never inside one. An
// unread line that alone does not fit (a long translation) is cut between characters.
std::string UnreadTip(int total, const std::vector<TAccountCount>& accounts, const std::string& unreadText,
                      std::size_t maxUnits = plat::kTipUnits - 1);
