#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "qvsdk/utils/qv_exception.h"
#include "qvsdk/utils/scope_guard.h"
#include "src/renderer/map_exception.h"
#include "src/renderer/renderer_thread.h"

namespace {

struct test_failure : qv_exception {
    using qv_exception::qv_exception;
};

// What the fake renderer does and what it saw. Shared between the test and the
// worker; every field the worker writes is read only after a call returned.
struct fake_script {
    bool failConstruction = false;
    int failOnCall = -1;    // the number of the operation call that raises
    int refuseOnCall = -1;  // the number of the call that refuses its request
    // Whether the refusal is of an output rather than of a map.
    bool refuseOutput = false;
    std::atomic<int> calls{0};
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::thread::id constructedOn;
    std::thread::id destroyedOn;
    bool destroyed = false;
    // Each PrepareFrame's size, samples and call number, in order.
    std::vector<std::array<int, 4>> prepared;
    std::function<void()> onPrepare;  // run on the worker after each
    std::function<void()> onLoad;     // run on the worker in each LoadLayer
};

const char* const MapRefusal = "map of 20000 x 1 pixels is over the largest texture of 16384 x 16384 pixels";
const char* const OutputRefusal =
    "output of 20000 x 1 pixels is over the largest render target of 16384 x 16384 pixels";

class FakeRenderer {
public:
    explicit FakeRenderer(fake_script& script) : script(script)
    {
        script.constructedOn = std::this_thread::get_id();
        if (script.failConstruction)
            throw std::runtime_error("failed to create OpenGL 4.1 context");
    }
    ~FakeRenderer()
    {
        script.destroyedOn = std::this_thread::get_id();
        script.destroyed = true;
    }

    void PrepareFrame(const qvsdk::_vec2<int>& size, unsigned samples)
    {
        script.prepared.push_back({size.x, size.y, static_cast<int>(samples), script.calls.load()});
        Step();
        if (script.onPrepare)
            script.onPrepare();
    }
    void InputRender(unsigned, const render_data&) { Step(); }
    void PreRender() { Step(); }
    void BlendToFrameBuffer(float) { Step(); }
    void UpdateRenderProperties(const render_properties&) { Step(); }
    unsigned ConvertBumpToNormal(unsigned texture, const qvsdk::_vec2<int>& size)
    {
        Step();
        return texture + static_cast<unsigned>(size.x);
    }
    unsigned ConvertEnvToCubeMap(unsigned texture)
    {
        Step();
        return texture + 1;
    }
    unsigned LoadLayer(const layer& source)
    {
        Step();
        if (script.onLoad)
            script.onLoad();
        return static_cast<unsigned>(source.width);
    }
    void UnloadLayer(unsigned) { Step(); }
    model_ref LoadModel(const unsigned*, unsigned indexCount, const model_vertex*, unsigned vertexCount)
    {
        Step();
        return {1, 2, 3, indexCount + vertexCount};
    }
    void UnloadModel(const model_ref&) { Step(); }
    void SetLights(const std::vector<light_properties>&) { Step(); }
    void RenderModel(const model_ref&, const qvsdk::mat4&, const material_properties&) { Step(); }
    void OutputRender(float) { Step(); }
    std::size_t GetTextureCount()
    {
        Step();
        return 42;
    }
    RenderStageTimes StageTimes()
    {
        Step();
        return {};
    }

private:
    void Step()
    {
        if (script.running.fetch_add(1) != 0)
            script.overlapped = true;
        const int call = script.calls.fetch_add(1);
        script.running.fetch_sub(1);
        if (call == script.failOnCall)
            throw test_failure("texture upload failed");
        if (call == script.refuseOnCall && script.refuseOutput)
            throw request_exception(OutputRefusal);
        if (call == script.refuseOnCall)
            throw map_exception(MapRefusal);
    }

