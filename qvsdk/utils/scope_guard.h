#pragma once

#include <functional>
#include <utility>

namespace qvsdk {

// Runs its action once when the scope is left, unless disarmed first. The
// destructor is noexcept: an action that throws ends the process.
class scope_guard {
public:
    explicit scope_guard(std::function<void()> action) : action(std::move(action)), armed(true) {}
    scope_guard(const scope_guard&) = delete;
    scope_guard& operator=(const scope_guard&) = delete;

    ~scope_guard() noexcept
    {
        if (armed) {
            armed = false;
            action();
        }
    }

    void dismiss() noexcept { armed = false; }

    std::function<void()> action;
    bool armed;
};

}  // namespace qvsdk
