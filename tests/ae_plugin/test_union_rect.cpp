// Merging pre-render rectangles: an empty rectangle adds nothing.

#include <gtest/gtest.h>

#include <vector>

#include "ae_plugin.h"

namespace {

// Runs a table of rectangle pairs through AePlugin::UnionRect and compares the result edge by
// edge. Edges turns a rectangle into a vector, so that one EXPECT_EQ compares all four sides and
// prints them on a mismatch.
std::vector<std::int32_t> Edges(const PF_LRect& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

TEST(UnionRect, Cases)
{
    struct {
        const char* what;
        PF_LRect source;
        PF_LRect destination;
        // The smaller left and top, the larger right and bottom: "overlapping" gives min(-10, 0),
        // min(5, 0), max(20, 10), max(30, 10).
        PF_LRect expected;
    } cases[] = {
        {"into an empty destination", {1, 2, 3, 4}, {0, 0, 0, 0}, {1, 2, 3, 4}},
        {"an empty source", {5, 5, 5, 9}, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"a source turned inside out", {9, 9, 1, 1}, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"overlapping", {-10, 5, 20, 30}, {0, 0, 10, 10}, {-10, 0, 20, 30}},
        {"inside", {2, 2, 3, 3}, {0, 0, 10, 10}, {0, 0, 10, 10}},
        {"apart", {20, 20, 30, 30}, {0, 0, 10, 10}, {0, 0, 30, 30}},
        // A destination with no height is empty, whatever its width.
        {"a flat destination", {1, 1, 2, 2}, {0, 5, 100, 5}, {1, 1, 2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // UnionRect writes its result into the second argument, so it gets a copy.
        PF_LRect destination = c.destination;
        AePlugin::UnionRect(c.source, destination);
        EXPECT_EQ(Edges(destination), Edges(c.expected));
    }
}

}  // namespace
