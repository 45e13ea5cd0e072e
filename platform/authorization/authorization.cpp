/*
 * Answers the Authorization calls from one process-wide state that holds the settings, the
 * recorded calls and the count of open references. A new reference is not granted;
 * AuthorizationCopyRights sets its flag from the configured answer, and
 * AuthorizationExecuteWithPrivileges needs that flag before it starts a tool, so the working order
 * is create, copy rights, execute, free. Calls that pass the argument checks are recorded under
 * the state's lock, which guards the settings and the count as well.
 */
#include <Security/Authorization.h>

#include "authorization_control.h"
#include "tool_runner.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

struct AuthorizationOpaqueRef {
    // Set anew by each rights request, so a later refused request takes back an earlier grant.
    bool granted = false;
};

namespace qv_stand_in::authorization {

namespace {

struct state {
    std::mutex lock;
    settings values;
    std::vector<record> made;
    int references = 0;

    state()
    {
        const char* given = std::getenv("QV_STAND_IN_AUTHORIZATION");
        if (given == nullptr)
            return;
        std::istringstream lines(given);
        std::string line;
        while (std::getline(lines, line)) {
            // Split at the first '=', so a value may contain more of them; lines without one are
            // skipped, as are unknown keys. "slow=/bin/rm 2" gives the key "slow" and, split again
            // at the first space, the pair "/bin/rm" and 2. A repeated root, answer or log keeps
            // its last value, while the other keys add to their lists.
            const std::size_t equals = line.find('=');
            if (equals == std::string::npos)
                continue;
            const std::string key = line.substr(0, equals);
            const std::string value = line.substr(equals + 1);
            if (key == "root")
                values.root = value;
            else if (key == "answer")
                values.answer = static_cast<std::int32_t>(std::strtol(value.c_str(), nullptr, 10));
            else if (key == "unstartable")
                values.unstartable.push_back(value);
            else if (key == "failing")
                values.failing.push_back(value);
            else if (key == "idle")
                values.idle.push_back(value);
            else if (key == "slow" && value.find(' ') != std::string::npos)
                values.slow.emplace_back(value.substr(0, value.find(' ')),
                                         static_cast<int>(std::strtol(value.c_str() + value.find(' ') + 1, nullptr, 10)));
            else if (key == "gate" && value.find(' ') != std::string::npos)
                values.gate.emplace_back(value.substr(0, value.find(' ')), value.substr(value.find(' ') + 1));
            else if (key == "partial")
                values.partial.push_back(value);
            else if (key == "garbled")
                values.garbled.push_back(value);
            else if (key == "log")
                values.log_file = value;
        }
    }

    // Called with the lock held.
    void note(record call)
    {
        // The file is opened and closed for each call, so the line is written out before the call
        // goes on. Words are joined by tabs and the first gets none before it.
        if (!values.log_file.empty()) {
            std::ofstream log(values.log_file, std::ios::app);
            for (std::size_t i = 0; i < call.size(); ++i)
                log << (i == 0 ? "" : "\t") << call[i];
            log << '\n';
        }
        made.push_back(std::move(call));
    }
};

state& the_state()
{
    // Built on first use, which is when the environment variable is read; changing the variable
    // after that has no effect.
    static state instance;
    return instance;
}

}  // namespace

void configure(const settings& values)
{
    state& s = the_state();
    std::lock_guard<std::mutex> hold(s.lock);
    // Replaces the settings read from the environment too, the log file among them. The reference
    // count stays, because references handed out earlier are still to be freed.
    s.values = values;
    s.made.clear();
}

std::vector<record> calls()
{
    state& s = the_state();
    std::lock_guard<std::mutex> hold(s.lock);
    // The copy is made under the lock, so the caller can read it while other threads record more
    // calls.
    return s.made;
}

int open_references()
{
    state& s = the_state();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.references;
}

}  // namespace qv_stand_in::authorization

using namespace qv_stand_in::authorization;

