/*
 * Lays out real widgets in a flow panel and compares their rectangles, written as x, y, width,
 * height relative to the parent. A small word language describes a panel's items; the tests then
 * call organize, resize the panel or change a child, and read the rectangles back. Children are
 * numbered across all panels of a test in the order they were made, so an index such as
 * children[3] depends on the child and fill calls before it. Nested panels are stored apart and do
 * not count.
 */
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "widget_test_support.h"
#include "qvsdk/ui/widgets/flow_panel.h"

namespace qvsdk::ui {
namespace {

using rects = std::vector<std::vector<int>>;
using testing::rect_of;

// The unique pointers keep widgets and panels at fixed addresses while the vectors grow, so the
// references handed out by make and child stay valid until the vectors are cleared.
class FlowPanelTest : public testing::widgets_test {
protected:
    flow_panel& make(flow_type type, bool fill, bool fit, bool stretch, bool track, const ivec4& r,
                     widget* parent = nullptr)
    {
        panels.push_back(std::make_unique<flow_panel>(type, fill, fit, stretch, track));
        panels.back()->create(parent != nullptr ? *parent : win.get_root_widget(), r);
        return *panels.back();
    }

    // A child 60 across at 5 across, length along the panel's axis.
    widget& child(flow_panel& panel, int length, bool shown = true)
    {
        children.push_back(std::make_unique<widget>());
        widget& c = *children.back();
        const bool vertical = panel.get_flow_type() == flow_type::vertical;
        c.create(panel, vertical ? ivec4{5, 0, 60, length} : ivec4{0, 5, length, 60});
        c.show(shown);
        return c;
    }

    // Items from words: F a flexible gap, S<n> a span, C<n> a child of that
    // length, H<n> a hidden one.
    void fill(flow_panel& panel, const std::string& words)
    {
        // "F C80 S20 C80 F" adds a gap, a child of 80, a span of 20, another child of 80 and a
        // gap, in that order. The number may be negative, as in S-50; a bare F leaves n at 0.
        // Hidden children enter the children vector too and so take up an index.
        std::istringstream in(words);
        std::string word;
        while (in >> word) {
            const int n = word.size() > 1 ? std::stoi(word.substr(1)) : 0;
            switch (word[0]) {
            case 'F': panel.add_flex(); break;
            case 'S': panel.add_span(n); break;
            case 'C': child(panel, n); break;
            case 'H': child(panel, n, false); break;
            // FAIL returns from the enclosing function, which must therefore return void; the
            // caller carries on with the items added so far.
            default: FAIL() << word;
            }
        }
    }

    rects child_rects() const
    {
        rects all;
        for (const auto& c : children)
            all.push_back(rect_of(c->get_rect()));
        return all;
    }

