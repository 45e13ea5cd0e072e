/*
 * Edits and splits paths purely as text, without asking the file system. The constructors convert
 * UTF-8 to the system's text kind and unify the separators, so the splitting methods search for a
 * single character. stem and leaf first drop one trailing separator, which makes "a/b/" split like
 * "a/b".
 */
#include "file_path.h"

#include "strings.h"

#include <algorithm>

namespace qvsdk {

namespace {

using char_type = file_path::string_type::value_type;
constexpr char_type dot = static_cast<char_type>('.');

// The text kinds of the two systems: overload resolution picks the one this
// build's path holds, so the shared code needs no platform branch.
inline void assign_utf8(std::string& out, std::string_view utf8) { out.assign(utf8); }
inline void assign_utf8(std::wstring& out, std::string_view utf8) { out = utf8_to_wstring(utf8); }
inline std::string utf8_of(const std::string& text) { return text; }
inline std::string utf8_of(const std::wstring& text) { return wstring_to_utf8(text); }

file_path::string_type without_trailing_separator(file_path::string_type text)
{
    // Only one is dropped: "a/b//" becomes "a/b/".
    if (!text.empty() && text.back() == file_path::separator)
        text.pop_back();
    return text;
}

}  // namespace

file_path::file_path(std::string_view text)
{
    assign_utf8(this->text, text);
    fix_separator();
}

// This overload and the next let strings and literals convert implicitly, since C++ does not chain
// two user-defined conversions.
file_path::file_path(const std::string& text) : file_path(std::string_view(text)) {}

file_path::file_path(const char* text) : file_path(std::string_view(text)) {}

#ifdef _WIN32
file_path::file_path(std::wstring_view text) : text(text) { fix_separator(); }
#endif

void file_path::fix_separator()
{
    std::replace(text.begin(), text.end(), foreign_separator, separator);
}

std::string file_path::to_string() const { return utf8_of(text); }

file_path file_path::append(const file_path& other) const
{
    file_path result(*this);
    // Besides leaving the path unchanged, this protects the front() call below, which needs a
    // non-empty text.
    if (other.text.empty())
        return result;
    if (!result.text.empty() && result.text.back() != separator)
        result.text.push_back(separator);
    // Skipping the second path's leading separator avoids a doubled one: "a" with "/b" gives
    // "a/b".
    if (other.text.front() == separator)
        result.text.append(other.text, 1);
    else
        result.text.append(other.text);
    return result;
}

file_path file_path::stem() const
{
    file_path result;
    const string_type trimmed = without_trailing_separator(text);
    const auto last = trimmed.rfind(separator);
    // Without a separator there is no parent part, and the result stays empty.
    if (last != string_type::npos)
        result.text = trimmed.substr(0, last);
    return result;
}

file_path file_path::leaf(bool with_extension) const
{
    file_path result;
    const string_type trimmed = without_trailing_separator(text);
    const auto last = trimmed.rfind(separator);
    result.text = last == string_type::npos ? trimmed : trimmed.substr(last + 1);
    if (!with_extension) {
        // Only the last extension goes: "a.tar.gz" becomes "a.tar".
        const auto last_dot = result.text.rfind(dot);
        if (last_dot != string_type::npos)
            result.text.resize(last_dot);
    }
    return result;
}

std::string file_path::extension() const
{
    const auto last_dot = text.rfind(dot);
    if (last_dot == string_type::npos)
        return {};
    const auto last_separator = text.rfind(separator);
    // A dot before the last separator belongs to a folder name: in "v1.2/readme" the dot is at 2
    // and the separator at 4, so there is no extension.
    if (last_separator != string_type::npos && last_separator > last_dot)
        return {};
    // The dot is left out, so "a.txt" gives "txt" and "a." gives an empty text.
    return utf8_of(text.substr(last_dot + 1));
}

file_path file_path::append_extension(std::string_view extension) const
{
    file_path result(extension);
    // Built from the back: "txt" becomes ".txt", then "a" goes in front for "a.txt". The caller
    // therefore passes the extension without its dot.
    result.text.insert(result.text.begin(), dot);
    result.text.insert(0, text);
    return result;
}

std::vector<std::string> convert_path_to_string(const std::vector<file_path>& paths)
{
    std::vector<std::string> texts;
    texts.reserve(paths.size());
    for (const file_path& path : paths)
        texts.push_back(path.to_string());
    return texts;
}

}  // namespace qvsdk
