/*
 * Checks the widget tree: creation and removal, geometry and anchors, inherited visibility and
 * enabling, stacking, animation and style. Most tests build a small tree under the window's root
 * widget, change one thing, and compare the fired events and requested repaints with exact lists.
 * Events are recorded by an event_log as "who event value", and take() hands the lines over and
 * empties the log. Repaints come from the headless platform through take_repaints(). Set-up leaves
 * traces in both records, so a test attaches its watches late or discards what has gathered before
 * the step it measures.
 */
#include <memory>
#include <string>
#include <vector>

#include "ui_test_support.h"

namespace qvsdk::ui {
namespace {

using testing::address_of;
using testing::event_log;
using strings = std::vector<std::string>;

class WidgetTest : public testing::window_test {
protected:
    // Swapping with an empty vector also clears the platform's record, so a later call returns
    // just the areas added since. Tests call it without using the result to drop the repaints
    // caused by set-up.
    std::vector<ivec4> take_repaints()
    {
        std::vector<ivec4> areas;
        areas.swap(headless::platform_of(win).update_areas);
        return areas;
    }

    event_log log;
};

// Holds the events about a widget's life, place and state. theme_changed is not among them, so the
// background test watches that one itself.
const std::vector<event_type> tree_events = {
    event_type::create,        event_type::shown,          event_type::hidden,        event_type::enabled,
    event_type::disabled,      event_type::parent_changed, event_type::parent_resized, event_type::parent_moved,
    event_type::child_added,   event_type::child_removed,  event_type::resized,       event_type::moved,
    event_type::destroy,
};

// The handlers can be attached before the widget is created, which is how the creation test
// catches the events fired inside create().
void watch_tree(event_log& log, widget& w, const std::string& who)
{
    for (const event_type type : tree_events)
        log.watch(w, who, {type});
}

TEST_F(WidgetTest, CreationFiresItsEventsAndJoinsTheWindow)
{
    widget child;
    watch_tree(log, child, "child");
    watch_tree(log, win.get_root_widget(), "root");
    // The child hears of its own state first and of its parent next; the root hears of the child
    // last, when the link already exists. parent_changed and child_added carry the address of the
    // other widget as their value.
    child.create(win.get_root_widget(), {10, 20, 30, 40});

    EXPECT_EQ(log.take(), (strings{"child shown 0", "child create 0",
                                   "child parent_changed " + std::to_string(address_of(&win.get_root_widget())),
                                   "child parent_resized 0", "root child_added " + std::to_string(address_of(&child))}));
    EXPECT_EQ(child.get_parent(), &win.get_root_widget());
    EXPECT_EQ(child.get_window(), &win);
    EXPECT_EQ(win.get_widgets().back(), &child);
    EXPECT_TRUE(child.is_visible(true));
    EXPECT_TRUE(child.takes_input());
    const ivec4 r = child.get_rect();
    const ivec4 t = child.get_target_rect();
    EXPECT_EQ((std::vector<int>{r.x, r.y, r.width, r.height}), (std::vector<int>{10, 20, 30, 40}));
    // With no animation under way, the target rectangle equals the current one.
    EXPECT_EQ((std::vector<int>{t.x, t.y, t.width, t.height}), (std::vector<int>{10, 20, 30, 40}));
}

TEST_F(WidgetTest, TheRootWidgetSpansTheClientArea)
{
    EXPECT_EQ(win.get_root_widget().get_name(), "BaseWidget");
    const ivec4 r = win.get_root_widget().get_rect();
    EXPECT_EQ((std::vector<int>{r.x, r.y, r.width, r.height}), (std::vector<int>{0, 0, 300, 200}));
    EXPECT_EQ(win.get_widgets().front(), &win.get_root_widget());
    // The root widget holds the focus from the start, before any input has arrived.
    EXPECT_EQ(win.get_focused_widget(), &win.get_root_widget());
}

#if !defined(QV_NO_ASSERTS)
TEST_F(WidgetTest, CreatingTwiceUnderTheSameParentStops)
{
    widget child;
    child.create(win.get_root_widget(), {0, 0, 10, 10});
    // EXPECT_DEATH runs the statement in a child process and matches the text it prints, so the
    // second create() leaves the child in this process as it was.
    EXPECT_DEATH(child.create(win.get_root_widget(), {0, 0, 10, 10}), "Double create");
}

TEST_F(WidgetTest, AnAnchorNeedsAParent)
{
    widget orphan;
    EXPECT_DEATH(orphan.set_anchor(anchor_type::left, 5), "Widget has no parent yet");
}
#endif

TEST_F(WidgetTest, GeometryChangesFireTheirEventsAndRepaint)
{
    widget parent;
    widget child;
    parent.create(win.get_root_widget(), {10, 10, 100, 50});
    child.create(parent, {5, 5, 20, 20});
    watch_tree(log, parent, "parent");
    watch_tree(log, child, "child");
    take_repaints();

    struct case_ {
        const char* name;
        ivec4 rect;
        strings events;
        std::size_t repaints;
    };
    // moved and resized report the old values, not the new ones: going from (10, 10) to (30, 40)
    // sends the pair (10, 10). A handler reads the new rectangle from the widget.
    const std::string size = std::to_string(pack_event_pair(100, 50));
    const std::string position = std::to_string(pack_event_pair(10, 10));
    // Repaints: the old area when anything changed, the widget's own area,
    // and each child's after its anchor update.
    const case_ cases[] = {
        {"same rectangle", {10, 10, 100, 50}, {}, 1},
        {"moved", {30, 40, 100, 50}, {"parent moved " + position, "child parent_moved " + position}, 2},
        {"resized", {30, 40, 120, 60}, {"parent resized " + size, "child parent_resized " + size}, 3},
    };
    // The cases build on each other: "resized" starts from the place where "moved" left the
    // parent, so its position is unchanged and no moved event is due. Reordering them changes the
    // expected events.
    for (const case_& c : cases) {
        SCOPED_TRACE(c.name);
        parent.set_rect(c.rect);
        EXPECT_EQ(log.take(), c.events);
        EXPECT_EQ(take_repaints().size(), c.repaints);
    }
}

TEST_F(WidgetTest, RepaintAreasAreClippedByEveryAncestor)
{
    widget outer;
    widget inner;
    outer.create(win.get_root_widget(), {50, 50, 40, 40});
    inner.create(outer, {30, 30, 40, 40});
    // The result holds edges, not sizes: width and height are the right and bottom. inner starts
    // at 50 + 30 = 80 and would reach 120, but outer ends at 50 + 40 = 90, so the area is (80, 80)
    // to (90, 90), a visible piece of 10 by 10.
    const ivec4 area = inner.calculate_update_rect(inner.get_rect());
    EXPECT_EQ((std::vector<int>{area.x, area.y, area.width, area.height}), (std::vector<int>{80, 80, 90, 90}));

    take_repaints();
    inner.update(false);
    const std::vector<ivec4> repaints = take_repaints();
    ASSERT_EQ(repaints.size(), 1u);
    EXPECT_EQ(repaints[0].width, 90);
    inner.update(true);
    // The two update() calls together flush once: passing false records the area and leaves the
    // painting for later.
    EXPECT_EQ(headless::platform_of(win).flushes, 1);
}

TEST_F(WidgetTest, AnchoredChildrenFollowTheirParent)
{
    widget parent;
    widget stretched;
    widget pinned_right;
    widget pinned_bottom;
    parent.create(win.get_root_widget(), {0, 0, 200, 100});
    stretched.create(parent, {0, 0, 10, 10});
    pinned_right.create(parent, {0, 0, 30, 10});
    pinned_bottom.create(parent, {0, 0, 10, 20});
    stretched.set_anchor(anchor_type::left, 10);
    stretched.set_anchor(anchor_type::right, 15);
    pinned_right.set_anchor(anchor_type::right, 5);
    pinned_bottom.set_anchor(anchor_type::top, 3);
    pinned_bottom.set_anchor(anchor_type::bottom, 4);

    // Two opposite anchors stretch a child, one alone moves it. stretched gets 300 - 10 - 15 = 275
    // as its width; pinned_right keeps its 30 and lands at x = 265. pinned_bottom has both
    // vertical anchors, so despite its name it is stretched, to a height of 143.
    parent.set_rect({0, 0, 300, 150});
    EXPECT_EQ(stretched.get_rect().x, 10);
    EXPECT_EQ(stretched.get_rect().width, 300 - 10 - 15);
    EXPECT_EQ(pinned_right.get_rect().x, 300 - 30 - 5);
    EXPECT_EQ(pinned_right.get_rect().width, 30);
    EXPECT_EQ(pinned_bottom.get_rect().y, 3);
    EXPECT_EQ(pinned_bottom.get_rect().height, 150 - 3 - 4);
}

TEST_F(WidgetTest, AnchoredChildrenFollowAParentThatTheirAnchorsResized)
{
    // A footer stretched along the window's bottom edge, a bar stretched
    // inside it, and a button held 10 units from the bar's right edge.
    widget footer;
    widget bar;
    widget button;
    footer.create(win.get_root_widget(), {0, 160, 300, 40});
    bar.create(footer, {5, 0, 290, 40});
    button.create(bar, {190, 5, 90, 30});
    footer.set_anchor(anchor_type::left, 0);
    footer.set_anchor(anchor_type::right, 0);
    footer.set_anchor(anchor_type::bottom, 0);
    bar.set_anchor(anchor_type::left, 5);
    bar.set_anchor(anchor_type::right, 5);
    button.set_anchor(anchor_type::right, 10);
    // Watched after the anchors are set, so the log starts empty. resized and moved are included
    // to prove that they do not arrive.
    log.watch(bar, "bar", {event_type::parent_resized, event_type::resized, event_type::moved});
    log.watch(button, "button", {event_type::parent_resized, event_type::resized, event_type::moved});

    // A vector compares field by field and prints its numbers when a check fails.
    const auto rect_of = [](const widget& w) {
        const ivec4& r = w.get_rect();
        return std::vector<int>{r.x, r.y, r.width, r.height};
    };
    struct case_ {
        const char* name;
        ivec4 window;
        std::vector<int> footer;
        std::vector<int> bar;
        std::vector<int> button;
        strings events;
    };
    // A parent resize carries the parent's old size, so the second case expects the 500 and 490
    // that the first one left behind.
    const std::string was_300 = std::to_string(pack_event_pair(300, 40));
    const std::string was_500 = std::to_string(pack_event_pair(500, 40));
    const std::string bar_was_290 = std::to_string(pack_event_pair(290, 40));
    const std::string bar_was_490 = std::to_string(pack_event_pair(490, 40));
    // Anchors write the rectangle without resized or moved events, but a
    // changed size reaches the children as a parent resize.
    const case_ cases[] = {
        {"wider",
         {100, 100, 500, 200},
         {0, 160, 500, 40},
         {5, 0, 490, 40},
         {390, 5, 90, 30},
         {"bar parent_resized " + was_300, "button parent_resized " + bar_was_290}},
        {"taller and narrower",
         {100, 100, 250, 300},
         {0, 260, 250, 40},
         {5, 0, 240, 40},
         {140, 5, 90, 30},
         {"bar parent_resized " + was_500, "button parent_resized " + bar_was_490}},
        {"only taller", {100, 100, 250, 320}, {0, 280, 250, 40}, {5, 0, 240, 40}, {140, 5, 90, 30}, {}},
    };
    // The sizes have to settle from the outside in. For "wider", footer becomes 500, bar 500 - 5 -
    // 5 = 490, and button moves to 490 - 90 - 10 = 390; placing button before bar has its new
    // width would use the old 290. For "only taller", footer moves to 320 - 40 = 280 but keeps its
    // size, so nothing is passed on to bar or button.
    for (const case_& c : cases) {
        SCOPED_TRACE(c.name);
        win.set_rect(c.window);
        EXPECT_EQ(rect_of(footer), c.footer);
        EXPECT_EQ(rect_of(bar), c.bar);
        EXPECT_EQ(rect_of(button), c.button);
        EXPECT_EQ(log.take(), c.events);
    }
}

TEST_F(WidgetTest, VisibilityAndEnablingFollowEveryAncestor)
{
    widget grandparent;
    widget parent;
    widget child;
    grandparent.create(win.get_root_widget(), {0, 0, 100, 100});
    parent.create(grandparent, {0, 0, 50, 50});
    child.create(parent, {0, 0, 10, 10});

    grandparent.show(false);
    grandparent.enable(false);
    // is_visible(true) takes the ancestors into account, while is_visible(false) asks for the
    // widget's own flag, which hiding the grandparent leaves alone.
    EXPECT_FALSE(child.is_visible(true));
    EXPECT_TRUE(child.is_visible(false));
    EXPECT_FALSE(child.takes_input());

    // Toggling the parent must not let the child through while the
    // grandparent is hidden and disabled.
    parent.show(false);
    parent.show(true);
    parent.enable(false);
    parent.enable(true);
    EXPECT_FALSE(child.is_visible(true));
    EXPECT_FALSE(child.takes_input());

    // A widget created under the chain inherits it whole.
    widget late;
    late.create(parent, {0, 0, 5, 5});
    EXPECT_FALSE(late.is_visible(true));
    EXPECT_FALSE(late.takes_input());

    // Hidden before the ancestors come back, to show that their return does not overwrite the
    // child's own flag. The child still takes input afterwards: takes_input() follows enabling,
    // not visibility.
    child.show(false);
    grandparent.show(true);
    grandparent.enable(true);
    EXPECT_FALSE(child.is_visible(true));  // hidden itself
    EXPECT_TRUE(late.is_visible(true));
    EXPECT_TRUE(child.takes_input());
    EXPECT_TRUE(late.takes_input());
}

TEST_F(WidgetTest, RemovingAChildFreesItsSubtreeFromThePathItLeft)
{
    widget parent;
    widget child;
    widget grandchild;
    parent.create(win.get_root_widget(), {0, 0, 100, 100});
    child.create(parent, {0, 0, 50, 50});
    grandchild.create(child, {0, 0, 10, 10});
    parent.enable(false);
    parent.show(false);

    // child and grandchild were blocked by parent alone, so cutting the link has to free both.
    // Updating just the removed widget would leave grandchild blocked by an ancestor it no longer
    // has.
    parent.remove_child(&child);
    EXPECT_EQ(child.get_parent(), nullptr);
    EXPECT_TRUE(child.takes_input());
    EXPECT_TRUE(grandchild.takes_input());
    EXPECT_TRUE(grandchild.is_visible(true));
}

// A parent that counts the clicks of the children it observes, with the
// handler ids recorded for removal with the child.
struct observer : widget {
    // The handler captures this, so it must not outlive the observer. Storing the id under the
    // child's address is what lets the parent find the handler when that child is removed.
    void observe(widget& child)
    {
        child_handler_ids[&child].push_back(event_manager::instance().add_event(
            &child, this, event_type::clicked, [this](const event_info&) { ++clicks; }));
    }
    int clicks = 0;
};

TEST_F(WidgetTest, HandlersOnARemovedChildGoWithIt)
{
    observer parent;
    widget child;
    parent.create(win.get_root_widget(), {0, 0, 100, 100});
    child.create(parent, {0, 0, 10, 10});
    parent.observe(child);
    // The first click proves that the handler was attached; the one after the removal must leave
    // the count at 1.
    event_manager::instance().fire_event(&child, event_type::clicked, 0);
    parent.remove_child(&child);
    event_manager::instance().fire_event(&child, event_type::clicked, 0);
    EXPECT_EQ(parent.clicks, 1);
}

TEST_F(WidgetTest, RemovingAllChildrenReportsEachAndUnlinksIt)
{
    observer parent;
    widget a;
    widget b;
    widget c;
    parent.create(win.get_root_widget(), {0, 0, 100, 100});
    for (widget* child : {&a, &b, &c})
        child->create(parent, {0, 0, 10, 10});
    // b stays unobserved, so the removal has to cope with children that have recorded handler ids
    // and with one that has none.
    parent.observe(a);
    parent.observe(c);
    parent.enable(false);
    parent.show(false);
    watch_tree(log, parent, "parent");

    parent.remove_all_children();
    // The reports follow the order in which the children were created.
    EXPECT_EQ(log.take(), (strings{"parent child_removed " + std::to_string(address_of(&a)),
                                   "parent child_removed " + std::to_string(address_of(&b)),
                                   "parent child_removed " + std::to_string(address_of(&c))}));
    EXPECT_TRUE(parent.get_children().empty());
    for (widget* child : {&a, &b, &c}) {
        EXPECT_EQ(child->get_parent(), nullptr);
        EXPECT_TRUE(child->takes_input());
        EXPECT_TRUE(child->is_visible(true));
    }
    for (widget* child : {&a, &c})
        event_manager::instance().fire_event(child, event_type::clicked, 0);
    EXPECT_EQ(parent.clicks, 0);

    // Nothing is left to take away.
    parent.remove_all_children();
    EXPECT_EQ(log.take(), strings{});
}

TEST_F(WidgetTest, ADestroyedWindowReportsItThenDropsItsRootAndItsHandlers)
{
    widget survivor;
    auto other = std::make_unique<window>();
    other->create("Other", {0, 0, 200, 100}, 0);
    survivor.create(other->get_root_widget(), {0, 0, 10, 10});
    log.watch(*other, "window", {event_type::destroy});
    log.watch(other->get_root_widget(), "root", {event_type::destroy});
    int clicks = 0;
    // The handler sits on survivor but is registered in the name of the window. It has to go when
    // the window goes, even though survivor lives on, since it is the registering side that ended.
    event_manager::instance().add_event(&survivor, other.get(), event_type::clicked,
                                        [&clicks](const event_info&) { ++clicks; });

    other.reset();
    EXPECT_EQ(log.take(), (strings{"window destroy 0", "root destroy 0"}));
    EXPECT_EQ(survivor.get_window(), nullptr);
    EXPECT_EQ(survivor.get_parent(), nullptr);
    event_manager::instance().fire_event(&survivor, event_type::clicked, 0);
    EXPECT_EQ(clicks, 0);
}

TEST_F(WidgetTest, EitherSideOfALinkMayGoFirst)
{
    auto parent = std::make_unique<widget>();
    auto child = std::make_unique<widget>();
    widget survivor;
    parent->create(win.get_root_widget(), {0, 0, 100, 100});
    child->create(*parent, {0, 0, 10, 10});
    survivor.create(*parent, {0, 0, 10, 10});
    watch_tree(log, *parent, "parent");

    child.reset();
    // rfind() with position 0 tests for a prefix. The address after it is left out of the check
    // because the child no longer exists.
    EXPECT_EQ(log.take().front().rfind("parent child_removed", 0), 0u);
    EXPECT_EQ(parent->get_children().size(), 1u);

    parent.reset();
    EXPECT_EQ(survivor.get_parent(), nullptr);
    // Losing its parent does not take a widget out of the window: survivor has no parent now but
    // is still listed.
    EXPECT_EQ(win.get_widgets().size(), 2u);  // the root widget and the survivor
}

TEST_F(WidgetTest, StackingOrderMovesWithinTheParent)
{
    widget a;
    widget b;
    widget c;
    for (widget* w : {&a, &b, &c})
        w->create(win.get_root_widget(), {0, 0, 10, 10});
    c.send_to_back();
    a.bring_to_front();
    // Children are kept from back to front. Starting from a, b, c, sending c back gives c, a, b,
    // and bringing a to the front gives c, b, a.
    EXPECT_EQ(win.get_root_widget().get_children(), (std::vector<widget*>{&c, &b, &a}));
}

TEST_F(WidgetTest, AnimationHalvesTheDistanceAndSnaps)
{
    widget mover;
    mover.create(win.get_root_widget(), {0, 0, 10, 10});
    mover.set_rect_target({100, 0, 10, 10});
    EXPECT_TRUE(headless::platform_of(win).animation_ticker.running);

    std::vector<int> positions;
    for (int tick = 0; tick < 4; ++tick) {
        headless::advance_clock(25);
        positions.push_back(mover.get_rect().x);
    }
    // From 0 the steps are 50, then 75, then 87.5, which is rounded to 88. Half of the remaining
    // 12 would give 94, but that close to its target the widget jumps to 100, so the animation
    // ends instead of creeping on.
    EXPECT_EQ(positions, (std::vector<int>{50, 75, 88, 100}));
    EXPECT_EQ(mover.get_target_rect().x, 100);

    // The finished entry is dropped on the next tick, which stops the ticker.
    headless::advance_clock(25);
    EXPECT_FALSE(headless::platform_of(win).animation_ticker.running);
    EXPECT_EQ(mover.get_rect().x, 100);
}

TEST_F(WidgetTest, SettingTheBackgroundWritesTheWidgetsOwnStyle)
{
    widget panel;
    panel.create(win.get_root_widget(), {0, 0, 10, 10});
    log.watch(panel, "panel", {event_type::theme_changed});
    take_repaints();
    panel.set_background(vec4{0.5f, 0.5f, 0.5f, 1.0f});
    EXPECT_FLOAT_EQ(panel.get_theme().get_style_value<vec4>("default_back_color").red, 0.5f);
    EXPECT_EQ(log.take().size(), 1u);
    EXPECT_EQ(take_repaints().size(), 1u);
    // The root keeps its 1.0, so the new colour must not be written into a style that the two
    // widgets share.
    EXPECT_FLOAT_EQ(win.get_root_widget().get_theme().get_style_value<vec4>("default_back_color").red, 1.0f);
}

}  // namespace
}  // namespace qvsdk::ui
