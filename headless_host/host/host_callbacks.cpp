/*
 * Answers the calls a plug-in makes back into the host: memory handles, parameters and suites. The
 * callbacks carry no host argument, so those that need one ask HostBridge::Active(), which reads a
 * per-thread pointer set by a HostBridge::Scope for as long as the scope lives. Several kinds of
 * misuse are recorded with Fault and answered with an error code, so the run can go on and report
 * them later. A call made while no scope is open ends the process.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host_bridge.h"

namespace headless {

namespace {

// Per thread, so hosts working on different threads do not disturb each other. A new thread starts
// with none until a Scope is made on it.
thread_local HostState* activeHost = nullptr;

PF_Handle NewHandle(std::uint64_t size)
{
    return HostBridge::Active().handles.New(size);
}

void* LockHandle(PF_Handle handle)
{
    return HostBridge::Active().handles.Lock(handle);
}

void UnlockHandle(PF_Handle handle)
{
    HostBridge::Active().handles.Unlock(handle);
}

void DisposeHandle(PF_Handle handle)
{
    HostBridge::Active().handles.Dispose(handle);
}

std::uint64_t GetHandleSize(PF_Handle handle)
{
    return HostBridge::Active().handles.Size(handle);
}

PF_Err GetPlatformData(PF_EffectRef, std::int32_t kind, void* data)
{
    // A null window from Handle() still counts as success here, so the plug-in has to test the
    // value itself.
    if (kind != PF_PlatData_MAIN_WINDOW || !data)
        return PF_Err_BAD_CALLBACK_PARAM;
    *static_cast<void**>(data) = HostBridge::Active().mainWindow.Handle();
    return PF_Err_NONE;
}

PF_Err CopyString(const char* source, char* destination, std::size_t capacity)
{
    if (!source || !destination || capacity == 0)
        return PF_Err_BAD_CALLBACK_PARAM;
    // One byte is kept for the terminator: "abcdef" into a capacity of 4 copies 3 characters and
    // gives "abc".
    const std::size_t length = std::min(std::strlen(source), capacity - 1);
    std::memcpy(destination, source, length);
    destination[length] = '\0';
    return PF_Err_NONE;
}

PF_Err AddParam(PF_EffectRef, std::int32_t index, PF_ParamDef* def)
{
    HostState& host = HostBridge::Active();
    // -1 means append. The order of registration becomes the parameter's index, counted from 1.
    if (!def || index != -1) {
        host.Fault("add_param with an index other than -1 or no definition");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    RegisteredParam param;
    param.def = *def;
    // strnlen stops at the end of the array when a name fills it without a terminator.
    param.name.assign(def->name, strnlen(def->name, sizeof def->name));
    // The copied def still holds the plug-in's own pointers, so the texts are kept as separate
    // strings that outlive them.
    if (def->param_type == PF_Param_POPUP && def->u.popup.choices)
        param.choices = def->u.popup.choices;
    if (def->param_type == PF_Param_CHECKBOX && def->u.checkbox.label)
        param.label = def->u.checkbox.label;
    if (def->param_type == PF_Param_BUTTON && def->u.button.label)
        param.label = def->u.button.label;
    host.params.push_back(param);
    return PF_Err_NONE;
}

PF_Err CheckoutParam(PF_EffectRef effect, std::int32_t index, std::int32_t time,
                     std::int32_t, std::uint32_t timeScale, PF_ParamDef* param)
{
    HostState& host = HostBridge::Active();
    EffectInstance* instance = HostBridge::InstanceOf(effect);
    if (!param)
        return PF_Err_BAD_CALLBACK_PARAM;
    // Cleared before the checks, so a failed checkout leaves zeros and not old contents.
    std::memset(param, 0, sizeof *param);
    // Every checkout, failed or not, is balanced by a checkin.
    ++host.openParamCheckouts;
    if (!instance || index < 1 || index > static_cast<std::int32_t>(host.params.size()) ||
        timeScale == 0) {
        host.Fault("checkout_param of index " + std::to_string(index) + " out of range");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *param = host.ValueAt(*instance, index, host.Seconds(time, timeScale));
    // Render sets renderInstance for the length of one frame; in other commands the value stays as
    // ValueAt gave it.
    if (instance == host.renderInstance)
        host.ToRenderResolution(*param);
    return PF_Err_NONE;
}

PF_Err CheckinParam(PF_EffectRef, PF_ParamDef* param)
{
    HostState& host = HostBridge::Active();
    if (!param)
        return PF_Err_BAD_CALLBACK_PARAM;
    --host.openParamCheckouts;
    return PF_Err_NONE;
}

PF_Err RegisterUI(PF_EffectRef, PF_CustomUIInfo* info)
{
    HostState& host = HostBridge::Active();
    if (!info || host.params.empty()) {
        host.Fault("register_ui before any parameter");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // The UI goes to the parameter added last, so the plug-in must call this right after adding
    // the parameter it belongs to.
    host.params.back().customUI = true;
    host.params.back().ui = *info;
    return PF_Err_NONE;
}

PF_Err AcquireSuite(const char* name, std::int32_t version, const void** suite)
{
    HostState& host = HostBridge::Active();
    if (!suite || !name)
        return PF_Err_BAD_CALLBACK_PARAM;
    *suite = nullptr;
    const std::pair<std::string, std::int32_t> key{name, version};
    // A withheld suite is reported as missing even if SuiteTable has it.
    const void* table = host.withheld.count(key) ? nullptr : HostBridge::SuiteTable(name, version);
    if (!table) {
        host.missingSuites.push_back(std::string(name) + " " + std::to_string(version));
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // Counted by name and version together, so releasing version 2 does not balance an acquired
    // version 1.
    ++host.suiteCounts[key];
    *suite = table;
    return PF_Err_NONE;
}

PF_Err ReleaseSuite(const char* name, std::int32_t version)
{
    HostState& host = HostBridge::Active();
    if (!name)
        return PF_Err_BAD_CALLBACK_PARAM;
    auto count = host.suiteCounts.find({name, version});
    // An entry stays in the map after its last release, so a count of 0 means not held, just as a
    // missing entry does.
    if (count == host.suiteCounts.end() || count->second == 0) {
        host.Fault(std::string("release of ") + name + " that is not acquired");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    --count->second;
    return PF_Err_NONE;
}

}  // namespace

HostState& HostBridge::Active()
{
    if (!activeHost) {
        std::fprintf(stderr, "headless host: the plug-in called the host outside a command\n");
        std::abort();
    }
    return *activeHost;
}

// Keeps the host that was active before, so scopes nest: after one for B inside one for A, A is
// active again. They must end in reverse order, on the thread that made them.
HostBridge::Scope::Scope(HostState& host) : previous(activeHost)
{
    activeHost = &host;
}

HostBridge::Scope::~Scope()
{
    activeHost = previous;
}

EffectInstance* HostBridge::InstanceOf(PF_EffectRef effect)
{
    if (!effect || effect->host != &Active()) {
        Active().Fault("an effect reference the host did not give");
        return nullptr;
    }
    return effect->instance;
}

// Filled by position, so the order must match the struct's members. Swapping UnlockHandle and
// DisposeHandle would still compile, as their signatures are the same.
const PF_UtilCallbacks HostBridge::utilCallbacks = {
    NewHandle, LockHandle, UnlockHandle, DisposeHandle, GetHandleSize, GetPlatformData, CopyString,
};

const PF_InteractCallbacks HostBridge::interactCallbacks = {
    AddParam, CheckoutParam, CheckinParam, RegisterUI,
};

const PF_BasicSuite HostBridge::basicSuite = {
    AcquireSuite, ReleaseSuite,
};

}  // namespace headless
