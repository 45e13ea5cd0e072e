/*
 * Turns script text into calls on a headless After Effects host, line by line, and prints what the
 * plug-in answers. Run hands lines to RunLine, which cuts off a comment, splits the rest into a
 * command word, numbers and a file name, and picks the matching branch. An error code from the
 * plug-in is printed but does not end the script; a line that does not parse, a bad downsample
 * factor or an unwritable image does. The host carries its state from line to line, and the runner
 * keeps the region and the last render, so the order of lines matters.
 */
#include "script_runner.h"

#include <istream>
#include <ostream>
#include <sstream>
#include <vector>

#include "image_file.h"

namespace headless {

namespace {

// The numbers after the command word, up to the first word that is none.
void Numbers(std::istringstream& words, std::vector<double>& numbers)
{
    double n;
    while (words >> n)
        numbers.push_back(n);
}

// Takes up to four numbers from index first on and ignores the rest. For "key 5 1.5 10 20" the
// list is 5, 1.5, 10, 20 and first is 2, so number[0] is 10 and number[1] is 20.
ParamValue ValueOf(const std::vector<double>& numbers, std::size_t first)
{
    ParamValue value;
    for (std::size_t i = first; i < numbers.size() && i - first < 4; ++i)
        value.number[i - first] = numbers[i];
    return value;
}

// A command given without a number acts on instance 0.
std::size_t InstanceArgument(const std::vector<double>& numbers)
{
    return numbers.empty() ? 0 : static_cast<std::size_t>(numbers[0]);
}

}  // namespace

ScriptRunner::ScriptRunner(HeadlessHost& host, std::ostream& out) : host(host), out(out) {}

bool ScriptRunner::Run(std::istream& script)
{
    std::string line;
    // Lines before the failing one have already acted on the host; nothing is rolled back.
    while (std::getline(script, line)) {
        if (!RunLine(line))
            return false;
    }
    return true;
}

// The log comes from the host's last command, so a report has to follow its command before another
// one is sent.
void ScriptRunner::Report(const std::string& what, PF_Err result)
{
    out << what << ": " << result << "\n";
    const std::string& log = host.LastCommand().log;
    if (!log.empty())
        out << "  log: " << log << (log.back() == '\n' ? "" : "\n");
}

bool ScriptRunner::RunLine(const std::string& line)
{
    // Without a '#', find gives npos and substr keeps the whole line. A '#' inside a name or file
    // name cuts the line too.
    std::istringstream words(line.substr(0, line.find('#')));
    std::string command;
    // Blank and comment-only lines count as run.
    if (!(words >> command))
        return true;

    std::string name;
    // The name has to be taken before the numbers, because Numbers stops at the first word that is
    // not one.
    if (command == "solid" && !(words >> name)) {
        out << "solid needs a name\n";
        return false;
    }
    std::vector<double> n;
    Numbers(words, n);
    // A word after the numbers: the image file of a render.
    words.clear();
    // Numbers ends by failing a read, and a failed stream yields nothing more until it is cleared.
    // At the end of the line this read fails as well and leaves the name empty.
    std::string file;
    words >> file;
    const std::size_t instance = InstanceArgument(n);
    Composition& comp = host.Comp();

    // The count of numbers is part of each test, so a known command with too few falls through to
    // "not understood" and ends the script.
    if (command == "comp" && n.size() >= 4) {
        comp.width = static_cast<std::int32_t>(n[0]);
        comp.height = static_cast<std::int32_t>(n[1]);
        comp.timeScale = static_cast<std::uint32_t>(n[2]);
        comp.frameTicks = static_cast<std::int32_t>(n[3]);
        // The effect layer's own image is replaced by opaque black of the new size; Filled takes
        // alpha first.
        HostLayer& effectLayer = comp.layers.at(comp.effectLayer);
        effectLayer.image = HostImage::Filled(comp.width, comp.height, 1, 0, 0, 0);
    } else if (command == "pixel-aspect" && n.size() >= 2) {
        comp.pixelAspect = {static_cast<std::int32_t>(n[0]), static_cast<std::uint32_t>(n[1])};
    } else if (command == "offset" && n.size() >= 1) {
        comp.effectLayerOffset = n[0];
    } else if (command == "solid" && n.size() >= 6) {
        HostLayer& layer = comp.AddLayer(AEGP_ObjectType_AV, name);
        // The script gives alpha last and Filled takes it first, hence n[5] before n[2] to n[4].
        layer.image = HostImage::Filled(static_cast<std::int32_t>(n[0]), static_cast<std::int32_t>(n[1]),
                                        static_cast<float>(n[5]), static_cast<float>(n[2]),
                                        static_cast<float>(n[3]), static_cast<float>(n[4]));
        out << "layer " << name << ": id " << layer.id << "\n";
    } else if (command == "setup") {
        Report("global setup", host.GlobalSetup());
        Report("parameter setup", host.ParamsSetup());
        out << "  parameters: " << host.Params().size() + 1 << "\n";
        // Each setup line adds a new instance. The three steps run in this order whatever the
        // earlier ones returned.
        Report("sequence setup", host.SequenceSetup(host.AddInstance()));
    } else if (command == "global-setup") {
        Report(command, host.GlobalSetup());
    } else if (command == "params-setup") {
        Report(command, host.ParamsSetup());
    } else if (command == "instance") {
        out << "instance " << host.AddInstance() << "\n";
    } else if (command == "global-setdown") {
        Report(command, host.GlobalSetdown());
    } else if (command == "about") {
        Report(command, host.About());
    } else if (command == "sequence-setup") {
        Report(command, host.SequenceSetup(instance));
    } else if (command == "resetup") {
        Report(command, host.SequenceResetup(instance));
    } else if (command == "flatten") {
        Report(command, host.SequenceFlatten(instance));
    } else if (command == "sequence-setdown") {
        Report(command, host.SequenceSetdown(instance));
    } else if (command == "update") {
        Report(command, host.UpdateParamsUI(instance));
    } else if (command == "command" && n.size() >= 1) {
        // The first number is the command code here, so the instance is the second one, or 0
        // without it.
        Report(command + " " + std::to_string(static_cast<std::int32_t>(n[0])),
               host.Send(static_cast<std::int32_t>(n[0]), n.size() > 1 ? static_cast<std::size_t>(n[1]) : 0));
    } else if (command == "time" && n.size() >= 1) {
        host.SetTime(n[0]);
    } else if (command == "param" && n.size() >= 2) {
        host.SetParam(static_cast<std::uint32_t>(n[0]), ValueOf(n, 1));
    } else if (command == "key" && n.size() >= 3) {
        host.AddKeyframe(static_cast<std::uint32_t>(n[0]), n[1], ValueOf(n, 2));
    } else if (command == "layer-param" && n.size() >= 2) {
        host.SetParam(static_cast<std::uint32_t>(n[0]), ParamValue::Layer(static_cast<std::uint32_t>(n[1])));
    } else if (command == "region" && (n.empty() || n.size() == 4)) {
        // Holds for the render lines that follow until another region line. Any count of numbers
        // other than none or four is not understood.
        region = n.empty() ? PF_LRect{0, 0, 0, 0}
                           : PF_LRect{static_cast<std::int32_t>(n[0]), static_cast<std::int32_t>(n[1]),
                                      static_cast<std::int32_t>(n[2]), static_cast<std::int32_t>(n[3])};
    } else if (command == "render" && (n.size() == 3 || n.size() == 4)) {
        // One downsample factor for both axes, or x then y.
        const bool twoFactors = n.size() == 4;
        RenderRequest request;
        request.seconds = n[0];
        request.downsampleX = static_cast<std::int32_t>(n[1]);
        // "render 1 2 8" gives factor 2 on both axes and 8 bits; "render 1 2 4 16" gives 2 across,
        // 4 down and 16 bits.
        request.downsampleY = static_cast<std::int32_t>(n[twoFactors ? 2 : 1]);
        request.bitDepth = static_cast<std::int16_t>(n[twoFactors ? 3 : 2]);
        request.region = region;
        // Checked before the host renders, so a refused line leaves the previous render result in
        // place.
        if (request.downsampleX < 1 || request.downsampleY < 1) {
            out << "a downsample factor is 1 or more\n";
            return false;
        }
        lastRender = host.Render(request);
        const RenderResult& result = lastRender;
        Report("smart pre-render", result.preRenderError);
        if (result.preRenderError == PF_Err_NONE)
            Report("smart render", result.renderError);
        const PF_LRect& rect = result.resultRect;
        if (result.renderError == PF_Err_NONE && result.output.width > 0)
            out << "  output: " << result.output.width << "x" << result.output.height << " at " << rect.left
                << ", " << rect.top << "\n";
        if (!file.empty()) {
            if (!WriteImageFile(result.output, file)) {
                out << "cannot write " << file << "\n";
                return false;
            }
            out << "  wrote " << file << "\n";
        }
    } else if (command == "event" && n.size() >= 4) {
        PF_EventExtra event{};
        event.e_type = static_cast<PF_EventType>(n[0]);
        // Counted before the event is sent, so that only images drawn in answer to it are listed:
        // with 3 earlier calls and 2 new ones, the loop prints calls 3 and 4.
        const std::size_t drawn = host.DrawCalls().size();
        const PF_Point point{static_cast<std::int32_t>(n[2]), static_cast<std::int32_t>(n[3])};
        Report(command, host.SendControlEvent(event, static_cast<std::uint32_t>(n[1]), point));
        out << "  out flags: " << event.evt_out_flags;
        // The cursor lies in a union shared by the event types, so it is read for this type only.
        if (event.e_type == PF_Event_ADJUST_CURSOR)
            out << ", cursor: " << event.u.adjust_cursor.set_cursor;
        out << "\n";
        for (std::size_t i = drawn; i < host.DrawCalls().size(); ++i) {
            const DrawCall& call = host.DrawCalls()[i];
            const DrawImage& image = host.DrawImages()[call.image];
            out << "  drew image " << call.image << " (" << image.width << "x" << image.height << ") at "
                << call.x << ", " << call.y << "\n";
        }
    } else {
        out << "not understood: " << line << "\n";
        return false;
    }
    return true;
}

}  // namespace headless
