#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "qvsdk/utils/vector_math.h"
#include "src/renderer/fault_translator.h"
#include "src/renderer/request_exception.h"
#include "src/renderer/render_records.h"
#include "src/renderer/render_stage_times.h"

// The one thread that owns all graphics work. The renderer is created, used and
// destroyed on a worker thread; every public operation hands its call to the
// worker through a one-slot mailbox and blocks until it has run there, so to its
// callers the object behaves synchronously.
//
// Threads: any number of caller threads may call the public operations; they
// run one at a time, in the order the caller lock grants them. The renderer and
// everything it owns are touched by the worker only.
//
// Failures: an exception raised on the worker is carried back as raised and
// thrown in exactly one caller: the constructor for a construction failure,
// otherwise the caller of the failing operation (for a step ahead, the next
// operation's caller; see below).
// - A request_exception (a map or an output the renderer could not take)
//   fails that operation alone: the renderer stays and later operations run
//   as before.
// - Any other failure of an operation ends the worker, which destroys the
//   renderer first. From then on every operation raises std::runtime_error
//   with the message of the failure that ended it, so that nothing seems to
//   succeed without a renderer; only the releases (UnloadLayer, UnloadModel)
//   return quietly, as the renderer took everything along, and the texture
//   count is 0.
//
// Steps ahead: StartWarmUp has the worker run the warm-up step given with the
// factory, once, and StartPrepareFrame a frame's targets made ahead of its
// InputRender. Both return at once, whatever the worker is running; steps and
// operations run in the order they were started or posted. The next operation
// and the destructor wait for a step's end as for an operation's. A step fails
// as an operation would:
// - A request_exception loses only what the step would have made ahead; the
//   operation that needs it meets the same refusal and reports it.
// - Any other failure (on Windows also a hardware fault, translated) ends the
//   worker as above. The next operation other than a release or the count
//   raises it as raised, those after it the runtime_error with its message.
//   Should no operation come for it, the destructor writes it to the standard
//   error stream.
//
// The mechanics are generic over the renderer type so they can be exercised
// without a GPU; RendererThread is the instance over Renderer.
template <class RendererType>
class BasicRendererThread {
public:
    using renderer_factory = std::function<std::unique_ptr<RendererType>()>;
    using renderer_step = std::function<void(RendererType&)>;
    using renderer_warm_up = renderer_step;

    // Returns once the factory's renderer stands on the worker; raises its failure
    // otherwise, after the worker has let go of this object.
    explicit BasicRendererThread(renderer_factory createRenderer, renderer_warm_up warmUp = nullptr);
    // Returns after the renderer has been destroyed on the worker. Raises
    // nothing: a step's failure left for an operation that never came is
    // written to the standard error stream.
    ~BasicRendererThread();

    BasicRendererThread(const BasicRendererThread&) = delete;
    BasicRendererThread& operator=(const BasicRendererThread&) = delete;

    // Has the worker run the warm-up step once, and returns without waiting;
    // does nothing without a step or once it has been started.
    void StartWarmUp();
    // Has the worker make the targets of a frame of `size` at `sampleCount`
    // samples, and returns without waiting: the host's work before the frame's
    // InputRender goes on meanwhile.
    void StartPrepareFrame(const qvsdk::_vec2<int>& size, unsigned sampleCount);
    void InputRender(unsigned sampleCount, const render_data& data);
    void PreRender();
    void BlendToFrameBuffer(float weight);
    void UpdateRenderProperties(const render_properties& properties);
    unsigned ConvertBumpToNormal(unsigned texture, const qvsdk::_vec2<int>& size);
    unsigned ConvertEnvToCubeMap(unsigned texture);
    unsigned LoadLayer(const layer& source);
    void UnloadLayer(unsigned texture);
    model_ref LoadModel(const unsigned* indices, unsigned indexCount, const model_vertex* vertices,
                        unsigned vertexCount);
    void UnloadModel(const model_ref& model);
    void SetLights(const std::vector<light_properties>& lights);
    void RenderModel(const model_ref& model, const qvsdk::mat4& modelMatrix,
                     const material_properties& material);
    void OutputRender(float inverseGamma);
    // The textures the renderer holds for its callers; 0 once the worker ended,
    // whose failure then stays for the next operation.
    std::size_t GetTextureCount();
    // The stages of the last frame, when the renderer measures them.
    RenderStageTimes GetStageTimes();

private:
    // Runs `operation` on the worker with the renderer. References the operation
    // captures are read there while the caller waits. Raises the ended worker's
    // failure when there is no renderer to run it.
    template <class Operation>
    void Call(Operation operation);
    // The same for a release or a count, which have nothing to do once the
    // worker ended: they raise only their own failure.
    template <class Operation>
    void CallUnlessEnded(Operation operation);
    // Posts the operation and waits; whether the worker ran it.
    template <class Operation>
    bool Post(Operation& operation);
    [[noreturn]] void RaiseEnded();
    void PostTask(std::function<void()> newTask);
    // Queues a step that no caller waits for.
    void StartStep(renderer_step step);
    void Wait();
    void Run(renderer_factory createRenderer);
    void ReportDone(std::exception_ptr failure);
    void WaitFinished();
    // Writes a step's failure that no operation took to the standard error stream.
    void ReportUncollected() noexcept;
    static std::string MessageOf(const std::exception_ptr& failure);

