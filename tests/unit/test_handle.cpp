/*
 * Records each close in a global list and compares that list after moves, resets and a release, so
 * a handle closed twice, late or not at all shows up as a wrong list.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Handle.h"

namespace {

std::vector<int> g_closed;

struct IntTraits {
    using Handle = int;
    static Handle Empty() noexcept { return 0; }
    static void Close(Handle h) noexcept { g_closed.push_back(h); }
};
using Owned = plat::Unique<IntTraits>;

TEST(UniqueHandle, ClosesExactlyOnceWhateverTheRoute) {
    g_closed.clear();
    {
        Owned a(1), b(2);
        a = std::move(b);  // the live handle 1 is closed by the move-assign
        EXPECT_EQ(g_closed, std::vector<int>{1});
        EXPECT_EQ(a.get(), 2);
        EXPECT_FALSE(b);
        Owned c(std::move(a));
        EXPECT_FALSE(a);
        c.reset(3);
        EXPECT_EQ(g_closed, (std::vector<int>{1, 2}));
        const int kept = Owned(4).release();
        EXPECT_EQ(kept, 4);
        Owned empty;
        empty.reset();
    }
    // 3 is closed as c leaves the block; 4 was released.
    EXPECT_EQ(g_closed, (std::vector<int>{1, 2, 3}));
}

}  // namespace