    std::vector<std::unique_ptr<widget>> children;
    std::vector<std::unique_ptr<flow_panel>> panels;
};

TEST_F(FlowPanelTest, ChildrenFollowOneAnotherWithSpansAndShareTheFreeSpace)
{
    struct layout {
        const char* name;
        flow_type type;
        bool fit;
        bool stretch;
        ivec4 panel;
        const char* items;
        std::vector<int> min_size;
        rects placed;
        std::vector<int> panel_after;
    };
    const auto H = flow_type::horizontal;
    const auto V = flow_type::vertical;
    // The free space is the panel's length less the minimum, which counts hidden children: 300 -
    // 180 = 120 gives two gaps 60 each. With H80 hidden the visible child lands at 60 + 20 = 80,
    // while the hidden one keeps its place. Division drops the remainder: 41 over three gaps is 13
    // each, and -25 over two is -12, so the second child sits at 80 - 12 = 68. Fitting uses the
    // length actually placed, 100 for H80 S20 C80, and stops at 0 when that is negative.
    const layout cases[] = {
        {"flexible gaps centre the buttons", H, true, false, {10, 10, 300, 70}, "F C80 S20 C80 F", {180, 60},
         {{60, 5, 80, 60}, {160, 5, 80, 60}}, {10, 10, 300, 70}},
        {"a hidden child counts in the minimum but takes no room", H, false, false, {10, 10, 300, 70},
         "F H80 S20 C80 F", {180, 60}, {{0, 5, 80, 60}, {80, 5, 80, 60}}, {10, 10, 300, 70}},
        {"a hidden child leaves the content shorter", H, true, false, {10, 10, 300, 70}, "H80 S20 C80", {180, 60},
         {{0, 5, 80, 60}, {20, 5, 80, 60}}, {10, 10, 100, 70}},
        {"rows and a span fit their content", V, true, false, {10, 10, 150, 500}, "C30 S10 C40", {60, 80},
         {{5, 0, 60, 30}, {5, 40, 60, 40}}, {10, 10, 150, 80}},
        {"without fitting the panel keeps its length", V, false, false, {10, 10, 150, 500}, "C30 S10 C40", {60, 80},
         {{5, 0, 60, 30}, {5, 40, 60, 40}}, {10, 10, 150, 500}},
        {"stretched rows take the panel's width", V, false, true, {10, 10, 150, 500}, "C30 C40", {60, 70},
         {{5, 0, 150, 30}, {5, 30, 150, 40}}, {10, 10, 150, 500}},
        {"stretched columns take the panel's height", H, false, true, {10, 10, 280, 90}, "C30 C40", {70, 60},
         {{0, 5, 30, 90}, {30, 5, 40, 90}}, {10, 10, 280, 90}},
        {"negative free space moves later items back", H, false, false, {0, 0, 100, 70}, "C80 F C80", {160, 60},
         {{0, 5, 80, 60}, {20, 5, 80, 60}}, {0, 0, 100, 70}},
        {"negative free space with a remainder is split towards zero", H, false, false, {0, 0, 100, 70},
         "C80 F C45 F", {125, 60}, {{0, 5, 80, 60}, {68, 5, 45, 60}}, {0, 0, 100, 70}},
        {"free space is split evenly, rounded towards zero", V, false, false, {0, 0, 100, 101}, "F C30 F C30 F",
         {60, 60}, {{5, 13, 60, 30}, {5, 56, 60, 30}}, {0, 0, 100, 101}},
        {"another flow type lines up horizontally", static_cast<flow_type>(7), true, false, {0, 0, 200, 70},
         "C80 S10 C80", {170, 60}, {{0, 5, 80, 60}, {90, 5, 80, 60}}, {0, 0, 170, 70}},
        {"content of negative length fits as 0", V, true, false, {0, 0, 100, 100}, "S-50", {0, -50}, {},
         {0, 0, 100, 0}},
        {"an empty panel", H, true, false, {0, 0, 100, 100}, "", {0, 0}, {}, {0, 0, 0, 100}},
    };
    for (const layout& c : cases) {
        SCOPED_TRACE(c.name);
        // The window lives on through the table, so the last case's widgets are dropped first;
        // otherwise child_rects would report them too.
        children.clear();
        panels.clear();
        flow_panel& panel = make(c.type, false, c.fit, c.stretch, false, c.panel);
        fill(panel, c.items);
        const _vec2<int> least = panel.get_min_size();
        EXPECT_EQ((std::vector<int>{least.x, least.y}), c.min_size);
        panel.organize();
        EXPECT_EQ(child_rects(), c.placed);
        EXPECT_EQ(rect_of(panel.get_rect()), c.panel_after);
        // The free space went to the flexible items: a second layout agrees.
        panel.organize();
        EXPECT_EQ(child_rects(), c.placed);
    }
}

TEST_F(FlowPanelTest, ANestedPanelAcrossTheFlowThatFillsItsParentTakesTheFreeSpace)
{
    flow_panel& row = make(flow_type::horizontal, false, false, false, false, {0, 0, 300, 50});
    child(row, 80);
    // A vertical panel fills its parent in width, which is the row's flow axis; that makes it a
    // share taker like a flexible gap. The 10 is overridden at once, the height of 40 is not.
    flow_panel& column = make(flow_type::vertical, true, false, false, false, {0, 0, 10, 40}, &row);
    // It fills its parent's width on creation ...
    EXPECT_EQ(rect_of(column.get_rect()), (std::vector<int>{0, 0, 300, 40}));
    EXPECT_TRUE(row.has_flex_items());
    // ... and the row gives it what the button leaves.
    row.organize();
    EXPECT_EQ(rect_of(column.get_rect()), (std::vector<int>{80, 0, 220, 40}));
    // The second pass gives the same 300 - 80 = 220: the width handed out by the first one is not
    // counted as fixed content, or nothing would be left to share.
    row.organize();
    EXPECT_EQ(rect_of(column.get_rect()), (std::vector<int>{80, 0, 220, 40}));

    // A nested panel along the same axis takes no share.
    flow_panel& same = make(flow_type::horizontal, true, false, false, false, {0, 0, 10, 40}, &column);
    (void)same;
    flow_panel& stack = make(flow_type::vertical, false, false, false, false, {0, 0, 10, 40});
    flow_panel& inner = make(flow_type::vertical, true, false, false, false, {0, 0, 10, 40}, &stack);
    (void)inner;
    EXPECT_FALSE(stack.has_flex_items());
}

// A nested panel across the flow that does not fill its parent keeps its own
// length and takes no share of the free space.
TEST_F(FlowPanelTest, ANestedPanelAcrossTheFlowThatDoesNotFillItsParentTakesNoShare)
{
    flow_panel& row = make(flow_type::horizontal, false, false, false, false, {0, 0, 300, 50});
    child(row, 80);
    flow_panel& column = make(flow_type::vertical, false, false, false, false, {0, 0, 30, 40}, &row);
    child(row, 50);
    EXPECT_FALSE(row.has_flex_items());
    row.organize();
    EXPECT_EQ(rect_of(column.get_rect()), (std::vector<int>{80, 0, 30, 40}));
    EXPECT_EQ(child_rects(), (rects{{0, 5, 80, 60}, {110, 5, 50, 60}}));
    // A flexible gap next to it takes the whole of the free space.
    row.add_flex();
    // The gap comes last and takes 300 - 160 = 140 behind the children, so the positions stay as
    // they were.
    row.organize();
    EXPECT_EQ(rect_of(column.get_rect()), (std::vector<int>{80, 0, 30, 40}));
    EXPECT_EQ(child_rects(), (rects{{0, 5, 80, 60}, {110, 5, 50, 60}}));
}

TEST_F(FlowPanelTest, LayoutWaitsForOrganizeOrAResizeThatNeedsIt)
{
    flow_panel& panel = make(flow_type::horizontal, false, false, false, false, {0, 0, 300, 70});
    fill(panel, "F C80 S20 C80 F");
    // Adding a child does not move it.
    EXPECT_EQ(child_rects(), (rects{{0, 5, 80, 60}, {0, 5, 80, 60}}));
    panel.organize();

    // With flexible items a resize lays out again; the same size does not.
    panel.set_rect({0, 0, 400, 70});
    // Now 400 - 180 = 220 is free, 110 a gap: the children go to 110 and to 110 + 80 + 20 = 210.
    EXPECT_EQ(child_rects(), (rects{{110, 5, 80, 60}, {210, 5, 80, 60}}));
    // The child is put out of place by hand as a marker. This panel does not track its children,
    // so a new layout on the next line would show by moving it back to 110.
    children[0]->set_rect({0, 5, 80, 60});
    panel.set_rect({0, 0, 400, 70});
    EXPECT_EQ(rect_of(children[0]->get_rect()), (std::vector<int>{0, 5, 80, 60}));

    // Without flexible items or stretching it does not.
    flow_panel& plain = make(flow_type::vertical, false, false, false, false, {0, 0, 100, 100});
    fill(plain, "S10 C30");
    // S10 would put the child at y 10, so finding it at 0 shows that no layout ran.
    plain.set_rect({0, 0, 100, 200});
    EXPECT_EQ(rect_of(children[2]->get_rect()), (std::vector<int>{5, 0, 60, 30}));

    // Stretching lays out on a resize.
    flow_panel& stretched = make(flow_type::vertical, false, false, true, false, {0, 0, 100, 100});
    fill(stretched, "S10 C30");
    stretched.set_rect({0, 0, 120, 100});
    EXPECT_EQ(rect_of(children[3]->get_rect()), (std::vector<int>{5, 10, 120, 30}));
}

TEST_F(FlowPanelTest, RemovingTheLastShareTakerEndsFlexibleLayout)
{
    flow_panel& row = make(flow_type::horizontal, false, false, false, false, {0, 0, 300, 50});
    child(row, 80);
    {
        // A local panel rather than one from make, so that its destructor runs at the closing
        // brace and takes it out of the row.
        flow_panel column(flow_type::vertical, true, false, false, false);
        column.create(row, {0, 0, 10, 40});
        EXPECT_TRUE(row.has_flex_items());
    }
    EXPECT_FALSE(row.has_flex_items());
    row.organize();
    EXPECT_EQ(child_rects(), (rects{{0, 5, 80, 60}}));
    // Again a marker: were the row still flexible, the resize to 400 would lay out again and put
    // the child back at 0.
    children[0]->set_rect({50, 5, 80, 60});
    row.set_rect({0, 0, 400, 50});
    EXPECT_EQ(child_rects(), (rects{{50, 5, 80, 60}}));

    // A flexible gap stays for the panel's lifetime.
    row.add_flex();
    row.remove_child(children[0].get());
    EXPECT_TRUE(row.has_flex_items());
}

TEST_F(FlowPanelTest, AFillingPanelFollowsItsParent)
{
    widget frame;
    frame.create(win.get_root_widget(), {0, 0, 200, 100});
    // Filling reaches from the panel's own position to the parent's far edge: 200 - 10 = 190 in
    // width for the vertical panel, 100 - 20 = 80 in height for the horizontal one. The other size
    // stays at 5.
    flow_panel& column = make(flow_type::vertical, true, false, false, false, {10, 20, 5, 5}, &frame);
    flow_panel& row = make(flow_type::horizontal, true, false, false, false, {10, 20, 5, 5}, &frame);
    flow_panel& centred = make(flow_type::horizontal, true, false, false, false, {10, 20, 5, 5}, &frame);
    centred.add_flex();
    child(centred, 40);
    centred.add_flex();
    EXPECT_EQ(rect_of(column.get_rect()), (std::vector<int>{10, 20, 190, 5}));
    EXPECT_EQ(rect_of(row.get_rect()), (std::vector<int>{10, 20, 5, 80}));
    frame.set_rect({0, 0, 300, 150});
    EXPECT_EQ(rect_of(column.get_rect()), (std::vector<int>{10, 20, 290, 5}));
    EXPECT_EQ(rect_of(row.get_rect()), (std::vector<int>{10, 20, 5, 130}));
    // With flexible items it takes both sizes, and lays its children out.
    EXPECT_EQ(rect_of(centred.get_rect()), (std::vector<int>{10, 20, 290, 130}));
    EXPECT_EQ(child_rects(), (rects{{125, 5, 40, 60}}));
}

TEST_F(FlowPanelTest, ATrackingPanelLaysOutWhenAChildChanges)
{
    flow_panel& rows = make(flow_type::vertical, false, true, false, true, {0, 0, 100, 100});
    fill(rows, "C30 S10 C40 C20");
    rows.organize();
    EXPECT_EQ(rect_of(rows.get_rect()), (std::vector<int>{0, 0, 100, 100}));

    children[0]->set_rect({5, 0, 60, 50});
    EXPECT_EQ(child_rects(), (rects{{5, 0, 60, 50}, {5, 60, 60, 40}, {5, 100, 60, 20}}));
    EXPECT_EQ(rect_of(rows.get_rect()), (std::vector<int>{0, 0, 100, 120}));

    // Hiding takes the 40 out of the flow but leaves the span: 50 + 10 = 60 for the next child, 80
    // in total.
    children[1]->show(false);
    EXPECT_EQ(rect_of(children[2]->get_rect()), (std::vector<int>{5, 60, 60, 20}));
    EXPECT_EQ(rect_of(rows.get_rect()), (std::vector<int>{0, 0, 100, 80}));
    children[1]->show(true);
    EXPECT_EQ(rect_of(children[2]->get_rect()), (std::vector<int>{5, 100, 60, 20}));

    // A vertical panel ignores a change of width alone.
    children[2]->set_rect({5, 300, 90, 20});
    // It moved as well, from 100 to 300, and stays there, so a new position does not start a
    // layout either. The 300 then serves as a marker for the next step.
    EXPECT_EQ(rect_of(children[2]->get_rect()), (std::vector<int>{5, 300, 90, 20}));

    // A removed child is no longer tracked.
    widget* gone = children[0].get();
    // Removing does not delete the widget, which children still owns, so gone stays usable.
    // Neither the removal nor the later resize may start a layout, or children[2] would leave 300.
    rows.remove_child(gone);
    gone->set_rect({5, 0, 60, 10});
    EXPECT_EQ(rect_of(children[2]->get_rect()), (std::vector<int>{5, 300, 90, 20}));

    // A horizontal panel follows a change of either size.
    flow_panel& line = make(flow_type::horizontal, false, true, false, true, {0, 0, 100, 100});
    fill(line, "C30 C40");
    line.organize();
    children[3]->set_rect({0, 5, 30, 70});
    EXPECT_EQ(rect_of(line.get_rect()), (std::vector<int>{0, 0, 70, 100}));
    children[4]->set_rect({500, 5, 40, 60});
    children[3]->set_rect({0, 5, 30, 90});
    EXPECT_EQ(rect_of(children[4]->get_rect()), (std::vector<int>{30, 5, 40, 60}));

    // Without tracking nothing moves.
    flow_panel& still = make(flow_type::vertical, false, true, false, false, {0, 0, 100, 100});
    fill(still, "C30 C40");
    still.organize();
    // A layout would fit the panel to 50, the visible child alone; it stays at the 70 that
    // organize gave it.
    children[5]->set_rect({5, 0, 60, 50});
    children[6]->show(false);
    EXPECT_EQ(rect_of(children[6]->get_rect()), (std::vector<int>{5, 30, 60, 40}));
    EXPECT_EQ(rect_of(still.get_rect()), (std::vector<int>{0, 0, 100, 70}));
}

TEST_F(FlowPanelTest, PaintsItsBackgroundTransparentUnlessGivenAColour)
{
    flow_panel& panel = make(flow_type::vertical, false, false, false, false, {0, 0, 100, 50});
    EXPECT_EQ(only(paint(panel), "draw_rect"), (std::vector<std::string>{"draw_rect 0 0 100 50"}));
    // The rectangle is drawn even so, with a brush of alpha 0. pen() gives the drawing state left
    // by the last paint, hence the second paint after the colour is set.
    EXPECT_FLOAT_EQ(pen().brush.alpha, 0.0f);
    panel.set_background({0.2f, 0.4f, 0.6f, 1.0f});
    paint(panel);
    EXPECT_FLOAT_EQ(pen().brush.green, 0.4f);
    EXPECT_FLOAT_EQ(pen().brush.alpha, 1.0f);
}

}  // namespace
}  // namespace qvsdk::ui
