#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace qvsdk::ui {

// A style key. Tables keep views of keys without copying them and the
// theme-changed event hands a key's address on as a C string, so only string
// literals (constant, NUL-terminated arrays that live as long as the program)
// convert to a key; strings, views and pointers do not.
class style_key {
public:
    template <std::size_t N>
    constexpr style_key(const char (&literal)[N]) noexcept : text(literal, N - 1)
    {
        static_assert(N > 0);
    }
    template <std::size_t N>
    style_key(char (&)[N]) = delete;

    constexpr std::string_view view() const noexcept { return text; }
    // Zero-terminated.
    constexpr const char* c_str() const noexcept { return text.data(); }

    friend constexpr bool operator==(style_key a, style_key b) noexcept { return a.text == b.text; }
    friend constexpr bool operator!=(style_key a, style_key b) noexcept { return a.text != b.text; }

private:
    std::string_view text;
};

struct style_key_hash {
    std::size_t operator()(style_key key) const noexcept { return std::hash<std::string_view>{}(key.view()); }
};

}  // namespace qvsdk::ui
