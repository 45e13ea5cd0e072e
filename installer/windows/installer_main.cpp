// The Windows installer's entry point. It starts without administrator
// rights; only the elevated copy of itself, marked on its command line, shows
// the installer's window.

#include <windows.h>

#include "elevation.h"
#include "run_installer.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR command_line, int)
{
    return installer::StartInstaller(command_line != nullptr ? command_line : L"", installer::own_program_file(),
                                     installer::shell_execute, RunInstaller);
}
