#include "frame_maps.h"

#include <exception>
#include <string>
#include <utility>

#include "handle_exception.h"
#include "plugin_constants.h"

FrameMaps::FrameMaps(std::function<void(std::uint32_t)> unloadTexture) : unload(std::move(unloadTexture)) {}

FrameMaps::~FrameMaps()
{
    if (released)
        return;
    try {
        UnloadAll();
    } catch (const std::exception& failure) {
        LogFailedRelease(failure.what());
    } catch (...) {
        LogFailedRelease(nullptr);
    }
}

void FrameMaps::LogFailedRelease(const char* reason) noexcept
{
    try {
        std::string text = "The maps of a failed frame were not released";
        text += reason ? std::string(": ") + reason : std::string(".");
        WriteErrorToLog(QV_PLUGIN_NAME, text);
    } catch (...) {
        // The text itself could not be made: a destructor raises nothing.
    }
}

void FrameMaps::Release()
{
    released = true;
    UnloadAll();
}

void FrameMaps::UnloadAll()
{
    // Each slot is emptied before its release: after a failure, nothing is
    // released twice.
    for (instance_map_slot& slot : record.slots) {
        if (slot.texture)
            unload(std::exchange(slot.texture, 0));
    }
}
