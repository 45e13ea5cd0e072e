#pragma once

#include <cstdint>
#include <cstring>

#include "event_type.h"

namespace qvsdk::ui {

class event_object;

// What a handler receives; built on the stack by the firing and valid only
// during the call.
struct event_info {
    event_object* sender;
    event_type type;
    event_state state;
    event_agent agent;
    std::uint64_t value;
};

// Pairs of 32-bit integers travel low half first (x or width in bits 0 to 31).
inline std::uint64_t pack_event_pair(std::int32_t low, std::int32_t high)
{
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(low)) |
           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32);
}

inline std::int32_t event_low(std::uint64_t value)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value & 0xFFFFFFFFu));
}

inline std::int32_t event_high(std::uint64_t value)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value >> 32));
}

// Doubles travel as their 64 bits (wheel amounts).
inline std::uint64_t pack_event_double(double amount)
{
    std::uint64_t bits;
    std::memcpy(&bits, &amount, sizeof bits);
    return bits;
}

inline double event_double(std::uint64_t value)
{
    double amount;
    std::memcpy(&amount, &value, sizeof amount);
    return amount;
}

}  // namespace qvsdk::ui
