/*
 * Stores style values by key and finds them again through a fixed chain of tables. A read follows
 * the object's links first and then takes the first match among its own values, the application's
 * overrides and the defaults. Setters turn the typed value into a theme_style and pass it to
 * store(), which writes and then notifies the owner; a theme without an owner changes silently.
 */
#include "widget_themes.h"

#include <cstdint>

#include "event_manager.h"
#include "qvsdk/utils/qv_assert.h"

namespace qvsdk::ui {

theme::style_map theme::default_map = build_default_theme();
theme::style_map theme::plugin_map;

theme_style theme_style::from_color(const vec4& color)
{
    theme_style style;
    style.color = color;
    return style;
}

theme_style theme_style::from_string(std::string_view text)
{
    theme_style style;
    style.value.assign(text);
    return style;
}

theme_style theme_style::from_chars(std::string_view text)
{
    theme_style style;
    style.value.assign(text);
    // The zero byte becomes part of the value and counts in its size.
    style.value.push_back('\0');
    return style;
}

theme::theme(event_object* owner) : owner(owner) {}

theme& theme::operator=(const theme& other)
{
    if (this != &other) {
        values = other.values;
        links = other.links;
    }
    return *this;
}

style_key theme::translate(style_key key) const
{
    const auto linked = links.find(key);
    return linked == links.end() ? key : linked->second;
}

theme_style theme::get_theme_style(style_key key) const
{
    // Only one link is followed: with a linked to b and b linked to c, reading a looks up b.
    const style_key resolved = translate(key);
    const style_map* const tables[] = {&values, &plugin_map, &default_map};
    for (const style_map* table : tables) {
        const auto found = table->find(resolved);
        if (found != table->end())
            return found->second;
    }
    QV_ASSERT(false && "Style not found");
    return theme_style{};
}

void theme::link(style_key key, style_key target)
{
    const auto existing = links.find(key);
    // Compared before the insert overwrites the old target; linking to the same target again fires
    // no event.
    const bool unchanged = existing != links.end() && existing->second == target;
    links.insert_or_assign(key, target);
    if (!unchanged)
        notify(key);
}

void theme::set_style_value(style_key key, const vec4& color)
{
    store(key, theme_style::from_color(color));
}

void theme::set_style_value(style_key key, std::int32_t value)
{
    store(key, theme_style::from_value(value));
}

void theme::set_style_value(style_key key, float value)
{
    store(key, theme_style::from_value(value));
}

void theme::set_style_value(style_key key, bool value)
{
    store(key, theme_style::from_value(value));
}

void theme::store(style_key key, theme_style style)
{
    // Writes don't follow links: the value is kept under the key as given, while a read of a
    // linked key looks under its target. The owner is notified even if the value is the same as
    // before.
    values.insert_or_assign(key, std::move(style));
    notify(key);
}

void theme::notify(style_key key) const
{
    if (owner != nullptr) {
        event_manager::instance().fire_event(owner, event_type::theme_changed,
                                             reinterpret_cast<std::uintptr_t>(key.c_str()));
    }
}

}  // namespace qvsdk::ui
