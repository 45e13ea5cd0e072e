#include "qvsdk/utils/thread_parts.h"

#include <exception>
#include <system_error>
#include <utility>
#include <vector>

#include "qvsdk/utils/scope_guard.h"

namespace qvsdk {

std::thread start_part_thread(std::function<void()> work)
{
    return std::thread(std::move(work));
}

void run_parts(std::size_t parts, const std::function<void(std::size_t)>& part, const part_thread_start& start)
{
    if (parts == 0)
        parts = 1;
    // One slot per helper part: no exception leaves a helper, its own is raised here.
    std::vector<std::exception_ptr> failures(parts);
    {
        std::vector<std::thread> helpers;
        helpers.reserve(parts - 1);
        scope_guard joining([&helpers] {
            for (std::thread& thread : helpers)
                thread.join();
        });

        std::size_t next = 1;
        for (; next < parts; ++next) {
            try {
                helpers.push_back(start([&part, &failures, next] {
                    try {
                        part(next);
                    } catch (...) {
                        failures[next] = std::current_exception();
                    }
                }));
            } catch (const std::system_error&) {
                // No more threads to be had: the parts left are this thread's.
                break;
            }
        }
        for (; next < parts; ++next)
            part(next);
        part(0);
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
}

}  // namespace qvsdk