    bool finished = false;
    std::mutex stateMutex;  // guards done, finished, error and stepError
    // Guards task, quit, warmUp, steps and stepsAhead. Never held while a task
    // or a step runs, so that starting a step does not wait for one.
    std::mutex taskMutex;
    std::condition_variable doneCondition;
    std::condition_variable taskCondition;
    bool done = false;
    bool quit = false;
    std::function<void()> task;
    renderer_warm_up warmUp;  // guarded by taskMutex; dropped once started
    std::deque<renderer_step> steps;  // started, not yet run; guarded by taskMutex
    std::size_t stepsAhead = 0;       // steps started before the posted task
    std::exception_ptr error;
    // The failure of a step that ended the worker, for the next operation;
    // guarded by stateMutex.
    std::exception_ptr stepError;
    std::string endMessage;  // what ended the worker; guarded by stateMutex
    std::unique_ptr<RendererType> renderer;
    // Held by a caller from posting to the end of its wait: the mailbox holds one
    // task and `done` does not say whose task finished, so callers must not overlap.
    std::mutex callerMutex;
    // Joined, not detached: the worker runs code of the module that holds this
    // class, and a host may unload that module as soon as the owner is gone.
    std::thread worker;
};

class Renderer;

// Its warm-up runs a tiny frame at `warmUpSampleCount` samples, so that the
// device's first-use costs fall outside the first real one.
class RendererThread final : public BasicRendererThread<Renderer> {
public:
    // With `measureStages`, every frame measures its stages (GetStageTimes).
    explicit RendererThread(unsigned warmUpSampleCount, bool measureStages = false);
};

template <class RendererType>
BasicRendererThread<RendererType>::BasicRendererThread(renderer_factory createRenderer,
                                                       renderer_warm_up warmUpStep)
    : warmUp(std::move(warmUpStep))
{
    worker = std::thread([this, createRenderer = std::move(createRenderer)]() mutable {
        Run(std::move(createRenderer));
    });

    try {
        Wait();
    } catch (...) {
        // The worker still signals `finished` after handing over the failure; the
        // members must outlive that.
        WaitFinished();
        worker.join();
        throw;
    }
}

template <class RendererType>
BasicRendererThread<RendererType>::~BasicRendererThread()
{
    std::lock_guard<std::mutex> caller(callerMutex);
    {
        std::lock_guard<std::mutex> lock(taskMutex);
        quit = true;
        taskCondition.notify_one();
    }
    WaitFinished();
    worker.join();
    ReportUncollected();
}

template <class RendererType>
void BasicRendererThread<RendererType>::ReportUncollected() noexcept
{
    // The worker has been joined: nothing else touches the failure now.
    const std::exception_ptr failure = std::exchange(stepError, nullptr);
    if (!failure)
        return;
    try {
        std::cerr << "the renderer ended on a failure that no operation took: " << MessageOf(failure) << "\n";
    } catch (...) {
        // Not even the message could be made; a destructor raises nothing.
    }
}

template <class RendererType>
void BasicRendererThread<RendererType>::StartWarmUp()
{
    renderer_step step;
    {
        std::lock_guard<std::mutex> lock(taskMutex);
        step = std::exchange(warmUp, nullptr);
    }
    if (step)
        StartStep(std::move(step));
}

template <class RendererType>
void BasicRendererThread<RendererType>::StartPrepareFrame(const qvsdk::_vec2<int>& size, unsigned sampleCount)
{
    StartStep([size, sampleCount](RendererType& r) { r.PrepareFrame(size, sampleCount); });
}

