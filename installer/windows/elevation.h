#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace installer {

// Whether this process can make a window: false without a display.
bool windows_can_be_shown();

// Writes a line to the standard error, which a program without a console
// still has when a terminal started it.
void report_on_stderr(std::string_view line);

// A request to the shell to start a program.
struct shell_request {
    std::wstring file;
    std::wstring verb;
    std::wstring parameters;
};

// Starts what the request names; true when the program was started.
using shell_starter = std::function<bool(const shell_request&)>;

// The argument that marks the instance started with administrator rights.
inline constexpr std::wstring_view elevated_marker = L"/UAC";

// The entry point's work: an instance whose command line holds the marker
// anywhere runs the installer and returns what that returns (0 once its
// window has closed, non-zero when it could not be shown). Any other instance
// first makes sure that windows can be shown at all (no display: it says so
// on its standard error and returns 2), then asks the shell to start its own
// program file with administrator rights ("runas") and the marker as its
// only argument, and returns 0 when it was started, 1 when not (the prompt
// refused or the start failed). The started instance holds the marker, so it
// never starts another one.
int StartInstaller(std::wstring_view command_line, const std::wstring& own_file, const shell_starter& start,
                   const std::function<int()>& run_installer,
                   const std::function<bool()>& can_show_windows = windows_can_be_shown);

// The shell's own start: no owner window, no working folder, the system's
// default show command.
bool shell_execute(const shell_request& request);

// The full path of the running program's file, whatever its length.
std::wstring own_program_file();

}  // namespace installer
