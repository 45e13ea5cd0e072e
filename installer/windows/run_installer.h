#pragma once

// Runs the installer's window until its modal loop ends. An exception that
// leaves it ends the program.
void RunInstaller();
