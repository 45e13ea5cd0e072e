/*
 * Decides whether a tool's command stays inside a root folder, and runs a local program in the
 * tool's place. changes_only_inside picks out the paths a command would change and tests them with
 * links followed; start_tool looks the tool up in a fixed table, builds the argument list, wraps
 * it in a shell script when a delay, gate, damage or failure is asked for, and spawns it with a
 * pipe on its output. start_tool does no path check itself, so callers must ask
 * changes_only_inside first.
 */
#include "tool_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <map>

extern char** environ;

namespace qv_stand_in::authorization {

namespace {

// What runs here for each tool: the program and the options put first.
struct counterpart {
    std::string program;
    std::vector<std::string> options;
};

const std::map<std::string, counterpart>& counterparts()
{
    static const std::map<std::string, counterpart> table{
        {"/bin/mkdir", {"/bin/mkdir", {}}},
        {"/bin/chmod", {"/bin/chmod", {}}},
        {"/bin/rm", {"/bin/rm", {}}},
        {"/bin/mv", {"/bin/mv", {}}},
        // ditto copies a folder to a new name with modes, times and links.
        {"/usr/bin/ditto", {"/bin/cp", {"-R", "-P", "--preserve=mode,timestamps"}}},
    };
    return table;
}

// The path with every link of its longest existing head followed; the rest is
// kept as written, without "." or ".." steps (which make it unsafe).
bool resolve(const std::string& path, std::string& resolved)
{
    if (path.empty() || path[0] != '/')
        return false;
    std::string head = path;
    std::string tail;
    // Moves one step at a time from head to tail until realpath succeeds, so a path that does not
    // exist yet can still be judged. If /r links to /data and /r/new/a is missing, head shrinks to
    // /r, tail grows to "/new/a" and the result is /data/new/a.
    while (true) {
        char buffer[PATH_MAX];
        if (realpath(head.c_str(), buffer) != nullptr) {
            resolved = std::string(buffer) + tail;
            break;
        }
        const std::size_t slash = head.find_last_of('/');
        if (slash == std::string::npos || head == "/")
            return false;
        tail = head.substr(slash) + tail;
        head = slash == 0 ? std::string("/") : head.substr(0, slash);
    }
    // realpath never saw the tail, so a ".." in it could lead back out of the root after the
    // prefix test had passed. The size test keeps the start from wrapping below zero on a short
    // tail.
    return tail.find("/../") == std::string::npos && tail.find("/./") == std::string::npos &&
           tail.compare(tail.size() >= 3 ? tail.size() - 3 : 0, 3, "/..") != 0;
}

bool inside(const std::string& root, const std::string& path)
{
    std::string resolved_root;
    std::string resolved_path;
    if (!resolve(root, resolved_root) || !resolve(path, resolved_path))
        return false;
    // The match must end at a whole step: with root /data, /data/a passes, but /database fails
    // because 'b' follows the prefix. The root itself counts as inside.
    return resolved_path.compare(0, resolved_root.size(), resolved_root) == 0 &&
           (resolved_path.size() == resolved_root.size() || resolved_path[resolved_root.size()] == '/');
}

}  // namespace

bool changes_only_inside(const std::string& root, const std::string& tool, const std::vector<std::string>& arguments)
{
    if (root.empty())
        return false;
    std::vector<std::string> paths;
    for (const std::string& argument : arguments) {
        // Whatever lacks a leading dash is taken as a path; a relative one is refused later by
        // resolve.
        if (!argument.empty() && argument[0] != '-')
            paths.push_back(argument);
    }
    // In "755 /data/a" the mode would otherwise be tested as a path and the command refused.
    if (tool == "/bin/chmod" && !paths.empty())
        paths.erase(paths.begin());  // the mode
    if (tool == "/usr/bin/ditto" && !paths.empty())
        paths.erase(paths.begin(), paths.end() - 1);  // read from anywhere
    // A command with no path to judge is refused rather than let through.
    if (paths.empty())
        return false;
    for (const std::string& path : paths) {
        if (!inside(root, path))
            return false;
    }
    return true;
}

FILE* start_tool(const std::string& tool, const std::vector<std::string>& arguments, const tool_behaviour& behaviour)
{
    const auto found = counterparts().find(tool);
    if (found == counterparts().end())
        return nullptr;
    std::vector<std::string> words{found->second.program};
    words.insert(words.end(), found->second.options.begin(), found->second.options.end());
    words.insert(words.end(), arguments.begin(), arguments.end());
    // Replaced before the wrapping below, so an idle tool can still be delayed or made to fail.
    if (behaviour.idle)
        words = {"/bin/true"};
    if (behaviour.delay_seconds > 0 || behaviour.fails_after_work || !behaviour.gate_file.empty() ||
        behaviour.damage != copy_damage::none) {
        // The shell waits, runs the program, damages its result and ends as
        // told; the program's words follow as its positional parameters, the
        // gate file is in QV_GATE.
        std::string script = "sleep " + std::to_string(behaviour.delay_seconds) + "; ";
        if (!behaviour.gate_file.empty())
            script += "while [ ! -e \"$QV_GATE\" ]; do sleep 0.05; done; ";
        // If the program fails, the script ends here with the program's own status, so the damage
        // and the exit code below follow only a successful run.
        script += "\"$0\" \"$@\" || exit; ";
        if (behaviour.damage != copy_damage::none) {
            // The copy's destination is the last word.
            script += "for last; do :; done; file=$(find \"$last\" -type f | sort | tail -n 1); ";
            script += behaviour.damage == copy_damage::file_left_out
                          ? "rm -f \"$file\"; "
                          : "if [ \"$(head -c 1 \"$file\")\" = x ]; then c=y; else c=x; fi; "
                            "printf %s \"$c\" | dd of=\"$file\" bs=1 count=1 conv=notrunc 2>/dev/null; ";
        }
        script += behaviour.fails_after_work ? "exit 1" : "exit 0";
        // sh takes the word after the script as $0 and the rest as $@, so the command's words need
        // no quoting inside the script.
        words.insert(words.begin(), {"/bin/sh", "-c", script});
    }
    // The pointers lead into words, which must not change from here until the spawn.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int ends[2];
    // Close-on-exec keeps the pipe's own descriptors out of spawned programs; the copies made by
    // dup2 as 1 and 2 lack the flag and stay open in the tool.
    if (pipe2(ends, O_CLOEXEC) != 0)
        return nullptr;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
    pid_t child = 0;
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        environment.emplace_back(*entry);
    environment.push_back("QV_GATE=" + behaviour.gate_file);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    const int failed = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // While this process held the write end, a reader would never reach end of file after the tool
    // had ended.
    close(ends[1]);
    if (failed != 0) {
        close(ends[0]);
        return nullptr;
    }
    FILE* output = fdopen(ends[0], "r");
    if (output == nullptr)
        close(ends[0]);
    return output;
}

}  // namespace qv_stand_in::authorization
