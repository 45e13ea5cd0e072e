#include "run_installer.h"

#include "installer_ui.h"

void RunInstaller()
{
    InstallerUI installer;
    installer.Run();
}
