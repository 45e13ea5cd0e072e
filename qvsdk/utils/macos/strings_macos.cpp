#include "qvsdk/utils/strings.h"

#include <codecvt>
#include <locale>
#include <mutex>
#include <stdexcept>

namespace qvsdk {
namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
using utf8_converter = std::wstring_convert<std::codecvt_utf8<wchar_t, 0x10FFFF>, wchar_t>;
#pragma GCC diagnostic pop

// One converter per direction for the whole process. A converter keeps a count
// of the last conversion, so each use is serialised by its own lock.
struct guarded_converter {
    std::mutex lock;
    utf8_converter converter;
};

guarded_converter& to_wide_converter()
{
    static guarded_converter instance;
    return instance;
}

guarded_converter& to_utf8_converter()
{
    static guarded_converter instance;
    return instance;
}

template <typename Char>
std::basic_string_view<Char> up_to_nul(std::basic_string_view<Char> text)
{
    return text.substr(0, text.find(Char(0)));
}

// libstdc++'s facet passes UTF-16 surrogates through in both directions, which
// Apple's library rejects as invalid; refuse them the same way here.
void reject_surrogates(std::wstring_view text, const char* what)
{
    for (wchar_t c : text) {
        if (c >= 0xD800 && c <= 0xDFFF)
            throw std::range_error(what);
    }
}

}  // namespace

std::wstring utf8_to_wstring(std::string_view text)
{
    text = up_to_nul(text);
    std::wstring result;
    {
        guarded_converter& c = to_wide_converter();
        std::lock_guard<std::mutex> hold(c.lock);
        result = c.converter.from_bytes(text.data(), text.data() + text.size());
        // libstdc++ also drops a sequence cut short at the end without a word.
        if (c.converter.converted() != text.size())
            throw std::range_error("wstring_convert::from_bytes");
    }
    reject_surrogates(result, "wstring_convert::from_bytes");
    return result;
}

std::string wstring_to_utf8(std::wstring_view text)
{
    text = up_to_nul(text);
    reject_surrogates(text, "wstring_convert::to_bytes");
    guarded_converter& c = to_utf8_converter();
    std::lock_guard<std::mutex> hold(c.lock);
    return c.converter.to_bytes(text.data(), text.data() + text.size());
}

}  // namespace qvsdk
