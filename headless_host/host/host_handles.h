#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ae_effect.h"

namespace headless {

// The host's relocatable memory. A handle points at the block's master
// pointer. Every misuse (an unknown handle, a second disposal, unbalanced
// locks) is recorded as a fault rather than crashing the host.
class HostHandles {
public:
    HostHandles() = default;
    ~HostHandles();

    HostHandles(const HostHandles&) = delete;
    HostHandles& operator=(const HostHandles&) = delete;

    // None when allocation fails, or when told to fail.
    PF_Handle New(std::uint64_t size);
    void SetFailAllocations(bool fail) { failAllocations = fail; }
    void* Lock(PF_Handle handle);
    void Unlock(PF_Handle handle);
    void Dispose(PF_Handle handle);
    std::uint64_t Size(PF_Handle handle);

    bool Live(PF_Handle handle) const { return blocks.count(handle) != 0; }
    std::size_t LiveCount() const { return blocks.size(); }
    std::size_t Allocated() const { return allocated; }
    std::size_t Disposed() const { return disposed; }
    std::int32_t LockCount(PF_Handle handle) const;
    // Live handles locked at least once.
    std::size_t LockedCount() const;
    const std::vector<std::string>& Faults() const { return faults; }

private:
    struct Block {
        void* master = nullptr;  // what the handle points at: the block's content
        std::unique_ptr<std::uint8_t[]> bytes;
        std::uint64_t size = 0;
        std::int32_t locks = 0;
    };

    Block* Find(PF_Handle handle, const char* operation);

    std::map<PF_Handle, std::unique_ptr<Block>> blocks;
    std::size_t allocated = 0;
    std::size_t disposed = 0;
    bool failAllocations = false;
    std::vector<std::string> faults;
};

}  // namespace headless
