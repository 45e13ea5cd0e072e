/*
 * Hands the dialog to its own modal loop and returns the result.
 */
#include "modal_dialog.h"

std::int32_t RunModalDialog(qvsdk::ui::window& dialog)
{
    return dialog.show_modal(false);
}