template <class RendererType>
void BasicRendererThread<RendererType>::StartStep(renderer_step step)
{
    // Not the caller lock: a caller holds it while its operation runs.
    std::lock_guard<std::mutex> lock(taskMutex);
    steps.push_back(std::move(step));
    taskCondition.notify_one();
}

template <class RendererType>
template <class Operation>
void BasicRendererThread<RendererType>::Call(Operation operation)
{
    std::lock_guard<std::mutex> caller(callerMutex);
    if (!Post(operation))
        RaiseEnded();
}

template <class RendererType>
template <class Operation>
void BasicRendererThread<RendererType>::CallUnlessEnded(Operation operation)
{
    std::lock_guard<std::mutex> caller(callerMutex);
    Post(operation);
}

template <class RendererType>
template <class Operation>
bool BasicRendererThread<RendererType>::Post(Operation& operation)
{
    // Written on the worker before it reports the task done, read here after.
    bool ran = false;
    PostTask([this, &operation, &ran] {
        operation(*renderer);
        ran = true;
    });
    return ran;
}

template <class RendererType>
void BasicRendererThread<RendererType>::RaiseEnded()
{
    std::exception_ptr failure;
    std::string message;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        failure = std::exchange(stepError, nullptr);
        message = endMessage;
    }
    if (failure)
        std::rethrow_exception(failure);
    throw std::runtime_error(message.empty() ? "the renderer has stopped" : message);
}

template <class RendererType>
std::string BasicRendererThread<RendererType>::MessageOf(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& raised) {
        return raised.what();
    } catch (...) {
        return "the renderer stopped on an unknown failure";
    }
}

template <class RendererType>
void BasicRendererThread<RendererType>::PostTask(std::function<void()> newTask)
{
    {
        std::lock_guard<std::mutex> lock(taskMutex);
        task = std::move(newTask);
        stepsAhead = steps.size();
        taskCondition.notify_one();
    }
    Wait();
}

template <class RendererType>
void BasicRendererThread<RendererType>::Wait()
{
    std::unique_lock<std::mutex> lock(stateMutex);
    doneCondition.wait(lock, [this] { return done || finished; });
    done = false;
    if (error) {
        std::exception_ptr failure = std::exchange(error, nullptr);
        lock.unlock();
        std::rethrow_exception(failure);
    }
}

template <class RendererType>
void BasicRendererThread<RendererType>::WaitFinished()
{
    std::unique_lock<std::mutex> lock(stateMutex);
    doneCondition.wait(lock, [this] { return finished; });
}

template <class RendererType>
void BasicRendererThread<RendererType>::ReportDone(std::exception_ptr failure)
{
    std::lock_guard<std::mutex> lock(stateMutex);
    error = std::move(failure);
    done = true;
    doneCondition.notify_all();
}

template <class RendererType>
void BasicRendererThread<RendererType>::Run(renderer_factory createRenderer)
{
    // The worker runs nothing but this module's code: its faults are translated
    // for its whole life.
    const FaultTranslation translating;
    std::exception_ptr failure;
    bool inStep = false;
    try {
        renderer = createRenderer();
        createRenderer = nullptr;
        ReportDone(nullptr);

        std::unique_lock<std::mutex> lock(taskMutex);
        for (;;) {
            taskCondition.wait(lock, [this] { return task || quit || !steps.empty(); });
            if (quit)
                break;
            if (!task || stepsAhead > 0) {
                const renderer_step step = std::move(steps.front());
                steps.pop_front();
                if (stepsAhead > 0)
                    --stepsAhead;
                lock.unlock();
                inStep = true;
                try {
                    step(*renderer);
                } catch (const request_exception&) {
                    // The renderer is unharmed, and no one waits for what the step
                    // made ahead: the operation that needs it reports the refusal.
                }
                inStep = false;
                lock.lock();
                continue;
            }
            const std::function<void()> running = std::exchange(task, nullptr);
            lock.unlock();
            std::exception_ptr refused;
            try {
                running();
            } catch (const request_exception&) {
                // The renderer is unharmed: the caller gets the failure, the worker goes on.
                refused = std::current_exception();
            }
            ReportDone(std::move(refused));
            lock.lock();
        }
        lock.unlock();
        renderer.reset();
    } catch (...) {
        failure = std::current_exception();
    }

    // The failure is handed over only once this thread has left its handler, so
    // the caller that takes it holds the exception's last reference. A task's
    // goes to the caller waiting for it, a step's to the next operation.
    if (failure) {
        renderer.reset();
        std::string message = MessageOf(failure);
        std::lock_guard<std::mutex> lock(stateMutex);
        endMessage = std::move(message);
        if (inStep) {
            stepError = std::move(failure);
        } else {
            error = std::move(failure);
            done = true;
        }
        doneCondition.notify_all();
    }

    std::lock_guard<std::mutex> lock(stateMutex);
    finished = true;
    doneCondition.notify_all();
    // The owner joins this thread before it frees the object.
}

