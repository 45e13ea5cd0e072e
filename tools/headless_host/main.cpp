// The headless host's command line: loads a plug-in and runs a host script
// over it (see script_runner.h), from a file or, without one, the standard
// input. What the host noticed the plug-in do wrong ends the report.

#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>

#include "headless_host.h"
#include "script_runner.h"

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: " << argv[0] << " <plug-in module> [script]\n";
        return 2;
    }
    try {
        headless::HeadlessHost host(argv[1]);
        headless::ScriptRunner runner(host, std::cout);
        bool ran;
        if (argc == 3) {
            std::ifstream script(argv[2]);
            if (!script) {
                std::cerr << "cannot read " << argv[2] << "\n";
                return 2;
            }
            ran = runner.Run(script);
        } else {
            ran = runner.Run(std::cin);
        }
        for (const std::string& fault : host.Faults())
            std::cout << "fault: " << fault << "\n";
        return ran && host.Faults().empty() ? 0 : 1;
    } catch (const std::exception& failure) {
        std::cerr << "headless host: " << failure.what() << "\n";
        return 1;
    }
}
