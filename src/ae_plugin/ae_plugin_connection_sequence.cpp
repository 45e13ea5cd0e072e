#include <cstdint>
#include <new>

#include "ae_plugin_connection.h"
#include "host_handle_lock.h"
#include "instance_record.h"
#include "qvsdk/utils/chunk_file.h"
#include "render_report.h"
#include "src/renderer/render_records.h"
#include "src/sphere/sphere.h"

// The sequence data is a cache of the instance's map textures: nothing in it
// survives a save. Its flat form is an empty chunk-file image of zero bytes,
// and restoring always yields a fresh empty record that the next render fills.

PF_Handle AePluginConnection::CreateInstanceData(AeData* data)
{
    const PF_UtilCallbacks* utils = data->inData->utils;
    PF_Handle handle = utils->new_handle(sizeof(ae_instance_properties));

    HostHandleLock lock(utils, handle);
    if (lock.data() && lock.size() >= sizeof(ae_instance_properties)) {
        // Every slot empty: a slot without a texture is always reloaded.
        new (lock.data()) ae_instance_properties();
    }
    return handle;
}

void AePluginConnection::DeleteInstanceData(AeData* data, PF_Handle handle)
{
    if (!handle)
        return;

    const PF_UtilCallbacks* utils = data->inData->utils;
    {
        HostHandleLock lock(utils, handle);
        ae_instance_properties* instance = InstanceRecord(lock);
        // Without a Sphere no texture was ever made.
        if (instance && sphere) {
            for (const instance_map_slot& slot : instance->slots)
                sphere->GetRendererThread().UnloadLayer(slot.texture);
            sphere->UnloadInstance(instance);
            ReportTexturesHeld(sphere->GetRendererThread());
        }
    }
    utils->dispose_handle(handle);
}

PF_Handle AePluginConnection::FlattenInstanceData(AeData* data, PF_Handle handle)
{
    const PF_UtilCallbacks* utils = data->inData->utils;
    PF_Handle flat = nullptr;
    {
        HostHandleLock lock(utils, handle);
        if (InstanceRecord(lock)) {
            // No chunk is written, so the image has no header either: zero bytes.
            qvsdk::chunk_file measure(static_cast<void*>(nullptr), 0, qvsdk::chunk_file_access::measure);
            const std::uint64_t size = measure.size();

            flat = utils->new_handle(size);
            HostHandleLock flatLock(utils, flat);
            qvsdk::chunk_file image(flatLock.data(), size, qvsdk::chunk_file_access::write);
        }
    }
    DeleteInstanceData(data, handle);
    return flat;
}

PF_Handle AePluginConnection::UnflattenInstanceData(AeData* data, PF_Handle flat)
{
    const PF_UtilCallbacks* utils = data->inData->utils;
    PF_Handle live = CreateInstanceData(data);
    if (flat) {
        {
            HostHandleLock lock(utils, flat);
            if (lock.data() && lock.size() > 0) {
                // Whatever an older save holds is not used: the cache is rebuilt.
                qvsdk::chunk_file image(static_cast<const void*>(lock.data()), lock.size());
            }
        }
        utils->dispose_handle(flat);
    }
    return live;
}
