// The maps of a frame without an instance record: let go at the frame's end,
// a failure to do so failing the frame as raised; on a frame that failed,
// let go all the same, a failure then written to the log behind the frame's.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "frame_maps.h"

namespace {

struct release_failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using Textures = std::vector<std::uint32_t>;

struct release_case {
    const char* name;
    std::uint32_t failing;  // the texture whose release raises; 0 none
    bool frameFails;
    Textures released;      // the releases tried, in slot order
    std::string raised;     // what the frame's caller catches
    std::string logged;
};

TEST(FrameMaps, EveryTextureIsReleasedOnceAndAFailureReachesTheFrameOrTheLog)
{
    const std::string logTitle = "QV Pelorin\n";
    const release_case cases[] = {
        {"a frame that renders", 0, false, {3, 9, 12}, "", ""},
        {"a release that fails", 9, false, {3, 9}, "release_failure: texture 9 lost", ""},
        {"a frame that fails", 0, true, {3, 9, 12}, "frame: sample failed", ""},
        {"both fail", 9, true, {3, 9}, "frame: sample failed",
         logTitle + "The maps of a failed frame were not released: texture 9 lost\n"},
    };
    for (const release_case& c : cases) {
        SCOPED_TRACE(c.name);
        Textures released;
        std::string raised;
        ::testing::internal::CaptureStderr();
        try {
            FrameMaps maps([&](std::uint32_t texture) {
                released.push_back(texture);
                if (texture == c.failing)
                    throw release_failure("texture " + std::to_string(texture) + " lost");
            });
            maps.record.slots[0].texture = 3;
            maps.record.slots[2].texture = 9;
            maps.record.slots[4].texture = 12;
            if (c.frameFails)
                throw std::runtime_error("sample failed");
            maps.Release();
            EXPECT_EQ(maps.record.slots[0].texture, 0u);
        } catch (const release_failure& failure) {
            raised = std::string("release_failure: ") + failure.what();
        } catch (const std::runtime_error& failure) {
            raised = std::string("frame: ") + failure.what();
        }
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.logged);
        EXPECT_EQ(raised, c.raised);
        EXPECT_EQ(released, c.released);
    }
}

}  // namespace
