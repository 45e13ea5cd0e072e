#pragma once

// Test control of the Authorization Services stand-in. Start-up reads
// QV_STAND_IN_AUTHORIZATION: settings "key=value" separated by newlines, with
// the keys root, answer (the status the rights request gets), unstartable (a
// tool that cannot be started, once per line), failing (a tool that does its
// work and then exits with 1), idle (a tool that does nothing and exits with
// 0), slow ("<tool> <seconds>": the tool starts its work that much later),
// gate ("<tool> <file>": the tool starts its work once the file exists),
// partial ("<tool>": a copy that leaves out the last file of its result and
// still succeeds), garbled ("<tool>": a copy that changes the last file's
// first byte, keeping its size, and succeeds) and log (a file that gets one
// line per call).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qv_stand_in::authorization {

struct settings {
    // The folder inside which tools may change things; a command that names
    // a path outside it is not started. Empty: no tool is started at all.
    std::string root;
    // What AuthorizationCopyRights answers (0 grants).
    std::int32_t answer = 0;
    // Tools that cannot be started.
    std::vector<std::string> unstartable;
    // Tools that run and then report failure; tools that only report success.
    std::vector<std::string> failing;
    std::vector<std::string> idle;
    // Tools that wait this many seconds before their work.
    std::vector<std::pair<std::string, int>> slow;
    // Tools that wait until this file exists before their work.
    std::vector<std::pair<std::string, std::string>> gate;
    // Copies that succeed with one file of the copy left out or changed.
    std::vector<std::string> partial;
    std::vector<std::string> garbled;
    // Appended with one line per call when not empty.
    std::string log_file;
};

// One call: "create", "copy_rights <right> <flags>", "execute <tool> <args...>",
// "not_started <tool> <args...>" or "free <flags>".
using record = std::vector<std::string>;

// Replaces the settings and forgets the calls.
void configure(const settings& values);
std::vector<record> calls();
// References created and not yet freed.
int open_references();

}  // namespace qv_stand_in::authorization
