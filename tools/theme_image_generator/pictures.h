#pragma once

#include "canvas.h"

// One picture of the default theme: its file stem, pixel size and number of
// equal-height frames stacked vertically. paint draws one frame into the
// canvas with that frame's top at y = top.
struct picture {
    const char* name;
    int width;
    int height;
    int frames;
    void (*paint)(canvas& target, int frame, float top);
};

extern const picture theme_pictures[];
extern const int theme_picture_count;