    fake_script& script;
};

using FakeRendererThread = BasicRendererThread<FakeRenderer>;

FakeRendererThread::renderer_factory FactoryFor(fake_script& script)
{
    return [&script] { return std::make_unique<FakeRenderer>(script); };
}

TEST(RendererThread, RunsEveryOperationOnTheWorkerAndReturnsItsResult)
{
    fake_script script;
    {
        FakeRendererThread thread(FactoryFor(script));
        EXPECT_NE(script.constructedOn, std::this_thread::get_id());

        layer source;
        source.width = 640;
        EXPECT_EQ(thread.LoadLayer(source), 640u);
        EXPECT_EQ(thread.ConvertBumpToNormal(5, {10, 20}), 15u);
        EXPECT_EQ(thread.ConvertEnvToCubeMap(7), 8u);
        const model_ref model = thread.LoadModel(nullptr, 6, nullptr, 4);
        EXPECT_EQ(model.vertexArray, 1u);
        EXPECT_EQ(model.indexCount, 10u);

        thread.InputRender(4, render_data{});
        thread.UpdateRenderProperties(render_properties{});
        thread.SetLights({});
        thread.PreRender();
        thread.RenderModel(model, qvsdk::mat4{}, material_properties{});
        thread.BlendToFrameBuffer(0.5f);
        thread.OutputRender(1.0f);
        thread.UnloadLayer(640);
        thread.UnloadModel(model);
        EXPECT_EQ(thread.GetTextureCount(), 42u);
        EXPECT_EQ(script.calls, 14);
        EXPECT_FALSE(script.destroyed);
    }
    // The destructor returns after the renderer was destroyed on the worker.
    EXPECT_TRUE(script.destroyed);
    EXPECT_EQ(script.destroyedOn, script.constructedOn);
}

TEST(RendererThread, ConstructionFailureIsRaisedByTheConstructor)
{
    fake_script script;
    script.failConstruction = true;
    try {
        FakeRendererThread thread(FactoryFor(script));
        FAIL() << "construction did not fail";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "failed to create OpenGL 4.1 context");
    }
    EXPECT_FALSE(script.destroyed);  // it was never built
}

// Every operation but the releases and the texture count, each calling the
// thread once.
struct operation_case {
    const char* name;
    std::function<void(FakeRendererThread&)> call;
};

std::vector<operation_case> RaisingOperations()
{
    return {
        {"InputRender", [](FakeRendererThread& t) { t.InputRender(4, render_data{}); }},
        {"PreRender", [](FakeRendererThread& t) { t.PreRender(); }},
        {"BlendToFrameBuffer", [](FakeRendererThread& t) { t.BlendToFrameBuffer(0.5f); }},
        {"UpdateRenderProperties", [](FakeRendererThread& t) { t.UpdateRenderProperties(render_properties{}); }},
        {"ConvertBumpToNormal", [](FakeRendererThread& t) { t.ConvertBumpToNormal(5, {1, 1}); }},
        {"ConvertEnvToCubeMap", [](FakeRendererThread& t) { t.ConvertEnvToCubeMap(5); }},
        {"LoadLayer", [](FakeRendererThread& t) { t.LoadLayer(layer{}); }},
        {"LoadModel", [](FakeRendererThread& t) { t.LoadModel(nullptr, 6, nullptr, 4); }},
        {"SetLights", [](FakeRendererThread& t) { t.SetLights({}); }},
        {"RenderModel",
         [](FakeRendererThread& t) { t.RenderModel(model_ref{}, qvsdk::mat4{}, material_properties{}); }},
        {"OutputRender", [](FakeRendererThread& t) { t.OutputRender(1.0f); }},
        {"GetStageTimes", [](FakeRendererThread& t) { t.GetStageTimes(); }},
    };
}

