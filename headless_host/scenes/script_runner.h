#pragma once

#include <iosfwd>
#include <string>

#include "headless_host.h"

namespace headless {

// Runs a host script, one command a line, and reports each answer of the
// plug-in with what it logged. '#' starts a comment. Commands:
//
//   comp <width> <height> <time scale> <frame ticks>   composition and clock
//   pixel-aspect <num> <den>          composition pixel aspect ratio
//   offset <seconds>                  where the effect layer starts
//   solid <name> <w> <h> <r> <g> <b> <a>   adds a layer of one colour
//   setup                             global, parameter and sequence setup
//   global-setup | params-setup | instance | global-setdown | about
//   sequence-setup | resetup | flatten | sequence-setdown | update  [instance]
//   command <code> [instance]         any command code
//   time <seconds>                    the time of the commands that follow
//   param <id> <numbers...>           a value for all times
//   key <id> <seconds> <numbers...>   a keyframe
//   layer-param <id> <layer id>       a layer parameter's layer (0: none)
//   region <left> <top> <right> <bottom>   the output the later renders ask
//                                     for, in downsampled layer pixels; no
//                                     numbers: the whole layer (the default)
//   render <seconds> <downsample> [<downsample y>] <bits> [image file]
//                                     reports the output's size and origin
//   event <type> <parameter id> <x> <y>   a custom-UI event (2 click, 3 drag,
//                                     4 draw, 9 cursor) at a point of the
//                                     control, from its top-left corner
class ScriptRunner {
public:
    ScriptRunner(HeadlessHost& host, std::ostream& out);

    // Stops at the first line it does not understand; returns whether every
    // line ran.
    bool Run(std::istream& script);
    bool RunLine(const std::string& line);
    // What the last render line's render returned; empty before the first.
    const RenderResult& LastRender() const { return lastRender; }

private:
    void Report(const std::string& what, PF_Err result);

    HeadlessHost& host;
    std::ostream& out;
    PF_LRect region{0, 0, 0, 0};
    RenderResult lastRender;
};

}  // namespace headless
