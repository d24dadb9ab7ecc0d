#include "uUnreadIcon.h"

#include "PlatText.h"
#include "uMisc.h"
#include "uTray.h"

std::string BadgeText(int total) {
    if (total <= 0) return {};
    if (total > kBadgeMax) return std::to_string(kBadgeMax) + "+";
    return std::to_string(total);
}

namespace {

std::size_t Units(const std::string& utf8) { return plat::Utf8ToUtf16(utf8).size(); }

}  // namespace

std::string UnreadTip(int total, const std::vector<TAccountCount>& accounts, const std::string& unreadText,
                      std::size_t maxUnits) {
    std::string tip = kTrayTip;
    if (total <= 0) return tip;
    std::size_t used = Units(tip);
    // One unit for the line break before the line.
    if (used + 1 >= maxUnits) return tip;
    const std::string unread = plat::CutToUtf16Units(FillIn(unreadText, std::to_string(total)), maxUnits - used - 1);
    tip += '\n' + unread;
    used += 1 + Units(unread);
    for (const TAccountCount& account : accounts) {
        const std::string line = account.name + ": " + (account.count < 0 ? "?" : std::to_string(account.count));
        const std::size_t units = 1 + Units(line);
        if (used + units > maxUnits) break;
        tip += '\n' + line;
        used += units;
    }
    return tip;
}