// A renderer that ended must never let a frame pass for done: every later
// operation raises the failure that ended it; releases have nothing left to do
// and it holds no texture.
TEST(RendererThread, AfterAFailureEveryCallRaisesTheOriginalMessage)
{
    fake_script script;
    script.failOnCall = 1;
    FakeRendererThread thread(FactoryFor(script));

    layer source;
    source.width = 3;
    EXPECT_EQ(thread.LoadLayer(source), 3u);
    try {
        thread.PreRender();
        FAIL() << "the failing task did not raise";
    } catch (const test_failure& failure) {
        EXPECT_STREQ(failure.what(), "texture upload failed");
    }
    // The worker destroyed the renderer before the failure reached the caller.
    EXPECT_TRUE(script.destroyed);
    EXPECT_EQ(script.destroyedOn, script.constructedOn);

    for (int round = 0; round < 2; ++round) {
        for (const operation_case& operation : RaisingOperations()) {
            try {
                operation.call(thread);
                ADD_FAILURE() << operation.name << " passed for done";
            } catch (const std::runtime_error& failure) {
                EXPECT_STREQ(failure.what(), "texture upload failed") << operation.name;
            }
        }
    }
    EXPECT_NO_THROW(thread.UnloadLayer(3));
    EXPECT_NO_THROW(thread.UnloadModel(model_ref{}));
    EXPECT_EQ(thread.GetTextureCount(), 0u);
    EXPECT_EQ(script.calls, 2);
}

// A map or an output the renderer cannot take fails its own call; the
// renderer stays, and every operation runs on as before.
TEST(RendererThread, ARefusedRequestFailsItsCallAloneAndTheRendererStays)
{
    fake_script script;
    FakeRendererThread thread(FactoryFor(script));
    const std::vector<operation_case> operations = RaisingOperations();
    for (const bool output : {false, true}) {
        script.refuseOutput = output;
        for (int refused = 0; refused < static_cast<int>(operations.size()); ++refused) {
            SCOPED_TRACE(std::string(operations[static_cast<std::size_t>(refused)].name) +
                         (output ? ", output" : ", map"));
            script.calls = 0;
            script.refuseOnCall = refused;
            for (int i = 0; i < static_cast<int>(operations.size()); ++i) {
                try {
                    operations[static_cast<std::size_t>(i)].call(thread);
                    EXPECT_NE(i, refused) << "the refusal did not reach the caller";
                } catch (const request_exception& failure) {
                    EXPECT_EQ(i, refused);
                    EXPECT_STREQ(failure.what(), output ? OutputRefusal : MapRefusal);
                }
            }
            EXPECT_FALSE(script.destroyed);
            EXPECT_EQ(script.calls, static_cast<int>(operations.size()));
        }
    }
    layer source;
    source.width = 16;
    script.refuseOnCall = -1;
    EXPECT_EQ(thread.LoadLayer(source), 16u);
}

TEST(RendererThread, DestructionAfterAFailureReturnsAndRaisesNothing)
{
    fake_script script;
    script.failOnCall = 0;
    auto thread = std::make_unique<FakeRendererThread>(FactoryFor(script));
    EXPECT_THROW(thread->PreRender(), test_failure);
    EXPECT_NO_THROW(thread.reset());
}

