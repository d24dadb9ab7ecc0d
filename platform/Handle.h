// One move-only owner per handle kind: the traits name the handle type, its empty value and how to close it.
#pragma once

#include <utility>

namespace plat {

template <class Traits>
class Unique {
public:
    using Handle = typename Traits::Handle;

    Unique() noexcept = default;
    explicit Unique(Handle h) noexcept : h_(h) {}
    Unique(const Unique&) = delete;
    Unique& operator=(const Unique&) = delete;
    Unique(Unique&& other) noexcept : h_(other.release()) {}
    Unique& operator=(Unique&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~Unique() { reset(); }

    // The old handle is closed after the new one is stored, so a close that re-enters sees a consistent owner.
    void reset(Handle h = Traits::Empty()) noexcept {
        Handle old = std::exchange(h_, h);
        if (old != Traits::Empty()) Traits::Close(old);
    }
    [[nodiscard]] Handle release() noexcept { return std::exchange(h_, Traits::Empty()); }
    Handle get() const noexcept { return h_; }
    explicit operator bool() const noexcept { return h_ != Traits::Empty(); }

private:
    Handle h_ = Traits::Empty();
};

}  // namespace plat
