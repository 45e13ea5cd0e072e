#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "widget_test_support.h"
#include "qvsdk/ui/widgets/time_line.h"

namespace qvsdk::ui {
namespace {

// Rates and lengths whose frame count is whole, typed as that count, so that
// every expectation below is integer arithmetic. Most lengths are not exact in
// float or double (0.57 x 100 is 56.99999999999999 in double), and 0.5 s at
// 24 fps over 250 units ends on a tick that float products put at frame
// 11.9999990.
struct ruler {
    float fps;
    float seconds;
    std::int64_t frames;
};

const ruler rulers[] = {
    {24.0f, 0.5f, 12}, {30.0f, 0.7f, 21}, {60.0f, 1.1f, 66}, {50.0f, 0.3f, 15},   {12.0f, 2.5f, 30},
    {25.0f, 7.2f, 180}, {30.0f, 30.0f, 900}, {24.0f, 99.0f, 2376}, {10.0f, 0.7f, 7},   {100.0f, 0.57f, 57},
    {25.0f, 1.16f, 29}, {60.0f, 2.05f, 123},
};

class TimeLineFramesTest : public testing::widgets_test {
protected:
    void make(const ruler& r, int width)
    {
        if (!line.is_created())
            line.create(win.get_root_widget(), {0, 50, width, 40});
        line.set_rect({0, 50, width, 40});
        line.set_fps(r.fps);
        line.set_max_time(r.seconds);
    }

    // The exact frame count from the left margin (5) to x on a ruler of the
    // given width: the floor of frames * (x - 5) / usable width.
    static std::int64_t exact_frame(const ruler& r, int width, int x)
    {
        const std::int64_t usable = width - 10;
        const std::int64_t from_margin = std::clamp<std::int64_t>(x - 5, 0, usable);
        return r.frames * from_margin / usable;
    }

    time_line line;
};

TEST_F(TimeLineFramesTest, TheEndOfTheRulerIsTheLastFrameEitherWay)
{
    for (const ruler& r : rulers) {
        for (int width = 70; width <= 1000; ++width) {
            SCOPED_TRACE(std::to_string(r.fps) + " fps, " + std::to_string(r.seconds) + " s, " +
                         std::to_string(width) + " units");
            make(r, width);
            const int end = width - 5;
            ASSERT_EQ(line.get_frame(end), r.frames);

            // A click at the right edge, and the length as a time.
            line.set_indicator_pos(width + 20, false, true, false);
            ASSERT_EQ(line.get_current_frame(), r.frames);
            line.set_frame(0);
            line.set_time(r.seconds);
            ASSERT_EQ(line.get_current_frame(), r.frames);
            // On a tick at the end the last frame sits on that tick; off
            // ticks it sits on its cell's centre, half a cell beyond.
            if (line.get_marks().back().top.x == end) {
                ASSERT_EQ(line.get_frame_pos(static_cast<int>(r.frames)), end);
                ASSERT_EQ(line.get_indicator_pos(), end);
            }
        }
    }
}

TEST_F(TimeLineFramesTest, TicksAndCellBoundariesGiveTheirExactFrames)
{
    const int widths[] = {70, 97, 130, 250, 333, 410, 499, 640, 1024};
    for (const ruler& r : rulers) {
        for (const int width : widths) {
            SCOPED_TRACE(std::to_string(r.fps) + " fps, " + std::to_string(r.seconds) + " s, " +
                         std::to_string(width) + " units");
            make(r, width);
            ASSERT_FALSE(line.get_marks().empty());

            // Off the ticks, a position's frame is the cell that holds it; on
            // a cell boundary that is the cell starting there.
            for (int x = 0; x <= width; ++x) {
                bool on_tick = false;
                for (const time_line::mark& m : line.get_marks())
                    on_tick = on_tick || m.top.x == x;
                if (!on_tick) {
                    ASSERT_EQ(line.get_frame(x), exact_frame(r, width, x)) << "x " << x;
                }
            }

            // A tick carries the frame of its own time, whole where that is
            // whole, and maps both ways.
            for (const time_line::mark& m : line.get_marks()) {
                SCOPED_TRACE("tick at " + std::to_string(m.top.x) + ", " + std::to_string(m.time) + " s");
                const double frames = static_cast<double>(m.time) * r.frames / r.seconds;
                const double whole = std::round(frames);
                if (std::abs(frames - whole) > 1e-3) {
                    EXPECT_EQ(line.get_frame(m.top.x), static_cast<int>(std::floor(frames)));
                    continue;
                }
                const int f = static_cast<int>(whole);
                EXPECT_EQ(m.frame, whole);
                EXPECT_EQ(line.get_frame(m.top.x), f);
                EXPECT_EQ(line.get_frame_pos(f), m.top.x);

                line.set_indicator_pos(m.top.x, false, true, false);
                EXPECT_EQ(line.get_current_frame(), f);
                line.set_frame(0);
                line.set_time(m.time);
                EXPECT_EQ(line.get_current_frame(), f);
                EXPECT_EQ(line.get_indicator_pos(), m.top.x);
            }
        }
    }
}

TEST_F(TimeLineFramesTest, AClickOnTheLastTickOfHalfASecondAt24FpsIsFrame12)
{
    make(rulers[0], 250);
    const time_line::mark& last = line.get_marks().back();
    EXPECT_EQ(last.top.x, 245);
    EXPECT_EQ(last.frame, 12.0f);
    click({245, 70});
    EXPECT_EQ(line.get_current_frame(), 12);
    line.set_time(0.25f);
    EXPECT_EQ(line.get_current_frame(), 6);
    line.set_time(0.5f);
    EXPECT_EQ(line.get_current_frame(), 12);
    EXPECT_EQ(line.get_indicator_pos(), 245);
}

}  // namespace
}  // namespace qvsdk::ui