// A step's failure that no operation came for is not lost with the thread: the
// destructor writes it to the standard error stream. A release or a count
// leaves it there; one an operation took, or a refusal (which ends nothing),
// leaves nothing to write.
TEST(RendererThread, AStepFailureNoOperationTookIsWrittenOnDestruction)
{
    const std::string prefix = "the renderer ended on a failure that no operation took: ";
    struct destruction_case {
        const char* name;
        std::function<void()> raise;
        // What the owner calls before destroying it, the step's end awaited.
        std::function<void(FakeRendererThread&)> after;
        std::string written;
    };
    const auto release = [](FakeRendererThread& t) { EXPECT_NO_THROW(t.UnloadLayer(1)); };
    const auto count = [](FakeRendererThread& t) { EXPECT_EQ(t.GetTextureCount(), 0u); };
    const destruction_case cases[] = {
        {"after a release", [] { throw test_failure("shader variant lost"); }, release,
         prefix + "shader variant lost\n"},
        {"after a count", [] { throw std::runtime_error("context lost"); }, count, prefix + "context lost\n"},
        {"no exception class", [] { throw 7; }, release,
         prefix + "the renderer stopped on an unknown failure\n"},
        {"taken by an operation", [] { throw test_failure("shader variant lost"); },
         [](FakeRendererThread& t) { EXPECT_THROW(t.PreRender(), test_failure); }, ""},
        {"a refusal", [] { throw map_exception(MapRefusal); }, release, ""},
    };
    for (const destruction_case& c : cases) {
        SCOPED_TRACE(c.name);
        fake_script script;
        auto thread = std::make_unique<FakeRendererThread>(FactoryFor(script), [&c](FakeRenderer&) { c.raise(); });
        thread->StartWarmUp();
        c.after(*thread);
        ::testing::internal::CaptureStderr();
        EXPECT_NO_THROW(thread.reset());
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.written);
    }
}

TEST(RendererThread, OverlappingCallersEachGetTheirOwnResult)
{
    fake_script script;
    FakeRendererThread thread(FactoryFor(script));

    constexpr int callsPerCaller = 2000;
    std::promise<void> go;
    std::shared_future<void> start = go.get_future().share();
    auto caller = [&](int width) {
        layer source;
        source.width = width;
        start.wait();
        int wrong = 0;
        for (int i = 0; i < callsPerCaller; ++i) {
            if (thread.LoadLayer(source) != static_cast<unsigned>(width))
                ++wrong;
        }
        return wrong;
    };
    auto first = std::async(std::launch::async, caller, 1);
    auto second = std::async(std::launch::async, caller, 2);
    go.set_value();
    EXPECT_EQ(first.get(), 0);
    EXPECT_EQ(second.get(), 0);
    EXPECT_EQ(script.calls, 2 * callsPerCaller);
    EXPECT_FALSE(script.overlapped);
}

// Overlapping callers: the failure itself reaches exactly one of them, and
// every call after it raises its message.
TEST(RendererThread, AFailureAmongOverlappingCallersIsRaisedExactlyOnce)
{
    fake_script script;
    script.failOnCall = 500;
    FakeRendererThread thread(FactoryFor(script));

    struct outcome {
        int raised = 0;
        int ended = 0;
    };
    std::promise<void> go;
    std::shared_future<void> start = go.get_future().share();
    auto caller = [&] {
        start.wait();
        outcome seen;
        for (int i = 0; i < 1000; ++i) {
            try {
                thread.PreRender();
            } catch (const test_failure&) {
                ++seen.raised;
            } catch (const std::runtime_error& failure) {
                if (std::string(failure.what()) == "texture upload failed")
                    ++seen.ended;
            }
        }
        return seen;
    };
    auto first = std::async(std::launch::async, caller);
    auto second = std::async(std::launch::async, caller);
    go.set_value();
    const outcome a = first.get();
    const outcome b = second.get();
    EXPECT_EQ(a.raised + b.raised, 1);
    EXPECT_EQ(a.ended + b.ended, 2000 - 501);
    EXPECT_EQ(script.calls, 501);
}

// What a call raised, as "type: message"; empty when it returned.
std::string Outcome(const std::function<void()>& call)
{
    try {
        call();
    } catch (const request_exception& failure) {
        return std::string("request_exception: ") + failure.what();
    } catch (const test_failure& failure) {
        return std::string("test_failure: ") + failure.what();
    } catch (const std::runtime_error& failure) {
        return std::string("runtime_error: ") + failure.what();
    } catch (int code) {
        return "int " + std::to_string(code);
    }
    return "";
}

