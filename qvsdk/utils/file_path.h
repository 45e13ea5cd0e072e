#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qvsdk {

// A path as the system writes it: UTF-8 with "/" on macOS, UTF-16 with "\" on
// Windows. Every constructor turns the other system's separator into this one's,
// so the text never holds it; nothing else is normalised. Operations that change
// a path return a new one.
class file_path {
public:
#ifdef _WIN32
    using string_type = std::wstring;
    static constexpr wchar_t separator = L'\\';
    static constexpr wchar_t foreign_separator = L'/';
#else
    using string_type = std::string;
    static constexpr char separator = '/';
    static constexpr char foreign_separator = '\\';
#endif

    file_path() = default;
    // UTF-8 text.
    file_path(std::string_view text);
    file_path(const std::string& text);
    file_path(const char* text);
#ifdef _WIN32
    // Text the system gave in UTF-16.
    explicit file_path(std::wstring_view text);
#endif

    void fix_separator();

    // UTF-8 text.
    std::string to_string() const;
    // The text in the system's own form, for system calls.
    const string_type& native() const { return text; }

    file_path append(const file_path& other) const;
    file_path stem() const;
    file_path leaf(bool with_extension) const;
    std::string extension() const;
    file_path append_extension(std::string_view extension) const;

private:
    string_type text;
};

std::vector<std::string> convert_path_to_string(const std::vector<file_path>& paths);

}  // namespace qvsdk
