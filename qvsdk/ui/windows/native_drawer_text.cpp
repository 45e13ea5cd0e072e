// Text through DirectWrite: layouts of the default text format with the
// current font over the whole text and each run's own over its range.

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "qvsdk/utils/strings.h"
#include "windows_platform.h"

namespace qvsdk::ui {

namespace {

// Weights other than light and bold become normal.
DWRITE_FONT_WEIGHT weight_of(font_weight weight)
{
    return weight == font_weight::light  ? DWRITE_FONT_WEIGHT_LIGHT
           : weight == font_weight::bold ? DWRITE_FONT_WEIGHT_BOLD
                                         : DWRITE_FONT_WEIGHT_NORMAL;
}

// 0 stands for no limit, so a layout given a width of 0 does not wrap. calc_char_offsets relies on
// this.
float limit_of(int value)
{
    return value == 0 ? FLT_MAX : static_cast<float>(value);
}

}  // namespace

com_ptr<IDWriteTextLayout> native_drawer::platform::make_layout(
    std::string_view text, const _vec2<int>& max_size, const std::vector<text_full_format>& runs, bool underline,
    std::vector<com_ptr<ID2D1SolidColorBrush>>* run_brushes)
{
    // The ranges of the runs count UTF-16 units of this wide text, not bytes of the UTF-8 input: é
    // is two bytes but one unit.
    const std::wstring wide = utf8_to_wstring(text);
    com_ptr<IDWriteTextLayout> layout;
    if (FAILED(write_factory->CreateTextLayout(wide.c_str(), static_cast<UINT32>(wide.size()), text_format.get(),
                                               limit_of(max_size.x), limit_of(max_size.y), layout.put())))
        return layout;

    // The current font goes over the whole text before the runs, since a later setting replaces an
    // earlier one in its range; in the other order it would wipe out the runs.
    const DWRITE_TEXT_RANGE all{0, static_cast<UINT32>(wide.size())};
    layout->SetFontWeight(static_cast<DWRITE_FONT_WEIGHT>(font_weight_value), all);
    layout->SetFontStyle(font_style_value, all);
    // Without a family the default format's Verdana stays.
    if (!font_family.empty())
        layout->SetFontFamilyName(font_family.c_str(), all);
    layout->SetFontSize(font_size, all);
    // Governs the current font's underline only; the runs set theirs either way.
    if (underline)
        layout->SetUnderline(font_underline, all);

    for (const text_full_format& run : runs) {
        // end is exclusive, so a run from 2 to 5 has length 3. Empty and reversed runs are
        // skipped, as a negative length would turn into a huge unsigned one.
        if (run.end <= run.first)
            continue;
        const DWRITE_TEXT_RANGE range{static_cast<UINT32>(run.first), static_cast<UINT32>(run.end - run.first)};
        // A run's weight, slant and underline replace the current font's even when they are plain,
        // while an empty family or a size of 0 or less leaves the current one in place.
        layout->SetFontWeight(weight_of(run.weight), range);
        layout->SetFontStyle(run.style == font_style::italic ? DWRITE_FONT_STYLE_ITALIC : DWRITE_FONT_STYLE_NORMAL,
                             range);
        if (!run.family.empty())
            layout->SetFontFamilyName(utf8_to_wstring(run.family).c_str(), range);
        if (run.size > 0.0f)
            layout->SetFontSize(run.size, range);
        layout->SetUnderline(run.underline, range);
        const vec4& c = run.color;
        // Four zeros mean that the run has no colour of its own, and it is drawn with the default
        // text brush. The measuring methods pass a null list, so they make no brushes.
        if (run_brushes != nullptr && (c.x != 0.0f || c.y != 0.0f || c.z != 0.0f || c.w != 0.0f)) {
            com_ptr<ID2D1SolidColorBrush> brush;
            if (SUCCEEDED(target()->CreateSolidColorBrush(D2D1::ColorF(c.x, c.y, c.z, c.w), brush.put()))) {
                layout->SetDrawingEffect(brush.get(), range);
                // Handed to the caller, whose list keeps a reference until its drawing is done.
                run_brushes->push_back(std::move(brush));
            }
        }
    }
    return layout;
}

void native_drawer::draw_text(const ivec4& rect, std::string_view text, const std::vector<text_full_format>& runs)
{
    ID2D1RenderTarget* t = self->target();
    std::vector<com_ptr<ID2D1SolidColorBrush>> brushes;
    // The rectangle's size limits the layout for wrapping but cuts nothing off: text that is too
    // tall runs past the bottom edge. draw_clipped_text is there for cutting.
    const com_ptr<IDWriteTextLayout> layout = self->make_layout(text, {rect.width, rect.height}, runs, true, &brushes);
    if (!layout)
        return;
    if (self->text_aliasing == draw_aliasing::aliased)
        t->SetAntialiasMode(D2D1_ANTIALIAS_MODE_ALIASED);
    t->DrawTextLayout(D2D1::Point2F(static_cast<float>(rect.x), static_cast<float>(rect.y)), layout.get(),
                      self->device.text.get());
    t->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
}

void native_drawer::draw_clipped_text(const ivec4& rect, const ivec4& clip, std::string_view text)
{
    ID2D1RenderTarget* t = self->target();
    // A pushed clip has to be popped again before drawing ends. An early return in draw_text comes
    // back here, so the pop is still reached. Lines wrap by rect; clip only hides what lies
    // outside it.
    t->PushAxisAlignedClip(D2D1::RectF(static_cast<float>(clip.x), static_cast<float>(clip.y),
                                       static_cast<float>(clip.x + clip.width),
                                       static_cast<float>(clip.y + clip.height)),
                           D2D1_ANTIALIAS_MODE_ALIASED);
    draw_text(rect, text, {});
    t->PopAxisAlignedClip();
}

_vec2<int> native_drawer::calc_text_size(std::string_view text, const _vec2<int>& max_size,
                                         const std::vector<text_full_format>& runs)
{
    const com_ptr<IDWriteTextLayout> layout = self->make_layout(text, max_size, runs, false, nullptr);
    DWRITE_TEXT_METRICS metrics{};
    if (!layout || FAILED(layout->GetMetrics(&metrics)))
        return {0, 0};
    // Cutting to int and adding 1 leaves room for the fraction: 41.3 becomes 42, and so does 41.0.
    // Trailing spaces count towards the width.
    return {static_cast<int>(metrics.widthIncludingTrailingWhitespace) + 1, static_cast<int>(metrics.height) + 1};
}

// Advances of each UTF-16 unit on one line, from the widths of the growing
// prefixes (hit-testing is not everywhere).
std::vector<float> native_drawer::calc_char_offsets(std::string_view text)
{
    const std::wstring wide = utf8_to_wstring(text);
    std::vector<float> offsets;
    float previous = 0.0f;
    // Lays out one prefix per unit, so a text of 100 units takes 100 layouts; an empty text gives
    // an empty list.
    for (std::size_t i = 1; i <= wide.size(); ++i) {
        // make_layout takes UTF-8, so the prefix is converted back.
        const std::string prefix = wstring_to_utf8(std::wstring_view(wide).substr(0, i));
        const com_ptr<IDWriteTextLayout> layout = self->make_layout(prefix, {0, 0}, {}, false, nullptr);
        DWRITE_TEXT_METRICS metrics{};
        if (layout)
            layout->GetMetrics(&metrics);
        // The entries are advances, not positions: prefix widths of 7, 15 and 19 give 7, 8 and 4.
        // Trailing whitespace has to count, or a space would add nothing until the next letter.
        offsets.push_back(metrics.widthIncludingTrailingWhitespace - previous);
        previous = metrics.widthIncludingTrailingWhitespace;
    }
    return offsets;
}

// The box around every part of the units [range.x, range.y), which may span
// lines. Nothing found, or no hit-testing (Wine answers E_NOTIMPL), gives the
// empty rectangle.
ivec4 native_drawer::get_string_rect(std::string_view text, const _vec2<int>& range, const _vec2<int>& max_size,
                                     const std::vector<text_full_format>& runs)
{
    const ivec4 none{0, 0, 0, 0};
    const com_ptr<IDWriteTextLayout> layout = self->make_layout(text, max_size, runs, false, nullptr);
    // Also keeps a reversed range from becoming a huge unsigned length below.
    if (!layout || range.y <= range.x)
        return none;
    const auto first = static_cast<UINT32>(range.x);
    const auto length = static_cast<UINT32>(range.y - range.x);
    UINT32 count = 0;
    // Asks only for the number of boxes. Without a buffer the call reports an error even when it
    // has boxes to give, so count is tested and not the result.
    layout->HitTestTextRange(first, length, 0.0f, 0.0f, nullptr, 0, &count);
    if (count == 0)
        return none;
    std::vector<DWRITE_HIT_TEST_METRICS> boxes(count);
    if (FAILED(layout->HitTestTextRange(first, length, 0.0f, 0.0f, boxes.data(), count, &count)) || count == 0)
        return none;
    // The edges start inside out, so that the first box sets all four.
    float left = FLT_MAX, top = FLT_MAX, right = -FLT_MAX, bottom = -FLT_MAX;
    for (UINT32 i = 0; i < count && i < boxes.size(); ++i) {
        const DWRITE_HIT_TEST_METRICS& box = boxes[i];
        left = std::min(left, box.left);
        top = std::min(top, box.top);
        right = std::max(right, box.left + box.width);
        bottom = std::max(bottom, box.top + box.height);
    }
    // Relative to the top left of the layout. The size is rounded from the difference, not from
    // rounded edges: left 10.4 and right 20.8 give x 10 and width 10.
    return {static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)),
            static_cast<int>(std::lround(right - left)), static_cast<int>(std::lround(bottom - top))};
}

}  // namespace qvsdk::ui
