#pragma once

#include "qvsdk/ui/widgets/generic_button.h"

// A pill-shaped push button: a bar with round ends in the button colours of
// its theme (its owner links them to the installer's rounded-button keys).
class RoundedButton : public qvsdk::ui::generic_button {
public:
    RoundedButton();
    ~RoundedButton() override;

    void draw() override;
};

// Links the button's colour and font keys to the installer's rounded-button
// keys: green (the NEXT and YES buttons) or grey (the others).
void LinkRoundedButtonTheme(RoundedButton& button, bool green);