template <class RendererType>
void BasicRendererThread<RendererType>::InputRender(unsigned sampleCount, const render_data& data)
{
    Call([sampleCount, &data](RendererType& r) { r.InputRender(sampleCount, data); });
}

template <class RendererType>
void BasicRendererThread<RendererType>::PreRender()
{
    Call([](RendererType& r) { r.PreRender(); });
}

template <class RendererType>
void BasicRendererThread<RendererType>::BlendToFrameBuffer(float weight)
{
    Call([weight](RendererType& r) { r.BlendToFrameBuffer(weight); });
}

template <class RendererType>
void BasicRendererThread<RendererType>::UpdateRenderProperties(const render_properties& properties)
{
    Call([&properties](RendererType& r) { r.UpdateRenderProperties(properties); });
}

template <class RendererType>
unsigned BasicRendererThread<RendererType>::ConvertBumpToNormal(unsigned texture,
                                                                const qvsdk::_vec2<int>& size)
{
    unsigned result = 0;
    Call([&result, texture, &size](RendererType& r) { result = r.ConvertBumpToNormal(texture, size); });
    return result;
}

template <class RendererType>
unsigned BasicRendererThread<RendererType>::ConvertEnvToCubeMap(unsigned texture)
{
    unsigned result = 0;
    Call([&result, texture](RendererType& r) { result = r.ConvertEnvToCubeMap(texture); });
    return result;
}

template <class RendererType>
unsigned BasicRendererThread<RendererType>::LoadLayer(const layer& source)
{
    unsigned result = 0;
    Call([&result, &source](RendererType& r) { result = r.LoadLayer(source); });
    return result;
}

template <class RendererType>
void BasicRendererThread<RendererType>::UnloadLayer(unsigned texture)
{
    CallUnlessEnded([texture](RendererType& r) { r.UnloadLayer(texture); });
}

template <class RendererType>
model_ref BasicRendererThread<RendererType>::LoadModel(const unsigned* indices, unsigned indexCount,
                                                       const model_vertex* vertices,
                                                       unsigned vertexCount)
{
    model_ref result{};
    Call([&result, indices, indexCount, vertices, vertexCount](RendererType& r) {
        result = r.LoadModel(indices, indexCount, vertices, vertexCount);
    });
    return result;
}

template <class RendererType>
void BasicRendererThread<RendererType>::UnloadModel(const model_ref& model)
{
    CallUnlessEnded([&model](RendererType& r) { r.UnloadModel(model); });
}

template <class RendererType>
void BasicRendererThread<RendererType>::SetLights(const std::vector<light_properties>& lights)
{
    Call([&lights](RendererType& r) { r.SetLights(lights); });
}

template <class RendererType>
void BasicRendererThread<RendererType>::RenderModel(const model_ref& model,
                                                    const qvsdk::mat4& modelMatrix,
                                                    const material_properties& material)
{
    Call([&model, &modelMatrix, &material](RendererType& r) {
        r.RenderModel(model, modelMatrix, material);
    });
}

template <class RendererType>
void BasicRendererThread<RendererType>::OutputRender(float inverseGamma)
{
    Call([inverseGamma](RendererType& r) { r.OutputRender(inverseGamma); });
}

template <class RendererType>
std::size_t BasicRendererThread<RendererType>::GetTextureCount()
{
    std::size_t result = 0;
    CallUnlessEnded([&result](RendererType& r) { result = r.GetTextureCount(); });
    return result;
}

template <class RendererType>
RenderStageTimes BasicRendererThread<RendererType>::GetStageTimes()
{
    RenderStageTimes result;
    Call([&result](RendererType& r) { result = r.StageTimes(); });
    return result;
}

// Compiled once, with the renderer, in renderer_thread.cpp.
extern template class BasicRendererThread<Renderer>;
