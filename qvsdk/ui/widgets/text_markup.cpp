/*
 * Turns simple HTML-like markup into a text and a list of formatted runs over it. split_tags pairs
 * each tag with the text before it, classify names the tag, and read_markup walks the pairs with a
 * stack of formats. Text takes the format on top of the stack before its tag has any effect; then
 * an opening tag pushes a changed copy and a closing tag pops one. Runs follow each other without
 * gaps, each from first up to but not including end.
 */
#include "text_markup.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

namespace qvsdk::ui {

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One tag with the text that came before it.
struct token {
    // What stood between the angle brackets, as a view into the markup, whose characters must
    // outlive the token.
    std::string_view content;
    std::string text;
};

// Line ends vanish without a space in their place: a word before and a word after one are joined.
std::string without_line_ends(std::string_view text)
{
    std::string kept;
    kept.reserve(text.size());
    for (const char c : text) {
        if (c != '\n' && c != '\r')
            kept.push_back(c);
    }
    return kept;
}

bool only_blanks(std::string_view text)
{
    for (const char c : text) {
        if (!is_blank(c))
            return false;
    }
    return true;
}

// A token is made at the '>' that closes a tag, and text travels with the tag that follows it:
// "<b>Hi</b>" gives "b" with no text, then "/b" with "Hi". A '>' with no open tag is ordinary
// text.
std::vector<token> split_tags(std::string_view markup)
{
    std::vector<token> tokens;
    std::size_t after_last_tag = 0;
    std::size_t tag_start = 0;
    bool tag_open = false;
    std::string_view pending;
    for (std::size_t i = 0; i < markup.size(); ++i) {
        if (markup[i] == '<') {
            // A second '<' before a '>' restarts the tag; the pending text
            // then takes in the first one.
            pending = markup.substr(after_last_tag, i - after_last_tag);
            // Drops the indentation between tags, which would otherwise show up as text.
            if (only_blanks(pending))
                pending = {};
            tag_open = true;
            tag_start = i + 1;
        } else if (markup[i] == '>' && tag_open) {
            tokens.push_back({markup.substr(tag_start, i - tag_start), without_line_ends(pending)});
            tag_open = false;
            after_last_tag = i + 1;
        }
    }
    return tokens;
}

enum class tag_kind { document, paragraph, bold, underline, font, list, list_item, italic, line_break, link, ignored };

// A line break and an ignored tag neither open nor close, so they leave the format stack as it is.
struct tag {
    tag_kind kind;
    bool opens;
    bool closes;
};

bool starts_with(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// All blanks are removed before comparing, so "/ p" still closes a paragraph. Names are matched in
// lower case only, and most must match in full: a paragraph tag with attributes is ignored.
tag classify(std::string_view content)
{
    std::string name;
    for (const char c : content) {
        if (!is_blank(c))
            name.push_back(c);
    }
    struct pair_entry {
        const char* open;
        tag_kind kind;
    };
    // Tested in this order; the first match wins.
    static const pair_entry leading[] = {
        {"html", tag_kind::document}, {"body", tag_kind::document}, {"p", tag_kind::paragraph},
        {"b", tag_kind::bold},        {"u", tag_kind::underline},
    };
    for (const pair_entry& entry : leading) {
        if (name == entry.open)
            return {entry.kind, true, false};
        if (name.size() > 1 && name[0] == '/' && name.compare(1, std::string::npos, entry.open) == 0)
            return {entry.kind, false, true};
    }
    // With the blanks gone, a font tag runs into its attributes, as in "fontsize=3", so only its
    // beginning can be compared. The link tag below is handled the same way.
    if (starts_with(name, "font"))
        return {tag_kind::font, true, false};
    if (name == "/font")
        return {tag_kind::font, false, true};
    static const pair_entry trailing[] = {
        {"ul", tag_kind::list}, {"li", tag_kind::list_item}, {"i", tag_kind::italic}};
    for (const pair_entry& entry : trailing) {
        if (name == entry.open)
            return {entry.kind, true, false};
        if (name.size() > 1 && name[0] == '/' && name.compare(1, std::string::npos, entry.open) == 0)
            return {entry.kind, false, true};
    }
    if (name == "br")
        return {tag_kind::line_break, false, false};
    if (starts_with(name, "a"))
        return {tag_kind::link, true, false};
    if (name == "/a")
        return {tag_kind::link, false, true};
    return {tag_kind::ignored, false, false};
}

// The value of the first occurrence of the name in the tag: quoted, or up to
// the next blank. A value that runs to the end of the tag is not read.
std::string attribute(std::string_view content, std::string_view name)
{
    const std::size_t found = content.find(name);
    if (found == std::string_view::npos)
        return {};
    std::size_t i = found + name.size();
    while (i < content.size() && is_blank(content[i]))
        ++i;
    if (i >= content.size() || content[i] != '=')
        return {};
    ++i;
    while (i < content.size() && is_blank(content[i]))
        ++i;
    if (i >= content.size())
        return {};
    if (content[i] == '"') {
        const std::size_t close = content.find('"', i + 1);
        return close == std::string_view::npos ? std::string() : std::string(content.substr(i + 1, close - i - 1));
    }
    // In "font size=3 face=x" the size reads 3, but the face reaches the end of the tag and comes
    // back empty, as if it were absent.
    std::size_t end = i;
    while (end < content.size() && content[end] != ' ')
        ++end;
    return end == content.size() ? std::string() : std::string(content.substr(i, end - i));
}

vec4 parse_colour(const std::string& value)
{
    unsigned int rgb = 0;
    // The first character is skipped unread, so the value must not be empty; apply_font sees to
    // that. "#FF8000" reads as red 1, green 128 / 255 and blue 0, and a value without hexadecimal
    // digits gives opaque black.
    if (std::sscanf(value.c_str() + 1, "%6X", &rgb) != 1)
        return vec4{0.0f, 0.0f, 0.0f, 1.0f};
    return vec4{static_cast<float>((rgb >> 16) & 0xFFu) / 255.0f, static_cast<float>((rgb >> 8) & 0xFFu) / 255.0f,
                static_cast<float>(rgb & 0xFFu) / 255.0f, 1.0f};
}

// The decimal number at the start of a size value (blanks, a sign, digits and
// a fraction; "3px" reads 3), read by from_chars so that no locale's decimal
// point applies. An exponent or a hexadecimal form is not read.
std::optional<double> leading_decimal(std::string_view value)
{
    std::size_t i = 0;
    while (i < value.size() && is_blank(value[i]))
        ++i;
    // from_chars accepts a minus sign but neither leading blanks nor a plus, so those are stepped
    // over first.
    if (i < value.size() && value[i] == '+')
        ++i;
    double number = 0.0;
    const char* last = value.data() + value.size();
    if (std::from_chars(value.data() + i, last, number, std::chars_format::fixed).ec != std::errc())
        return std::nullopt;
    return number;
}

void apply_font(text_full_format& format, std::string_view content)
{
    const std::string face = attribute(content, "face");
    if (!face.empty())
        format.family = face;
    // A size that is not a number, or gives no font of positive, finite
    // size, keeps the size in force, as if the tag had none: the text stays
    // readable and nothing fails.
    // Checked as the float it becomes: a tiny size is 0 there.
    if (const std::optional<double> size = leading_decimal(attribute(content, "size"))) {
        // A size of 3 becomes 3 * 4 = 12.
        const float points = static_cast<float>(*size * 4.0);
        if (points > 0.0f && std::isfinite(points))
            format.size = points;
    }
    const std::string colour = attribute(content, "color");
    if (!colour.empty())
        format.color = parse_colour(colour);
}

// The range of the runs takes no part, since read_markup uses the answer to stretch the previous
// run over the text that follows it.
bool same_look(const text_full_format& a, const text_full_format& b)
{
    return a.weight == b.weight && a.style == b.style && a.underline == b.underline && a.family == b.family &&
           a.size == b.size && a.color.red == b.color.red && a.color.green == b.color.green &&
           a.color.blue == b.color.blue && a.color.alpha == b.color.alpha;
}

}  // namespace

markup_text read_markup(std::string_view markup, std::string_view family, float size)
{
    markup_text result;
    std::string& text = result.text;
    std::vector<text_full_format>& runs = result.runs;

    text_full_format base;
    base.family.assign(family);
    base.size = size;
    // The base format stays at the bottom for good, so there is a format in force even after
    // surplus closing tags.
    std::vector<text_full_format> stack{base};
    std::size_t run_start = 0;
    bool pending_bullet = false;

    for (const token& t : split_tags(markup)) {
        // A copy for the tag to change. It is pushed only if the tag opens, so what the cases
        // below set on a closing tag has no effect.
        text_full_format working = stack.back();
        std::size_t n = t.text.size();
        // The bullet waits for the first text of its item, even inside a nested tag, so an empty
        // item gets none. "<li>one</li>" gives "* one" and a line end: 3 characters, 2 for the
        // bullet and 1 for the break make a run of 6.
        if (pending_bullet && n > 0) {
            text += "* ";
            n += 2;
            pending_bullet = false;
        }
        text += t.text;

        const tag kind = classify(t.content);
        // Counting the line end in n makes sure that a tag without text before it still gets a run
        // for its break.
        const auto new_line = [&] {
            text += '\n';
            ++n;
        };
        switch (kind.kind) {
        case tag_kind::document:
        case tag_kind::ignored:
            // The text joins the next run that is emitted.
            continue;
        case tag_kind::paragraph:
        // Opening and closing a paragraph each break the line, so "<p>a</p>" has a line end on
        // both sides of the a.
        case tag_kind::line_break:
            new_line();
            break;
        case tag_kind::list:
            if (kind.opens)
                new_line();
            break;
        case tag_kind::list_item:
            if (kind.opens) {
                pending_bullet = true;
            } else {
                pending_bullet = false;
                // No second break when the item's text already ends in one, and none at the very
                // start of the text.
                if (!text.empty() && text.back() != '\n')
                    new_line();
            }
            break;
        case tag_kind::bold:
            working.weight = font_weight::bold;
            break;
        case tag_kind::italic:
            working.style = font_style::italic;
            break;
        case tag_kind::underline:
            working.underline = kind.opens;
            break;
        case tag_kind::font:
            if (kind.opens)
                apply_font(working, t.content);
            break;
        case tag_kind::link:
            if (kind.opens) {
                const std::string href = attribute(t.content, "href");
                if (!href.empty()) {
                    working.color = vec4{0.0f, 0.0f, 1.0f, 1.0f};
                    working.underline = true;
                    working.link = href;
                }
            }
            break;
        }

        if (n > 0) {
            // This is the format from before the tag, as the push or pop comes later. Text that
            // looks like the previous run extends it instead of starting a new one.
            const text_full_format& current = stack.back();
            if (!runs.empty() && same_look(runs.back(), current)) {
                runs.back().end = static_cast<std::int32_t>(text.size());
            } else {
                text_full_format run = current;
                run.first = static_cast<std::int32_t>(run_start);
                run.end = static_cast<std::int32_t>(text.size());
                runs.push_back(std::move(run));
            }
            run_start = text.size();
        }

        // A closing tag removes the top format without comparing kinds, so tags must be closed in
        // the reverse order of opening.
        if (kind.opens)
            stack.push_back(std::move(working));
        else if (kind.closes && stack.size() > 1)
            stack.pop_back();
    }

    // Takes up text that no run covers yet, such as that before an ignored final tag. It is added
    // even when empty, so the list has at least one run.
    text_full_format last = stack.back();
    last.first = static_cast<std::int32_t>(run_start);
    last.end = static_cast<std::int32_t>(text.size());
    runs.push_back(std::move(last));
    return result;
}

}  // namespace qvsdk::ui
