#pragma once

#include <cstdlib>
#include <string>

// Sets an environment variable the test build of the plug-in reads, for the
// life of the object.
class Setting {
public:
    Setting(const char* name, const std::string& value) : name(name)
    {
        const char* before = std::getenv(name);
        previous = before ? before : "";
        Set(value);
    }
    ~Setting() { Set(previous); }
    Setting(const Setting&) = delete;
    Setting& operator=(const Setting&) = delete;

private:
    void Set(const std::string& value)
    {
#ifdef _WIN32
        _putenv_s(name, value.c_str());
#else
        setenv(name, value.c_str(), 1);
#endif
    }

    const char* name;
    std::string previous;
};
