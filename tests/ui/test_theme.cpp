/*
 * Checks how a theme finds a style value, whom it tells about changes and what a copy shares. A
 * lookup follows at most one link and then tries the theme's own table, the process-wide
 * plugin_map and the built-in defaults, in that order. Writes and new links are announced through
 * the event manager to the owner, if there is one, and owner_probe collects these events as key
 * names. Tests that fill plugin_map rely on the fixture to clear it afterwards.
 */
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "qvsdk/ui/event_manager.h"
#include "qvsdk/ui/event_object.h"
#include "qvsdk/ui/widget_themes.h"

namespace qvsdk::ui {
namespace {

// Keys are string literals by type: nothing that could dangle converts.
static_assert(std::is_constructible_v<style_key, decltype("default_back_color")>);
// Only arrays of const char are accepted. A string, a view or a bare pointer may refer to memory
// that goes away, and a writable buffer could change after the key was taken from it.
static_assert(!std::is_constructible_v<style_key, std::string>);
static_assert(!std::is_constructible_v<style_key, std::string_view>);
static_assert(!std::is_constructible_v<style_key, const char*>);
static_assert(!std::is_constructible_v<style_key, char (&)[8]>);

// Records the key of each theme_changed event sent for this object. The event carries the key as
// an integer holding its address, so the callback casts it back and copies the text. The callback
// captures this, so the probe has to stay where it was constructed.
struct owner_probe : event_object {
    owner_probe()
    {
        event_manager::instance().add_event(this, this, event_type::theme_changed, [this](const event_info& info) {
            changed.emplace_back(reinterpret_cast<const char*>(static_cast<std::uintptr_t>(info.value)));
        });
    }
    std::vector<std::string> changed;
};

// plugin_map is process-wide: each test leaves it as it found it.
class ThemeTest : public ::testing::Test {
protected:
    void TearDown() override { theme::plugin_map.clear(); }
};

vec4 color(float r, float g, float b, float a)
{
    return vec4{r, g, b, a};
}

void expect_color(const vec4& actual, const vec4& expected)
{
    EXPECT_FLOAT_EQ(actual.red, expected.red);
    EXPECT_FLOAT_EQ(actual.green, expected.green);
    EXPECT_FLOAT_EQ(actual.blue, expected.blue);
    EXPECT_FLOAT_EQ(actual.alpha, expected.alpha);
}

TEST_F(ThemeTest, OwnValuesHidePluginValuesWhichHideDefaults)
{
    theme t(nullptr);
    expect_color(t.get_style_value<vec4>("default_back_color"), color(1, 0, 1, 1));

    // The plugin value applies at once to a theme that already exists, so plugin_map is consulted
    // on each lookup and not copied at construction.
    theme::plugin_map.insert_or_assign("default_back_color", theme_style::from_color(color(0, 1, 0, 1)));
    expect_color(t.get_style_value<vec4>("default_back_color"), color(0, 1, 0, 1));

    t.set_style_value("default_back_color", color(0, 0, 1, 1));
    expect_color(t.get_style_value<vec4>("default_back_color"), color(0, 0, 1, 1));

    // A second theme sees the plugin colour but not the blue set on the first, since own values
    // belong to one theme.
    theme other(nullptr);
    expect_color(other.get_style_value<vec4>("default_back_color"), color(0, 1, 0, 1));
}

TEST_F(ThemeTest, LinksTakeOneStepThroughTheWholeLookup)
{
    // Reading "a" goes to "b" and stops there, giving the plugin value 2. Reading "b" directly
    // follows its own link to "c" and gives 3.
    theme t(nullptr);
    t.link("a", "b");
    t.link("b", "c");
    theme::plugin_map.insert_or_assign("b", theme_style::from_value(std::int32_t{2}));
    theme::plugin_map.insert_or_assign("c", theme_style::from_value(std::int32_t{3}));

    EXPECT_EQ(t.translate("a").view(), "b");
    EXPECT_EQ(t.get_style_value<std::int32_t>("a"), 2);  // the link from b is not followed
    EXPECT_EQ(t.get_style_value<std::int32_t>("b"), 3);

    // The write is stored under "b" itself, not under its link target "c"; otherwise "a" would
    // still read 2.
    t.set_style_value("b", std::int32_t{20});
    EXPECT_EQ(t.get_style_value<std::int32_t>("a"), 20);
}

TEST_F(ThemeTest, ChangesAreReportedWithTheKeyAsAString)
{
    owner_probe owner;
    theme t(&owner);
    t.link("label_font_size", "button_font_size");
    t.link("label_font_size", "button_font_size");  // same target: silent
    t.link("label_font_size", "tooltip_font_size");
    t.set_style_value("label_font_size", 12.0f);
    t.set_style_value("label_font_size", 12.0f);  // every write is reported
    // Two links that changed the target and two writes make four reports. A link is reported under
    // the key it starts from, not the one it leads to.
    EXPECT_EQ(owner.changed, (std::vector<std::string>{"label_font_size", "label_font_size", "label_font_size",
                                                       "label_font_size"}));

    theme silent(nullptr);
    silent.set_style_value("label_font_size", 14.0f);
    EXPECT_FLOAT_EQ(silent.get_style_value<float>("label_font_size"), 14.0f);
}

TEST_F(ThemeTest, TheEventCarriesTheAddressOfTheKeyWritten)
{
    owner_probe owner;
    theme t(&owner);
    std::uint64_t value = 0;
    event_manager::instance().add_event(&owner, &owner, event_type::theme_changed,
                                        [&](const event_info& info) { value = info.value; });
    // The test compares addresses, not text, so it needs one named array: two equal literals need
    // not share an address. An array of const char also satisfies the key type.
    static const char key[] = "checkbox_text_gap";
    t.set_style_value(key, std::int32_t{9});
    EXPECT_EQ(value, reinterpret_cast<std::uintptr_t>(key));
}

TEST_F(ThemeTest, EveryKindReadsBackAsWritten)
{
    theme t(nullptr);
    t.set_style_value("checkbox_text_gap", std::int32_t{-4});
    t.set_style_value("checkbox_font_size", 13.5f);
    t.set_style_value("button_text_underlined", true);
    t.set_style_value("button_font_weight", font_weight::light);
    EXPECT_EQ(t.get_style_value<std::int32_t>("checkbox_text_gap"), -4);
    EXPECT_FLOAT_EQ(t.get_style_value<float>("checkbox_font_size"), 13.5f);
    EXPECT_TRUE(t.get_style_value<bool>("button_text_underlined"));
    EXPECT_EQ(t.get_style_value<font_weight>("button_font_weight"), font_weight::light);

    const theme_style written = t.get_theme_style("checkbox_text_gap");
    // A value is kept as raw bytes, four for an std::int32_t, and a colour in a separate member.
    // Each style fills one of the two and leaves the other empty or zero.
    EXPECT_EQ(written.value.size(), 4u);
    expect_color(written.color, color(0, 0, 0, 0));
    const theme_style colour_style = theme_style::from_color(color(0.5f, 0.25f, 0.125f, 1));
    EXPECT_TRUE(colour_style.value.empty());

    // A kind read wider than written fills with zeros.
    const _vec2<int> pair = t.get_style_value<_vec2<int>>("checkbox_text_gap");
    EXPECT_EQ(pair.x, -4);
    EXPECT_EQ(pair.y, 0);
    EXPECT_EQ(t.get_style_value<std::string>("checkbox_font_name"), "Tahoma");
}

TEST_F(ThemeTest, CopyAssignmentCopiesTablesButNotTheOwner)
{
    owner_probe first_owner;
    owner_probe second_owner;
    theme first(&first_owner);
    theme second(&second_owner);
    first.set_style_value("checkbox_text_gap", std::int32_t{7});
    first.link("label_font_size", "button_font_size");
    // Setting up the first theme has already been reported to its owner, so the list is emptied to
    // count only what happens after the copy.
    first_owner.changed.clear();

    // Assignment replaces the values and links without any event, and each theme keeps its own
    // owner. The later write to the copy therefore reaches only the second owner and leaves the
    // first theme at 7.
    second = first;
    EXPECT_TRUE(second_owner.changed.empty());
    EXPECT_EQ(second.get_style_value<std::int32_t>("checkbox_text_gap"), 7);
    EXPECT_EQ(second.translate("label_font_size").view(), "button_font_size");

    second.set_style_value("checkbox_text_gap", std::int32_t{8});
    EXPECT_EQ(second_owner.changed.size(), 1u);
    EXPECT_TRUE(first_owner.changed.empty());
    EXPECT_EQ(first.get_style_value<std::int32_t>("checkbox_text_gap"), 7);
}

#if defined(QV_NO_ASSERTS)
// Builds without assertions get a zeroed value instead of a crash.
TEST_F(ThemeTest, AMissingKeyReadsAsZeros)
{
    // Each kind has its own empty form here: 0 for a number, a null data pointer for an image and
    // an empty string for a font name.
    theme t(nullptr);
    const theme_style missing = t.get_theme_style("no_such_key");
    EXPECT_TRUE(missing.value.empty());
    expect_color(missing.color, color(0, 0, 0, 0));
    EXPECT_EQ(t.get_style_value<std::int32_t>("no_such_key"), 0);
    EXPECT_EQ(t.get_style_value<image_stream>("no_such_image").data, nullptr);
    EXPECT_TRUE(t.get_style_value<std::string>("no_such_font").empty());
}
#else
TEST_F(ThemeTest, AMissingKeyIsAProgrammingError)
{
    theme t(nullptr);
    // The lookup runs in a child process, so the failed assertion ends that process and not the
    // test run; its error output must contain this message.
    EXPECT_DEATH(t.get_theme_style("no_such_key"), "Style not found");
}
#endif

}  // namespace
}  // namespace qvsdk::ui
