// The drawer's text: fonts, text laid out in a rectangle with alignment,
// wrapping and formatted runs, clipped single lines, and measurement.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "cocoa_platform.h"
#include "qvsdk/utils/macos/autorelease_pool.h"

#ifndef QV_NS_BOLD_FONT_WEIGHT
#error "QV_NS_BOLD_FONT_WEIGHT: the font manager's weight of a bold face"
#endif

namespace qvsdk::ui {

namespace {

constexpr NSStringDrawingOptions measure_options =
    static_cast<NSStringDrawingOptions>(NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingDisableScreenFontSubstitution);
// Truncation of the last visible line (32) has no name in GNUstep, which
// ignores it.
constexpr NSStringDrawingOptions draw_options = static_cast<NSStringDrawingOptions>(measure_options | 32);

// A limit of 0 means none, as the drawer facade promises; AppKit would lay
// the text out in a box of no size.
constexpr CGFloat no_limit = 1.0e7;

NSSize limit_of(const _vec2<int>& max_size)
{
    return NSMakeSize(max_size.x > 0 ? max_size.x : no_limit, max_size.y > 0 ? max_size.y : no_limit);
}

int font_manager_weight(font_weight weight)
{
    switch (weight) {
    case font_weight::normal:
        return 5;
    case font_weight::bold:
        return QV_NS_BOLD_FONT_WEIGHT;
    default:
        return 2;
    }
}

NSParagraphStyle* paragraph_style(text_align align)
{
    NSMutableParagraphStyle* style = [[[NSParagraphStyle defaultParagraphStyle] mutableCopy] autorelease];
    [style setLineBreakMode:NSLineBreakByWordWrapping];
    switch (align) {
    case text_align::left:
        [style setAlignment:NSLeftTextAlignment];
        break;
    case text_align::center:
        [style setAlignment:NSCenterTextAlignment];
        break;
    case text_align::right:
        [style setAlignment:NSRightTextAlignment];
        break;
    }
    return style;
}

// The drawer's state as attributes; measuring leaves the colour out.
NSMutableDictionary* base_attributes(const native_drawer::platform& p, bool with_colour)
{
    NSMutableDictionary* attributes = [NSMutableDictionary dictionary];
    [attributes setObject:paragraph_style(p.align) forKey:NSParagraphStyleAttributeName];
    if (with_colour)
        [attributes setObject:cocoa::to_color(p.text_color) forKey:NSForegroundColorAttributeName];
    if (p.font != nil) {
        [attributes setObject:p.font forKey:NSFontAttributeName];
        [attributes setObject:[NSNumber numberWithInt:p.underline ? 1 : 0] forKey:NSUnderlineStyleAttributeName];
    }
    return attributes;
}

// The run's characters, its ends in either order, inside the text.
NSRange run_range(const text_full_format& run, NSUInteger length)
{
    const NSUInteger first = std::min<NSUInteger>(static_cast<NSUInteger>(std::max(0, std::min(run.first, run.end))), length);
    const NSUInteger end = std::min<NSUInteger>(static_cast<NSUInteger>(std::max(0, std::max(run.first, run.end))), length);
    return NSMakeRange(first, end - first);
}

void apply_runs(cocoa::face_choices& faces, NSTextStorage* storage, const std::vector<text_full_format>& runs,
                bool with_colour)
{
    const NSUInteger length = [storage length];
    for (const text_full_format& run : runs) {
        if (run.first == run.end)
            continue;
        const NSRange range = run_range(run, length);
        if (range.length == 0)
            continue;
        if (NSFont* font = cocoa::make_font(faces, run.family, run.size, run.weight, run.style))
            [storage addAttribute:NSFontAttributeName value:font range:range];
        const vec4& c = run.color;
        if (with_colour && (c.x != 0 || c.y != 0 || c.z != 0 || c.w != 0))
            [storage addAttribute:NSForegroundColorAttributeName value:cocoa::to_color(c) range:range];
        [storage addAttribute:NSUnderlineStyleAttributeName value:[NSNumber numberWithInt:run.underline ? 1 : 0]
                        range:range];
    }
}

// A text system of one container; the storage owns the layout manager,
// which owns the container.
struct laid_out_text {
    NSTextStorage* storage;
    NSLayoutManager* layout;
    NSTextContainer* container;

