// The thresholds behind the output kernel's integer depths: counting those at
// or below a colour gives the level exact arithmetic gives, at every exponent
// the effect can pass and at the extremes.

#include "src/renderer/output_levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

long double ExactLevel(std::uint8_t bytesPerChannel, float x, float e)
{
    const long double full = bytesPerChannel == 2 ? 65535.0L : 255.0L;
    const long double value = std::floor(std::min(full * std::pow(static_cast<long double>(x), e), full));
    return bytesPerChannel == 2 ? std::floor(value / 2.0L) : value;
}

float FromBits(std::uint32_t bits)
{
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

TEST(OutputLevels, CountingThresholdsGivesTheExactLevel)
{
    const float exponents[] = {1.0f, 1.0f / 2.2f, 0.5f, 2.0f, 0.1f, 10.0f, 100.0f};
    const std::uint32_t oneBits = 0x3f800000u;
    for (std::uint8_t depth : {std::uint8_t{1}, std::uint8_t{2}}) {
        for (float e : exponents) {
            const std::vector<float> t = OutputLevelThresholds(depth, e);
            ASSERT_EQ(t.size(), OutputLevelCount(depth));
            int mismatches = 0;
            // Every 16381st float from the smallest normal one up to 1, then 1 itself.
            for (std::uint32_t bits = 0x00800000u; bits <= oneBits && mismatches < 5;
                 bits = bits < oneBits ? std::min(bits + 16381u, oneBits) : oneBits + 1) {
                const float x = FromBits(bits);
                const auto counted = static_cast<long double>(std::upper_bound(t.begin() + 1, t.end(), x) - (t.begin() + 1));
                if (counted != ExactLevel(depth, x, e)) {
                    ++mismatches;
                    ADD_FAILURE() << int(depth) * 8 << " bits, exponent " << e << ", colour " << x << ": "
                                  << double(counted) << " counted, " << double(ExactLevel(depth, x, e)) << " exact";
                }
            }
        }
    }
}

TEST(OutputLevels, TableShapeAtTheExtremes)
{
    struct extreme_case {
        const char* what;
        float exponent;
        float mirrorsNegatives;
    };
    const extreme_case cases[] = {
        {"an even exponent mirrors negative colour", 2.0f, 1.0f},
        {"an odd exponent does not", 3.0f, 0.0f},
        {"nor does a fractional one", 1.0f / 2.2f, 0.0f},
        {"an infinite exponent puts every level at 1", std::numeric_limits<float>::infinity(), 0.0f},
        {"a tiny exponent keeps its thresholds normal", 1e-20f, 0.0f},
        {"a huge exponent", 1e20f, 1.0f},
    };
    for (std::uint8_t depth : {std::uint8_t{1}, std::uint8_t{2}}) {
        for (const extreme_case& c : cases) {
            const std::string what = std::to_string(depth * 8) + " bits: " + c.what;
            const std::vector<float> t = OutputLevelThresholds(depth, c.exponent);
            EXPECT_EQ(t[0], c.mirrorsNegatives) << what;
            EXPECT_TRUE(std::is_sorted(t.begin() + 1, t.end())) << what;
            EXPECT_GE(t[1], std::numeric_limits<float>::min()) << what;
            EXPECT_LE(t.back(), 1.0f) << what;
            if (std::isinf(c.exponent)) {
                EXPECT_EQ(t[1], 1.0f) << what;
            }
        }
    }
    EXPECT_TRUE(OutputLevelsServe(std::numeric_limits<float>::infinity()));
    for (float e : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_FALSE(OutputLevelsServe(e)) << e;
}

// A thread start that fails from its `failFrom`-th call on (counted from 0), as
// std::thread does when the system has no thread to give.
struct thread_starts {
    int failFrom = -1;
    int calls = 0;
    int started = 0;

    level_thread_start Start()
    {
        return [this](std::function<void()> work) {
            if (failFrom >= 0 && calls++ >= failFrom)
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            ++started;
            return std::thread(std::move(work));
        };
    }
};

// Level k belongs to part (k - 1) mod parts. The parts whose thread started run
// there, every other one on the calling thread; each level exactly once, and
// every thread is joined before the call returns, whether or not starts fail.
TEST(OutputLevels, EveryLevelRunsOnceWhateverThreadsCanBeStarted)
{
    struct parts_case {
        std::size_t count;
        std::size_t parts;
        int failFrom;  // -1: every start succeeds
        int started;
    };
    const parts_case cases[] = {
        {32768, 8, -1, 7}, {32768, 8, 2, 2}, {32768, 8, 0, 0}, {32768, 8, 6, 6},
        {256, 3, -1, 2},   {256, 3, 1, 1},   {256, 1, 0, 0},   {256, 0, -1, 0},
        {3, 8, -1, 7},     {3, 8, 2, 2},     {2, 2, -1, 1},    {1, 4, 2, 2},
        {0, 2, -1, 1},
    };
    const std::thread::id caller = std::this_thread::get_id();
    for (const parts_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " levels in " + std::to_string(c.parts) + " parts, starts failing from " +
                     std::to_string(c.failFrom));
        thread_starts starts;
        starts.failFrom = c.failFrom;
        const auto runs = std::make_unique<std::atomic<int>[]>(std::max<std::size_t>(c.count, 1));
        std::vector<std::thread::id> ranOn(c.count);
        ForEachLevel(
            c.count, c.parts,
            [&](std::size_t k) {
                runs[k].fetch_add(1);
                ranOn[k] = std::this_thread::get_id();
            },
            starts.Start());
        EXPECT_EQ(starts.started, c.started);
        const std::size_t parts = std::max<std::size_t>(c.parts, 1);
        for (std::size_t k = 0; k < c.count; ++k) {
            ASSERT_EQ(runs[k].load(), k == 0 ? 0 : 1) << "level " << k;
            if (k == 0)
                continue;
            const std::size_t part = (k - 1) % parts;
            const bool onHelper = part >= 1 && part <= static_cast<std::size_t>(c.started);
            EXPECT_EQ(ranOn[k] != caller, onHelper) << "level " << k << " of part " << part;
        }
    }
}

// A body that raises, on a helper or on the calling thread, raises in the caller
// after every thread ended; the other parts still ran to their end.
TEST(OutputLevels, ABodysFailureIsRaisedAfterEveryThreadEnded)
{
    for (const std::size_t failing : {std::size_t{1}, std::size_t{2}, std::size_t{4}}) {
        SCOPED_TRACE("failing level " + std::to_string(failing));
        thread_starts starts;
        std::atomic<int> ran{0};
        try {
            ForEachLevel(
                13, 4,
                [&](std::size_t k) {
                    if (k == failing)
                        throw std::runtime_error("level " + std::to_string(k) + " failed");
                    ran.fetch_add(1);
                },
                starts.Start());
            ADD_FAILURE() << "nothing raised";
        } catch (const std::runtime_error& failure) {
            EXPECT_EQ(std::string(failure.what()), "level " + std::to_string(failing) + " failed");
        }
        // Levels 1..12 in four parts of three; the failing part stops at its first level.
        EXPECT_EQ(ran.load(), 12 - 3);
    }
}

}  // namespace
