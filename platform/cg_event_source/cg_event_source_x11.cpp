// Key state from the X server's keymap: the macOS key code is mapped to an
// X key symbol and that to the server's key code.

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <memory>

#include "cg_event_source.h"

namespace {

struct display_closer {
    void operator()(Display* d) const { XCloseDisplay(d); }
};

// macOS virtual key codes and the X key symbols of the same keys.
struct key_pair {
    CGKeyCode mac;
    KeySym x;
};

constexpr key_pair keys[] = {
    {0, XK_a},        {1, XK_s},        {2, XK_d},          {3, XK_f},        {4, XK_h},
    {5, XK_g},        {6, XK_z},        {7, XK_x},          {8, XK_c},        {9, XK_v},
    {11, XK_b},       {12, XK_q},       {13, XK_w},         {14, XK_e},       {15, XK_r},
    {16, XK_y},       {17, XK_t},       {18, XK_1},         {19, XK_2},       {20, XK_3},
    {21, XK_4},       {22, XK_6},       {23, XK_5},         {25, XK_9},       {26, XK_7},
    {28, XK_8},       {29, XK_0},       {31, XK_o},         {32, XK_u},       {34, XK_i},
    {35, XK_p},       {36, XK_Return},  {37, XK_l},         {38, XK_j},       {40, XK_k},
    {45, XK_n},       {46, XK_m},       {48, XK_Tab},       {49, XK_space},   {51, XK_BackSpace},
    {53, XK_Escape},  {54, XK_Super_R}, {55, XK_Super_L},   {56, XK_Shift_L}, {58, XK_Alt_L},
    {59, XK_Control_L}, {60, XK_Shift_R}, {61, XK_Alt_R},   {62, XK_Control_R}, {123, XK_Left},
    {124, XK_Right},  {125, XK_Down},   {126, XK_Up},
};

}  // namespace

bool CGEventSourceKeyState(CGEventSourceStateID, CGKeyCode key)
{
    KeySym symbol = NoSymbol;
    for (const key_pair& k : keys)
        if (k.mac == key)
            symbol = k.x;
    if (symbol == NoSymbol)
        return false;
    const std::unique_ptr<Display, display_closer> display(XOpenDisplay(nullptr));
    if (!display)
        return false;
    const KeyCode code = XKeysymToKeycode(display.get(), symbol);
    if (code == 0)
        return false;
    char map[32] = {};
    XQueryKeymap(display.get(), map);
    return (map[code / 8] >> (code % 8)) & 1;
}