    laid_out_text(NSString* text, NSDictionary* attributes, NSSize size)
    {
        storage = [[[NSTextStorage alloc] initWithString:text attributes:attributes] autorelease];
        layout = [[[NSLayoutManager alloc] init] autorelease];
        container = [[[NSTextContainer alloc] initWithContainerSize:size] autorelease];
        [layout addTextContainer:container];
        [storage addLayoutManager:layout];
    }
};

NSRect bounding_rect(native_drawer::platform& p, std::string_view text, const _vec2<int>& range,
                     const _vec2<int>& max_size, const std::vector<text_full_format>& runs)
{
    NSString* string = cocoa::to_string(text);
    if (runs.empty())
        return [string boundingRectWithSize:limit_of(max_size) options:measure_options
                                 attributes:base_attributes(p, false)];
    // Laid out as draw_text lays it out, the drawer's font under the runs.
    laid_out_text laid(string, base_attributes(p, false), limit_of(max_size));
    apply_runs(p.faces, laid.storage, runs, false);
    NSRange glyphs;
    if (range.x == 0 && range.y == 0) {
        glyphs = [laid.layout glyphRangeForTextContainer:laid.container];
    } else {
        const text_full_format span{font_weight::normal, font_style::normal, false, {}, 0, range.x, range.y, {}, {}};
        glyphs = [laid.layout glyphRangeForCharacterRange:run_range(span, [string length]) actualCharacterRange:NULL];
    }
    return [laid.layout boundingRectForGlyphRange:glyphs inTextContainer:laid.container];
}

// Where the first line box of text of that height starts, for all three
// ways of drawing alike: at the box's top, centred in it, or ending at its
// bottom; on a whole point, so that glyphs keep their shapes.
CGFloat line_top(const ivec4& r, text_valign valign, CGFloat height)
{
    switch (valign) {
    case text_valign::bottom:
        return r.y + std::round(r.height - height);
    case text_valign::center:
        return r.y + std::round((r.height - height) * 0.5);
    default:
        return r.y;
    }
}

struct family_member {
    NSString* name = nil;
    NSFontTraitMask traits = 0;
};

// The family's own face closest to the traits and weight asked for (a
// family without a light face gives its regular one, for example); never a
// face of another family. Bold counts most, then italics, then the width of
// the face against the family's regular-width upright face (GNUstep flags no
// condensed faces, and lists DejaVu Sans Condensed Oblique before DejaVu Sans
// Oblique), then the weight.
family_member nearest_member(NSString* family, NSFontTraitMask traits, int weight)
{
    NSArray* members = [[NSFontManager sharedFontManager] availableMembersOfFontFamily:family];
    struct candidate {
        NSString* name;
        NSFontTraitMask traits;
        int weight;
        CGFloat width;
    };
    std::vector<candidate> candidates;
    CGFloat upright_width = 0;
    int upright_cost = 0;
    for (NSUInteger i = 0; i < [members count]; ++i) {
        // Each member: name, face name, weight, traits.
        NSArray* member = [members objectAtIndex:i];
        if ([member count] < 4)
            continue;
        NSString* name = [member objectAtIndex:0];
        const NSFontTraitMask member_traits = [[member objectAtIndex:3] unsignedIntValue];
        const int member_weight = [[member objectAtIndex:2] intValue];
        NSFont* face = [NSFont fontWithName:name size:100];
        const CGFloat width = face != nil ? [face widthOfString:@"abcdefghijklmnopqrstuvwxyz"] : 0;
        candidates.push_back({name, member_traits, member_weight, width});
        // The upright face of the boldness and weight asked for; of equals
        // the widest, as a condensed face is narrower.
        const int cost = (((member_traits ^ traits) & NSBoldFontMask) != 0 ? 1000 : 0) +
                         ((member_traits & NSItalicFontMask) != 0 ? 1000 : 0) + std::abs(member_weight - weight);
        if (upright_width == 0 || cost < upright_cost || (cost == upright_cost && width > upright_width)) {
            upright_width = width;
            upright_cost = cost;
        }
    }
    family_member best;
    double best_cost = 0;
    for (const candidate& c : candidates) {
        const double narrowing = upright_width > 0 ? std::abs(c.width / upright_width - 1.0) : 0.0;
        const double cost = (((c.traits ^ traits) & NSBoldFontMask) != 0 ? 1000 : 0) +
                            (((c.traits ^ traits) & NSItalicFontMask) != 0 ? 100 : 0) + 50 * narrowing +
                            std::abs(c.weight - weight);
        if (best.name == nil || cost < best_cost) {
            best = {c.name, c.traits};
            best_cost = cost;
        }
    }
    return best;
}

}  // namespace

namespace cocoa {

NSFont* make_font(std::string_view family, float size, font_weight weight, font_style style)
{
    face_choices once;
    return make_font(once, family, size, weight, style);
}

NSFont* make_font(face_choices& faces, std::string_view family, float size, font_weight weight, font_style style)
{
    NSFontManager* fonts = [NSFontManager sharedFontManager];
    NSString* name = to_string(family);
    if (![[fonts availableFontFamilies] containsObject:name])
        name = @"Tahoma";
    const bool italic = style == font_style::italic;
    NSFontTraitMask traits = italic ? NSItalicFontMask : 0;
    // Bold is a trait as well as a weight: GNUstep finds no bold face by its
    // weight alone.
    if (weight == font_weight::bold)
        traits |= NSBoldFontMask;
    // Our own choice among the family's faces: the font manager's takes the
    // first face it lists with the traits, a condensed one for italics.
    const auto key = std::make_tuple(std::string([name UTF8String]), traits, font_manager_weight(weight));
    auto chosen = faces.find(key);
    if (chosen == faces.end()) {
        const family_member found = nearest_member(name, traits, font_manager_weight(weight));
        chosen = faces.emplace(key, face_choice{found.name != nil ? [found.name UTF8String] : "", found.traits}).first;
    }
    const face_choice& member = chosen->second;
    if (member.name.empty())
        return [fonts fontWithFamily:name traits:traits weight:font_manager_weight(weight) size:size];
    NSFont* font = [NSFont fontWithName:to_string(member.name) size:size];
    if (font == nil || !italic || (member.traits & NSItalicFontMask) != 0)
        return font;
    // A face without italics is slanted by about 14 degrees.
    const CGFloat matrix[6] = {size, 0, 0.24932801723480225 * size, size, 0, 0};
    NSFont* slanted = [NSFont fontWithName:[font fontName] matrix:matrix];
    return slanted != nil ? slanted : font;
}

}  // namespace cocoa

void native_drawer::set_text_font(std::string_view family, float size, font_weight weight, font_style style,
                                  bool underline, draw_aliasing aliasing)
{
    autorelease_pool pool;
    self->underline = underline;
    self->text_aliasing = aliasing;
    NSFont* font = cocoa::make_font(self->faces, family, size, weight, style);
    [font retain];
    [self->font release];
    self->font = font;
}

void native_drawer::draw_text(const ivec4& r, std::string_view text, const std::vector<text_full_format>& runs)
{
    autorelease_pool pool;
    platform& p = *self;
    NSString* string = cocoa::to_string(text);
    NSDictionary* attributes = base_attributes(p, true);
    if (runs.empty()) {
        const CGFloat height = [string boundingRectWithSize:NSMakeSize(r.width, no_limit) options:measure_options
                                                 attributes:attributes].size.height;
        const CGFloat top = line_top(r, p.valign, height);
        // Lines below the box are left out, as the box cuts them.
        const NSRect area = NSMakeRect(r.x + 1, top, r.width, std::max<CGFloat>(r.y + r.height - top, 0));
        [string drawWithRect:area options:draw_options attributes:attributes];
        return;
    }
    laid_out_text laid(string, attributes, NSMakeSize(r.width, r.height));
    apply_runs(p.faces, laid.storage, runs, true);
    const NSRange glyphs = [laid.layout glyphRangeForTextContainer:laid.container];
    const CGFloat height = [laid.layout usedRectForTextContainer:laid.container].size.height;
    // The container's line padding of 5 puts the first glyph at r.x + 1.
    [laid.layout drawGlyphsForGlyphRange:glyphs atPoint:NSMakePoint(r.x - 4, line_top(r, p.valign, height))];
}

void native_drawer::draw_clipped_text(const ivec4& r, const ivec4& clip, std::string_view text)
{
    autorelease_pool pool;
    platform& p = *self;
    NSString* string = cocoa::to_string(text);
    NSDictionary* attributes = base_attributes(p, true);
    const CGFloat height = [string sizeWithAttributes:attributes].height;
    [NSGraphicsContext saveGraphicsState];
    NSRectClip(NSMakeRect(clip.x, clip.y, clip.width, clip.height));
    [string drawWithRect:NSMakeRect(r.x, line_top(r, p.valign, height), r.width, height) options:draw_options
              attributes:attributes];
    [NSGraphicsContext restoreGraphicsState];
}

_vec2<int> native_drawer::calc_text_size(std::string_view text, const _vec2<int>& max_size,
                                         const std::vector<text_full_format>& runs)
{
    autorelease_pool pool;
    const NSRect box = bounding_rect(*self, text, {0, 0}, max_size, runs);
    return {static_cast<int>(std::lround(static_cast<float>(box.size.width))) + 1,
            static_cast<int>(std::lround(static_cast<float>(box.size.height)))};
}

std::vector<float> native_drawer::calc_char_offsets(std::string_view text)
{
    autorelease_pool pool;
    NSString* string = cocoa::to_string(text);
    NSDictionary* attributes = base_attributes(*self, false);
    const NSUInteger length = [string length];
    std::vector<float> offsets;
    offsets.reserve(length);
    float previous = 0.0f;
    for (NSUInteger i = 0; i < length; ++i) {
        // An empty prefix has no width (GNUstep measures it 1 wide).
        NSString* prefix = [string substringToIndex:i];
        const float width = i == 0 ? 0.0f
                                   : static_cast<float>([prefix boundingRectWithSize:limit_of({0, 0})
                                                                             options:measure_options
                                                                          attributes:attributes]
                                                             .size.width);
        const float x = 1.0f + width;
        offsets.push_back(x - previous);
        previous = x;
    }
    return offsets;
}

ivec4 native_drawer::get_string_rect(std::string_view text, const _vec2<int>& range, const _vec2<int>& max_size,
                                     const std::vector<text_full_format>& runs)
{
    autorelease_pool pool;
    const NSRect box = bounding_rect(*self, text, range, max_size, runs);
    const auto round = [](CGFloat v) { return static_cast<int>(std::lround(static_cast<float>(v))); };
    // Less the layout's line padding of 5 and the text's offset of 1.
    return {round(box.origin.x) - 4, round(box.origin.y), round(box.size.width), round(box.size.height)};
}

}  // namespace qvsdk::ui
