/*
 * Builds and runs the installer window inside one try, so a std::exception from either becomes a
 * message and code 3.
 */
#include "run_installer.h"

#include <exception>
#include <string>

#include "elevation.h"
#include "installer_ui.h"

int RunInstaller()
{
    try {
        InstallerUI installer;
        installer.Run();
        return 0;
    } catch (const std::exception& error) {
        installer::report_on_stderr(std::string("QV Pelorin Installer could not run: ") + error.what() + ".");
        return 3;
    }
}
