/*
 * Holds the per-folder results that the install worker writes and the window reads, as relaxed
 * atomics behind a length check.
 */
#include "install_status.h"

#include "qvsdk/utils/qv_assert.h"

namespace installer {

void install_statuses::reset(std::size_t new_length)
{
    QV_ASSERT(new_length <= capacity);
    // Clamped as well, so an index below length stays inside the array.
    length = new_length < capacity ? new_length : capacity;
    for (std::atomic<std::int32_t>& entry : entries)
        entry.store(status_nothing_done, std::memory_order_relaxed);
}

void install_statuses::set(std::size_t index, std::int32_t value)
{
    if (index < length)
        entries[index].store(value, std::memory_order_relaxed);
}

std::int32_t install_statuses::get(std::size_t index) const
{
    return index < length ? entries[index].load(std::memory_order_relaxed) : status_nothing_done;
}

std::vector<std::int32_t> install_statuses::snapshot() const
{
    std::vector<std::int32_t> values(length);
    // Entries are read singly, so a running worker may change some in between.
    for (std::size_t i = 0; i < length; ++i)
        values[i] = entries[i].load(std::memory_order_relaxed);
    return values;
}

}  // namespace installer
