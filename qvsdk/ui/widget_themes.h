#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "draw_types.h"
#include "image_stream.h"
#include "style_key.h"
#include "qvsdk/utils/vector_math.h"

namespace qvsdk::ui {

class event_object;

// One style value: the bytes of one typed value as it lies in memory, or a
// colour with empty bytes.
struct theme_style {
    std::string value;
    vec4 color{};

    static theme_style from_color(const vec4& color);
    // Floats, 32-bit integers, enumerations, bools, pairs of integers and
    // image streams.
    template <typename T>
    static theme_style from_value(const T& typed)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        theme_style style;
        style.value.assign(reinterpret_cast<const char*>(&typed), sizeof(T));
        return style;
    }
    // A font family: the characters without a terminator.
    static theme_style from_string(std::string_view text);
    // The characters followed by a zero byte.
    static theme_style from_chars(std::string_view text);
};

// The style table of one object. Reads resolve a key through one step of the
// theme's links, then look in its own values, then in plugin_map, then in
// default_map. Writes and new links are reported to the owner as
// theme_changed with the key's address as value. Used on the user-interface
// thread only.
class theme {
public:
    using style_map = std::unordered_map<style_key, theme_style, style_key_hash>;

    explicit theme(event_object* owner);
    theme(const theme&) = delete;
    // Copies values and links; keeps the owner; fires nothing.
    theme& operator=(const theme& other);

    style_key translate(style_key key) const;
    // A missing key is a programming error; without assertions it reads as a
    // zeroed style (empty bytes, zero colour).
    theme_style get_theme_style(style_key key) const;
    void link(style_key key, style_key target);

    void set_style_value(style_key key, const vec4& color);
    void set_style_value(style_key key, std::int32_t value);
    void set_style_value(style_key key, float value);
    void set_style_value(style_key key, bool value);
    template <typename E, typename = std::enable_if_t<std::is_enum_v<E> && sizeof(E) == 4>>
    void set_style_value(style_key key, E value)
    {
        store(key, theme_style::from_value(value));
    }

    // vec4 reads the colour, std::string the bytes; any other kind takes the
    // first bytes of the value, missing bytes reading as zero.
    template <typename T>
    T get_style_value(style_key key) const
    {
        const theme_style style = get_theme_style(key);
        if constexpr (std::is_same_v<T, vec4>) {
            return style.color;
        } else if constexpr (std::is_same_v<T, std::string>) {
            return style.value;
        } else {
            static_assert(std::is_trivially_copyable_v<T>);
            T typed;
            std::memset(static_cast<void*>(&typed), 0, sizeof(T));
            std::memcpy(static_cast<void*>(&typed), style.value.data(), std::min(sizeof(T), style.value.size()));
            return typed;
        }
    }

    // Built from the default theme table during static initialisation and
    // never changed afterwards.
    static style_map default_map;
    // The application's overrides; filled once before any widget reads a style.
    static style_map plugin_map;

private:
    void store(style_key key, theme_style style);
    void notify(style_key key) const;

    style_map values;
    std::unordered_map<style_key, style_key, style_key_hash> links;
    event_object* owner;
};

// The default theme table (widget_themes_table.cpp).
theme::style_map build_default_theme();

}  // namespace qvsdk::ui