// A step ahead fails as an operation would. A refused request costs only what
// the step made ahead: no one hears of it and the renderer stays. Any other
// failure (on Windows a hardware fault, translated into a runtime_error) ends
// the worker, which destroys the renderer; the next operation raises it as
// raised, a release or a count before it returning quietly (the count 0), and
// later ones the ended worker's message.
TEST(RendererThread, AStepFailsAsAnOperationWouldForTheNextCaller)
{
    struct step_case {
        const char* name;
        bool warmUp;  // else a frame prepared ahead
        std::function<void()> raise;
        std::string next;   // what the first operation after the step raises
        std::string later;  // and the one after it
    };
    const std::string compile = "failed to compile shader variant";
    const std::string fault = "access violation reading 0x10: dump written";
    const step_case cases[] = {
        {"a map refused in the warm-up", true, [] { throw map_exception(MapRefusal); }, "", ""},
        {"an output refused while preparing a frame", false, [] { throw request_exception(OutputRefusal); }, "", ""},
        {"a failure of our own in the warm-up", true, [&] { throw test_failure(compile); },
         "test_failure: " + compile, "runtime_error: " + compile},
        {"a translated fault while preparing a frame", false, [&] { throw std::runtime_error(fault); },
         "runtime_error: " + fault, "runtime_error: " + fault},
        {"something that is no exception class", true, [] { throw 7; }, "int 7",
         "runtime_error: the renderer stopped on an unknown failure"},
    };
    for (const step_case& c : cases) {
        for (const bool releaseFirst : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (releaseFirst ? ", a release first" : ""));
            fake_script script;
            std::thread::id steppedOn;
            int callsBefore = -1;
            const auto step = [&] {
                steppedOn = std::this_thread::get_id();
                callsBefore = script.calls.load();
                c.raise();
            };
            FakeRendererThread thread(FactoryFor(script), [&](FakeRenderer&) { step(); });
            if (c.warmUp) {
                thread.StartWarmUp();
            } else {
                script.onPrepare = step;
                thread.StartPrepareFrame({1920, 1080}, 8);
            }
            if (releaseFirst) {
                EXPECT_NO_THROW(thread.UnloadLayer(9));
                // The step has run: an ended worker holds nothing and keeps
                // its failure for the operation below.
                std::size_t held = 0;
                EXPECT_EQ(Outcome([&] { held = thread.GetTextureCount(); }), "");
                EXPECT_EQ(held, c.next.empty() ? 42u : 0u);
            }
            layer source;
            source.width = 640;
            unsigned loaded = 0;
            EXPECT_EQ(Outcome([&] { loaded = thread.LoadLayer(source); }), c.next);
            EXPECT_EQ(steppedOn, script.constructedOn);
            EXPECT_EQ(callsBefore, c.warmUp ? 0 : 1);  // PrepareFrame's own call before
            const bool ended = !c.next.empty();
            // Ended: destroyed on the worker before the failure reached the caller.
            EXPECT_EQ(script.destroyed, ended);
            if (ended) {
                EXPECT_EQ(script.destroyedOn, script.constructedOn);
            } else {
                EXPECT_EQ(loaded, 640u);
            }
            EXPECT_EQ(Outcome([&] { thread.PreRender(); }), c.later);
            EXPECT_EQ(thread.GetTextureCount(), ended ? 0u : 42u);
            EXPECT_NO_THROW(thread.UnloadLayer(640));
        }
    }
}

