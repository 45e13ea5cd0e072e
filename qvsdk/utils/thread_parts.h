#pragma once

#include <cstddef>
#include <functional>
#include <thread>

namespace qvsdk {

// Starts a thread that runs the work; throws std::system_error when no thread
// can be had.
using part_thread_start = std::function<std::thread(std::function<void()>)>;
std::thread start_part_thread(std::function<void()> work);

// Runs part(i) for every i below `parts` (at least one): the calling thread
// runs part 0, and a thread that `start` starts each other. A part whose
// thread cannot start (std::system_error: the system's or the process's
// limit) runs on the calling thread, as do those after it, so the work is done
// whatever threads there are. Every thread started is joined on every way out,
// and a part's exception is raised here once all have ended.
void run_parts(std::size_t parts, const std::function<void(std::size_t)>& part,
               const part_thread_start& start = start_part_thread);

}  // namespace qvsdk
