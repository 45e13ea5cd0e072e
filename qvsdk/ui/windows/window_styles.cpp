#include "windows_platform.h"

// Built once per program kind: the plug-in's dialogs all get a caption and a
// system menu, whatever their toolkit style; the installer reads the style
// bits. QVSDK_UI_INSTALLER_WINDOWS picks the installer's rules.

namespace qvsdk::ui {

void window_styles(std::uint16_t toolkit_style, DWORD& style, DWORD& ex_style, bool& resize_border)
{
    resize_border = false;
    ex_style = 0;
#ifdef QVSDK_UI_INSTALLER_WINDOWS
    if (toolkit_style & 0x1) {
        style = WS_POPUP | WS_CLIPCHILDREN;
        resize_border = (toolkit_style & 0x8) != 0;
        return;
    }
    style = (toolkit_style & 0x2) ? WS_POPUP : (WS_CAPTION | WS_SYSMENU);
    if (toolkit_style & 0x10)
        style |= WS_MINIMIZEBOX;
    if (toolkit_style & 0x20)
        style |= WS_MAXIMIZEBOX;
    if (toolkit_style & 0x40)
        ex_style = WS_EX_TOPMOST;
    if (toolkit_style & 0x4)
        style = WS_CAPTION;
    if (toolkit_style & 0x8)
        style |= WS_THICKFRAME;
    style |= WS_CLIPCHILDREN;
#else
    (void)toolkit_style;
    style = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
#endif
}

}  // namespace qvsdk::ui
