/*
 * Hands out memory blocks and tracks their locks, allocations and disposals. A handle is the
 * address of a block's master field, and the map from handles to blocks decides which handles are
 * live. Lock, Unlock, Dispose and Size look the handle up through Find first, so a stale one is
 * recorded as a fault without being dereferenced.
 */
#include "host_handles.h"

#include <new>

namespace headless {

HostHandles::~HostHandles() = default;

PF_Handle HostHandles::New(std::uint64_t size)
{
    if (failAllocations)
        return nullptr;
    auto block = std::make_unique<Block>();
    // Zero bytes still get an address of their own, as a real allocator gives.
    // A request the host cannot meet is answered with no handle.
    block->bytes.reset(new (std::nothrow) std::uint8_t[size ? size : 1]());
    if (!block->bytes)
        return nullptr;
    block->master = block->bytes.get();
    block->size = size;
    // The Block lives on the heap, so this address stays valid when its owner moves into the map.
    PF_Handle handle = &block->master;
    blocks.emplace(handle, std::move(block));
    ++allocated;
    return handle;
}

HostHandles::Block* HostHandles::Find(PF_Handle handle, const char* operation)
{
    auto found = blocks.find(handle);
    if (found == blocks.end()) {
        faults.push_back(std::string(operation) + (handle ? " of an unknown handle" : " of no handle"));
        return nullptr;
    }
    return found->second.get();
}

void* HostHandles::Lock(PF_Handle handle)
{
    Block* block = Find(handle, "lock");
    if (!block)
        return nullptr;
    ++block->locks;
    return block->master;
}

void HostHandles::Unlock(PF_Handle handle)
{
    Block* block = Find(handle, "unlock");
    if (!block)
        return;
    if (block->locks == 0) {
        faults.push_back("unlock of a handle that is not locked");
        return;
    }
    --block->locks;
}

void HostHandles::Dispose(PF_Handle handle)
{
    Block* block = Find(handle, "dispose");
    if (!block)
        return;
    // A locked block is still freed, so pointers that Lock returned are dead after this.
    if (block->locks != 0)
        faults.push_back("dispose of a locked handle");
    blocks.erase(handle);
    ++disposed;
}

std::uint64_t HostHandles::Size(PF_Handle handle)
{
    Block* block = Find(handle, "size");
    // 0 means either an unknown handle, which also adds a fault, or a block made with size 0.
    return block ? block->size : 0;
}

std::int32_t HostHandles::LockCount(PF_Handle handle) const
{
    auto found = blocks.find(handle);
    return found == blocks.end() ? 0 : found->second->locks;
}

std::size_t HostHandles::LockedCount() const
{
    std::size_t locked = 0;
    for (const auto& block : blocks)
        locked += block.second->locks != 0;
    return locked;
}

}  // namespace headless
