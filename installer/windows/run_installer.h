#pragma once

// Runs the installer's window until its modal loop ends, or, while another
// installer runs, says so and ends. An exception that leaves it ends the
// program.
void RunInstaller();