// Frames prepared ahead run on the worker after the warm-up, in the order
// started, before the next call and without one; a refused one raises nothing.
TEST(RendererThread, FramesPreparedAheadRunInOrderBeforeTheNextCall)
{
    fake_script script;
    script.refuseOnCall = 1;  // the first frame's preparation
    int warmedAt = -1;
    std::vector<std::array<int, 4>> prepared;
    {
        FakeRendererThread thread(FactoryFor(script), [&](FakeRenderer&) { warmedAt = script.calls.fetch_add(1); });
        thread.StartWarmUp();
        thread.StartPrepareFrame({1920, 1080}, 4);
        thread.StartPrepareFrame({640, 360}, 8);
        EXPECT_EQ(thread.GetTextureCount(), 42u);
        prepared = script.prepared;
        // Run while the caller waits for nothing of the thread's.
        std::promise<void> ran;
        script.onPrepare = [&ran] { ran.set_value(); };
        thread.StartPrepareFrame({32, 18}, 2);
        EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
        layer source;
        source.width = 7;
        EXPECT_EQ(thread.LoadLayer(source), 7u);
    }
    EXPECT_EQ(warmedAt, 0);
    const std::vector<std::array<int, 4>> expected = {{1920, 1080, 4, 1}, {640, 360, 8, 2}};
    EXPECT_EQ(prepared, expected);
    ASSERT_EQ(script.prepared.size(), 3u);
    EXPECT_EQ(script.prepared[2], (std::array<int, 4>{32, 18, 2, 4}));
    EXPECT_EQ(script.calls.load(), 6);
    EXPECT_TRUE(script.destroyed);
}

// Starting a step returns at once, whatever the worker is running: a step (the
// warm-up) or another caller's operation, each held here until the start has
// returned. The step runs after what was running.
TEST(RendererThread, StartingAStepReturnsWhileTheWorkerRuns)
{
    for (const bool operation : {false, true}) {
        SCOPED_TRACE(operation ? "an operation runs" : "the warm-up runs");
        fake_script script;
        std::promise<void> entered;
        std::promise<void> release;
        const std::shared_future<void> released = release.get_future().share();
        const auto hold = [&] {
            entered.set_value();
            released.wait();
        };
        FakeRendererThread thread(FactoryFor(script), [&](FakeRenderer&) { hold(); });
        std::future<unsigned> loading;
        if (operation) {
            script.onLoad = hold;
            loading = std::async(std::launch::async, [&thread] {
                layer source;
                source.width = 5;
                return thread.LoadLayer(source);
            });
        } else {
            thread.StartWarmUp();
        }
        entered.get_future().wait();

        // Lets the worker go once the start has returned; should it not return,
        // after a long while, so that the test fails rather than hangs.
        std::promise<void> returned;
        std::thread watchdog([&release, operation, started = returned.get_future()] {
            if (started.wait_for(std::chrono::minutes(1)) != std::future_status::ready)
                ADD_FAILURE() << "starting a step waited for " << (operation ? "the operation" : "the warm-up");
            release.set_value();
        });
        thread.StartPrepareFrame({32, 18}, 2);
        returned.set_value();
        watchdog.join();

        if (operation) {
            EXPECT_EQ(loading.get(), 5u);
        }
        EXPECT_EQ(thread.GetTextureCount(), 42u);
        // After the operation's own call, or first of all after the warm-up.
        const std::vector<std::array<int, 4>> expected = {{32, 18, 2, operation ? 1 : 0}};
        EXPECT_EQ(script.prepared, expected);
    }
}

// Destroyed while the warm-up runs, the thread waits for its end and destroys
// the renderer on the worker, with no operation run.
TEST(RendererThread, DestroyedDuringTheWarmUpDestroysTheRendererOnTheWorker)
{
    fake_script script;
    std::promise<void> started;
    std::promise<void> leaving;
    std::shared_future<void> left = leaving.get_future().share();
    std::atomic<bool> warmUpEnded{false};
    {
        FakeRendererThread thread(FactoryFor(script), [&](FakeRenderer&) {
            started.set_value();
            left.wait();
            warmUpEnded = true;
        });
        thread.StartWarmUp();
        started.get_future().wait();
        // Destroyed before the thread: the warm-up is let go as its destruction begins.
        const qvsdk::scope_guard release([&] { leaving.set_value(); });
    }
    EXPECT_TRUE(warmUpEnded);
    EXPECT_TRUE(script.destroyed);
    EXPECT_EQ(script.destroyedOn, script.constructedOn);
    EXPECT_EQ(script.calls.load(), 0);
}

}  // namespace
