#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace qv_stand_in::authorization {

// Whether every path the command changes lies inside the root (after
// following links); the source of a copy is only read and may lie anywhere.
bool changes_only_inside(const std::string& root, const std::string& tool, const std::vector<std::string>& arguments);

// What a copy does to its result after copying: nothing, leave out the last
// file (in the order find lists them), or change that file's first byte.
enum class copy_damage { none, file_left_out, byte_changed };

// How a started tool behaves besides its work.
struct tool_behaviour {
    bool fails_after_work = false;
    bool idle = false;
    int delay_seconds = 0;
    // Not empty: the tool starts its work once this file exists.
    std::string gate_file;
    copy_damage damage = copy_damage::none;
};

// Starts the local counterpart of a privileged tool, as a child of this
// process, with its standard output and error on a pipe. Null when the tool
// has no counterpart here or cannot be started.
FILE* start_tool(const std::string& tool, const std::vector<std::string>& arguments, const tool_behaviour& behaviour);

}  // namespace qv_stand_in::authorization
