/*
 * Checks two small utilities: scope_guard, which runs an action when its scope is left unless
 * disarmed, and qv_exception, which carries a message through what(). The guard tests count or
 * observe the action from outside the guard's scope, after its destructor has run.
 */
#include "qvsdk/utils/qv_exception.h"
#include "qvsdk/utils/scope_guard.h"

#include <gtest/gtest.h>

#include <exception>
#include <future>
#include <stdexcept>
#include <thread>

namespace {

TEST(ScopeGuard, ArmedGuardRunsItsActionOnceOnEveryWayOut)
{
    int runs = 0;
    { qvsdk::scope_guard guard([&] { ++runs; }); }
    EXPECT_EQ(runs, 1);

    // The guard is destroyed during unwinding, before the handler is entered. The counter carries
    // on from 1, so 2 means exactly one more run.
    try {
        qvsdk::scope_guard guard([&] { ++runs; });
        throw std::runtime_error("leaving");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(runs, 2);
}

TEST(ScopeGuard, ClearedFlagRunsNothing)
{
    int runs = 0;
    {
        qvsdk::scope_guard guard([&] { ++runs; });
        guard.armed = false;
    }
    EXPECT_EQ(runs, 0);
}

TEST(ScopeGuard, FlagIsClearedBeforeTheActionRuns)
{
    // Starts as true so that the test also fails if the action never runs. self is set after
    // construction, which is early enough because the action waits for the destructor.
    bool armed_during_action = true;
    qvsdk::scope_guard* self = nullptr;
    {
        qvsdk::scope_guard guard([&] { armed_during_action = self->armed; });
        self = &guard;
    }
    EXPECT_FALSE(armed_during_action);
}

TEST(ScopeGuardDeathTest, ThrowingActionEndsTheProcess)
{
    // This style runs the test binary again for the child instead of only forking, which is more
    // dependable when threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH({ qvsdk::scope_guard guard([] { throw std::runtime_error("late"); }); }, "");
}

TEST(QvException, WhatReturnsTheMessage)
{
    const qv_exception empty("");
    EXPECT_STREQ(empty.what(), "");

    const std::string text = "unable to open \xC3\xA9t\xC3\xA9";
    const qv_exception e(text);
    EXPECT_EQ(std::string(e.what()), text);
}

TEST(QvException, CaughtAsStdExceptionAfterCrossingThreads)
{
    std::promise<void> result;
    std::thread worker([&] {
        try {
            std::string message = "failed to load";
            // message is destroyed while the stack unwinds, so what() can't rely on the caller's
            // string when the main thread reads it later.
            throw qv_exception(message);
        } catch (...) {
            result.set_exception(std::current_exception());
        }
    });
    worker.join();
    try {
        result.get_future().get();
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "failed to load");
    }
}

}  // namespace
