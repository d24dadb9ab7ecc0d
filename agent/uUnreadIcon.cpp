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
                      const std::string& moreText, std::size_t maxUnits) {
    std::string tip = kTrayTip;
    if (total <= 0) return tip;
    std::size_t used = Units(tip);
    // One unit for the line break before the line.
    if (used + 1 >= maxUnits) return tip;
    const std::string unread = plat::CutToUtf16Units(FillIn(unreadText, std::to_string(total)), maxUnits - used - 1);
    tip += '\n' + unread;
    used += 1 + Units(unread);
    // The order, kept stable by hand (a few accounts; the library's stable sort would weigh more than this unit).
    auto before = [](int a, int b) {
        auto rank = [](int count) { return count > 0 ? 0 : count < 0 ? 1 : 2; };
        return rank(a) != rank(b) ? rank(a) < rank(b) : a > 0 && a > b;
    };
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        std::size_t at = order.size();
        while (at > 0 && before(accounts[i].count, accounts[order[at - 1]].count)) --at;
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), i);
    }
    std::vector<std::string> lines;
    for (std::size_t i : order)
        lines.push_back(accounts[i].name + ": " + (accounts[i].count < 0 ? "?" : std::to_string(accounts[i].count)));
    auto moreLine = [&](std::size_t left) { return FillIn(moreText, std::to_string(left)); };
    // The most lines that fit whole together with the line that says how many are left out.
    std::size_t shown = 0, units = 0;
    for (std::size_t k = 0; k <= lines.size(); ++k) {
        const std::size_t more = k < lines.size() ? 1 + Units(moreLine(lines.size() - k)) : 0;
        if (used + units + more <= maxUnits) shown = k;
        if (k == lines.size()) break;
        units += 1 + Units(lines[k]);
        if (used + units > maxUnits) break;
    }
    for (std::size_t k = 0; k < shown; ++k) tip += '\n' + lines[k];
    if (shown < lines.size()) {
        const std::string more = moreLine(lines.size() - shown);
        std::size_t tipUnits = Units(tip);
        if (tipUnits + 1 + Units(more) <= maxUnits) tip += '\n' + more;
    }
    return tip;
}