extern "C" {

OSStatus AuthorizationCreate(const AuthorizationRights*, const AuthorizationEnvironment*, AuthorizationFlags,
                             AuthorizationRef* authorization)
{
    if (authorization == nullptr)
        return errAuthorizationInvalidRef;
    state& s = the_state();
    std::lock_guard<std::mutex> hold(s.lock);
    *authorization = new AuthorizationOpaqueRef;
    ++s.references;
    s.note({"create"});
    return errAuthorizationSuccess;
}

OSStatus AuthorizationCopyRights(AuthorizationRef authorization, const AuthorizationRights* rights,
                                 const AuthorizationEnvironment*, AuthorizationFlags flags,
                                 AuthorizationRights** authorizedRights)
{
    if (authorization == nullptr)
        return errAuthorizationInvalidRef;
    if (rights == nullptr || (rights->count > 0 && rights->items == nullptr))
        return errAuthorizationInvalidSet;
    // A caller that asks for the granted set gets null, even on success.
    if (authorizedRights != nullptr)
        *authorizedRights = nullptr;
    state& s = the_state();
    std::lock_guard<std::mutex> hold(s.lock);
    record call{"copy_rights"};
    for (std::uint32_t i = 0; i < rights->count; ++i)
        call.push_back(rights->items[i].name != nullptr ? rights->items[i].name : "");
    // The flags come last, after however many rights were named: one right with flags 3 is
    // recorded as "copy_rights", its name and "3".
    call.push_back(std::to_string(flags));
    s.note(call);
    authorization->granted = s.values.answer == errAuthorizationSuccess;
    return s.values.answer;
}

OSStatus AuthorizationExecuteWithPrivileges(AuthorizationRef authorization, const char* pathToTool,
                                            AuthorizationFlags, char* const* arguments, FILE** communicationsPipe)
{
    if (authorization == nullptr)
        return errAuthorizationInvalidRef;
    // Cleared before the steps that can fail, so a tool that does not start leaves the caller a
    // null pipe.
    if (communicationsPipe != nullptr)
        *communicationsPipe = nullptr;
    const std::string tool = pathToTool != nullptr ? pathToTool : "";
    std::vector<std::string> words;
    for (char* const* word = arguments; word != nullptr && *word != nullptr; ++word)
        words.emplace_back(*word);

    state& s = the_state();
    std::lock_guard<std::mutex> hold(s.lock);
    record call{"execute", tool};
    call.insert(call.end(), words.begin(), words.end());
    // The grant and the path check must both hold; the loop below can only turn the result to
    // false, never back to true.
    bool startable = authorization->granted && changes_only_inside(s.values.root, tool, words);
    for (const std::string& refused : s.values.unstartable)
        startable = startable && refused != tool;
    tool_behaviour behaviour;
    for (const std::string& name : s.values.failing)
        behaviour.fails_after_work = behaviour.fails_after_work || name == tool;
    for (const std::string& name : s.values.idle)
        behaviour.idle = behaviour.idle || name == tool;
    // When a tool is listed more than once, the last entry wins, here and for the gate.
    for (const auto& [name, seconds] : s.values.slow) {
        if (name == tool)
            behaviour.delay_seconds = seconds;
    }
    for (const auto& [name, file] : s.values.gate) {
        if (name == tool)
            behaviour.gate_file = file;
    }
    for (const std::string& name : s.values.partial)
        behaviour.damage = name == tool ? copy_damage::file_left_out : behaviour.damage;
    // Looked at after the partial list, so a tool on both lists gets byte_changed.
    for (const std::string& name : s.values.garbled)
        behaviour.damage = name == tool ? copy_damage::byte_changed : behaviour.damage;
    FILE* output = startable ? start_tool(tool, words, behaviour) : nullptr;
    if (output == nullptr) {
        // Only the first word changes, so an attempt leaves one record whether or not the tool
        // started. The status then tells the cases apart: denied without a grant, execute failure
        // with one.
        call[0] = "not_started";
        s.note(call);
        return authorization->granted ? errAuthorizationToolExecuteFailure : errAuthorizationDenied;
    }
    s.note(call);
    // The stream passes to the caller, who closes it; with nowhere to hand it, it is closed here.
    if (communicationsPipe != nullptr)
        *communicationsPipe = output;
    else
        fclose(output);
    return errAuthorizationSuccess;
}

OSStatus AuthorizationFree(AuthorizationRef authorization, AuthorizationFlags flags)
{
    if (authorization == nullptr)
        return errAuthorizationInvalidRef;
    state& s = the_state();
    std::lock_guard<std::mutex> hold(s.lock);
    delete authorization;
    --s.references;
    // The flags are only recorded and do not change what is freed.
    s.note({"free", std::to_string(flags)});
    return errAuthorizationSuccess;
}

}
