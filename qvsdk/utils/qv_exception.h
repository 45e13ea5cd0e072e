#pragma once

#include <exception>
#include <string>
#include <string_view>

// The library's exception: one UTF-8 message, copied with the object so it can
// travel between threads.
class qv_exception : public std::exception {
public:
    explicit qv_exception(std::string_view message) : message_(message) {}
    ~qv_exception() override = default;

    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};
