/*
 * Answers the macOS query for a process's children on Linux, by reading the lists that /proc keeps
 * for each thread of the parent and copying as many ids as fit.
 */
#include <libproc.h>

#include <dirent.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Every thread of the process keeps its own list of the children it started.
bool children_of(pid_t parent, std::vector<pid_t>& found)
{
    const std::string tasks = "/proc/" + std::to_string(parent) + "/task";
    DIR* folder = opendir(tasks.c_str());
    if (folder == nullptr)
        return false;
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream list(tasks + "/" + entry->d_name + "/children");
        long child = 0;
        while (list >> child)
            found.push_back(static_cast<pid_t>(child));
    }
    closedir(folder);
    return true;
}

}  // namespace

extern "C" int proc_listchildpids(pid_t ppid, void* buffer, int buffersize)
{
    std::vector<pid_t> found;
    if (buffersize < 0 || !children_of(ppid, found))
        return -1;
    // Counts whole ids: a 10-byte buffer has room for two 4-byte ids, and further children are
    // dropped without an error.
    const std::size_t room = static_cast<std::size_t>(buffersize) / sizeof(pid_t);
    const std::size_t count = found.size() < room ? found.size() : room;
    if (buffer != nullptr && count > 0)
        std::memcpy(buffer, found.data(), count * sizeof(pid_t));
    // With a null buffer the result is the full count, by which a caller can size its buffer.
    return buffer != nullptr ? static_cast<int>(count) : static_cast<int>(found.size());
}
