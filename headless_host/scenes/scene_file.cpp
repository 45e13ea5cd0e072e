#include "scene_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <istream>
#include <memory>
#include <numeric>
#include <sstream>
#include <stdexcept>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "image_file.h"
#include "procedural_images.h"

namespace headless {

const char* const defaultSceneText = R"(# The built-in scene: a textured sphere lit from the upper left; the sky lights it.
size 640 360
frames 0 0
bits 8
output sphere.png
checker Squares 512 256 16 8 0.9 0.35 0.1 0.95 0.9 0.8
sky Sky 512 256
camera 320 180 -600 320 180 0 600
light Key parallel -400 -300 -500 320 180 0 110 1 0.97 0.9
light Fill ambient 0 0 0 0 0 0 25 0.6 0.7 1
param Radius 130
param Rotation_X -20
param Rotation_Y 35
param Diffuse_Layer Squares
param Environment_Layer Sky
param Reflectivity 0.25
param Glossiness 0.6
)";

namespace {

[[noreturn]] void Fail(int line, const std::string& what)
{
    throw std::runtime_error("scene line " + std::to_string(line) + ": " + what);
}

// No statement comes near this; a longer line is refused as soon as it is
// this long, so that an endless one is read in bounded memory.
constexpr std::size_t mostLineBytes = std::size_t{1} << 25;

// The lines of a text, ended by LF, CR or CR LF or by the end of the text,
// taken from what the stream holds a block at a time: a pipe's lines are
// taken as they come, never waiting for more than one read gives. A NUL
// byte, which refuses its line, ends the line with the NUL kept, and a line
// over mostLineBytes ends one byte past them: the rest of an endless run of
// bytes is never read.
class LineReader {
public:
    explicit LineReader(std::istream& text) : text(text) {}

    // False when there was no line: the end of the text, or a read error,
    // which leaves the stream bad.
    bool Next(std::string& line)
    {
        line.clear();
        bool any = false;
        for (;;) {
            if (at == block.size() && !Fill())
                return any;
            // The LF of a CR LF whose CR ended the line before.
            if (afterCr) {
                afterCr = false;
                if (block[at] == '\n') {
                    ++at;
                    continue;
                }
            }
            any = true;
            const auto begin = block.begin() + static_cast<std::ptrdiff_t>(at);
            const auto stop =
                std::find_if(begin, block.end(), [](char c) { return c == '\n' || c == '\r' || c == '\0'; });
            const std::size_t taken =
                std::min(static_cast<std::size_t>(stop - begin), mostLineBytes + 1 - line.size());
            line.append(begin, begin + static_cast<std::ptrdiff_t>(taken));
            at += taken;
            if (line.size() > mostLineBytes)
                return true;
            if (stop == block.end())
                continue;
            const char end = block[at++];
            if (end == '\0')
                line += end;
            afterCr = end == '\r';
            return true;
        }
    }

private:
    // The next block: what the stream holds, or what one read gives.
    bool Fill()
    {
        std::streambuf* in = text.rdbuf();
        if (!in || !text.good())
            return false;
        try {
            if (in->in_avail() <= 0 && std::char_traits<char>::eq_int_type(in->sgetc(), std::char_traits<char>::eof())) {
                text.setstate(std::ios::eofbit);
                return false;
            }
            const std::streamsize held = std::clamp<std::streamsize>(in->in_avail(), 1, 1 << 16);
            block.resize(static_cast<std::size_t>(held));
            block.resize(static_cast<std::size_t>(in->sgetn(block.data(), held)));
            at = 0;
            return !block.empty();
        } catch (...) {
            // Reported by the reader as a text that could not be read.
            text.setstate(std::ios::badbit);
            return false;
        }
    }

    std::istream& text;
    std::string block;
    std::size_t at = 0;
    bool afterCr = false;
};

#ifdef _WIN32
constexpr const char* separators = "/\\";
#else
constexpr const char* separators = "/";
#endif

// A statement takes at most this many words; the words of a longer line are
// not all kept, so that memory stays near the line's size.
constexpr std::size_t mostWords = 24;

constexpr const char* blanks = " \t\n\v\f\r";

// Splits a line at blanks into at most `most` words; true when words were
// left over.
bool SplitWords(const std::string& line, std::size_t most, std::vector<std::string>& words)
{
    words.clear();
    std::size_t at = line.find_first_not_of(blanks);
    while (at != std::string::npos) {
        if (words.size() == most)
            return true;
        const std::size_t end = line.find_first_of(blanks, at);
        words.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? end : line.find_first_not_of(blanks, end);
    }
    return false;
}

// The statement's words after the first, and what remains of the line.
struct Statement {
    int line;
    std::vector<std::string> words;
    bool more = false;  // words beyond those kept

    double Number(std::size_t at) const
    {
        if (at >= words.size())
            Fail(line, "too few values");
        double value = 0.0;
        if (!DecimalNumber(words[at], value))
            Fail(line, "'" + TextStart(words[at]) + "' is no number");
        return value;
    }

    // A whole number. One beyond what a double holds exactly reads as the
    // largest such, which each statement's range refuses with its reason.
    std::int64_t Whole(std::size_t at) const
    {
        const double value = Number(at);
        if (value != std::floor(value))
            Fail(line, "'" + TextStart(words[at]) + "' is no whole number");
        constexpr double exact = 9007199254740992.0;  // 2^53
        return static_cast<std::int64_t>(std::clamp(value, -exact, exact));
    }

    // A whole number from min to max; else `range` is the reason.
    std::int32_t Whole(std::size_t at, std::int64_t min, std::int64_t max, const std::string& range) const
    {
        const std::int64_t value = Whole(at);
        if (value < min || value > max)
            Fail(line, range);
        return static_cast<std::int32_t>(value);
    }

    void Point(std::size_t at, double point[3]) const
    {
        for (int i = 0; i < 3; ++i)
            point[i] = Number(at + i);
    }

    // Refuses a count of values outside min to max, showing the form.
    void Values(std::size_t min, std::size_t max, const char* form) const
    {
        if (words.size() < min || words.size() > max || more)
            Fail(line, std::string(words.size() < min ? "too few" : "too many") + " values: " + form);
    }

    // Removes a trailing "at <seconds>"; returns whether there was one.
    bool TakeTime(double& seconds)
    {
        if (words.size() < 2 || words[words.size() - 2] != "at")
            return false;
        seconds = Number(words.size() - 1);
        words.resize(words.size() - 2);
        return true;
    }

    // Removes a flag word wherever it is.
    bool TakeFlag(const std::string& flag)
    {
        auto found = std::find(words.begin(), words.end(), flag);
        if (found == words.end())
            return false;
        words.erase(found);
        return true;
    }
};

// The line after its first words, without the blanks around it: words are
// split at the same blanks everywhere.
std::string Rest(const std::string& text, std::size_t wordsBefore)
{
    std::size_t at = 0;
    for (std::size_t i = 0; i < wordsBefore; ++i) {
        at = text.find_first_not_of(blanks, at);
        at = text.find_first_of(blanks, at);
        if (at == std::string::npos)
            return std::string();
    }
    const std::size_t start = text.find_first_not_of(blanks, at);
    if (start == std::string::npos)
        return std::string();
    const std::size_t end = text.find_last_not_of(blanks);
    return text.substr(start, end - start + 1);
}

std::string InFolder(const std::string& folder, const std::string& path)
{
    const bool absolute = !path.empty() && (path[0] == '/' || path[0] == '\\' ||
                                            (path.size() > 1 && path[1] == ':'));
    if (absolute || folder.empty())
        return path;
    return folder + "/" + path;
}

std::int32_t LightType(const Statement& s, const std::string& word)
{
    if (word == "parallel")
        return AEGP_LightType_PARALLEL;
    if (word == "spot")
        return AEGP_LightType_SPOT;
    if (word == "point")
        return AEGP_LightType_POINT;
    if (word == "ambient")
        return AEGP_LightType_AMBIENT;
    Fail(s.line, "'" + TextStart(word) + "' is no light type (parallel, spot, point, ambient)");
}

void ParseLight(Scene& scene, Statement& s)
{
    const char* const form = "a light is: light <name> <type> <x y z> <target x y z> <intensity> <r g b>";
    if (s.more)
        Fail(s.line, form);
    double seconds = 0.0;
    const bool keyed = s.TakeTime(seconds);
    const bool shadows = s.TakeFlag("shadows");
    double cone[2] = {90.0, 50.0};
    auto coneWord = std::find(s.words.begin(), s.words.end(), "cone");
    if (coneWord != s.words.end()) {
        const std::size_t at = static_cast<std::size_t>(coneWord - s.words.begin());
        cone[0] = s.Number(at + 1);
        cone[1] = s.Number(at + 2);
        s.words.erase(coneWord, coneWord + std::min<std::ptrdiff_t>(3, s.words.end() - coneWord));
    }
    if (s.words.size() != 12)
        Fail(s.line, form);

    SceneLight light;
    light.name = s.words[0];
    light.type = LightType(s, s.words[1]);
    ScenePose pose;
    pose.seconds = seconds;
    s.Point(2, pose.position);
    s.Point(5, pose.target);
    light.intensity = s.Number(8);
    for (int i = 0; i < 3; ++i)
        light.color[i] = s.Number(9 + i);
    light.coneAngle = cone[0];
    light.coneFeather = cone[1];
    light.castsShadows = shadows;
    // A light that shines one way has no way to shine from its target.
    const bool aimed = light.type == AEGP_LightType_PARALLEL || light.type == AEGP_LightType_SPOT;
    if (aimed && std::equal(pose.position, pose.position + 3, pose.target))
        Fail(s.line, "light " + TextStart(light.name) + " is at its own target: it shines no way");

    auto found = std::find_if(scene.lights.begin(), scene.lights.end(),
                              [&](const SceneLight& l) { return l.name == light.name; });
    if (found == scene.lights.end()) {
        light.line = s.line;
        light.poses.push_back(pose);
        scene.lights.push_back(std::move(light));
        return;
    }
    if (!keyed || found->poses.empty())
        Fail(s.line, "a second line of light " + TextStart(light.name) + " needs 'at <seconds>'");
    // Keys hold positions and targets; the rest holds for every frame.
    if (light.type != found->type || light.intensity != found->intensity ||
        !std::equal(light.color, light.color + 3, found->color) || light.coneAngle != found->coneAngle ||
        light.coneFeather != found->coneFeather || light.castsShadows != found->castsShadows)
        Fail(s.line, "light " + TextStart(light.name) + " keeps the type, intensity, colour, cone and shadows of "
                     "line " + std::to_string(found->line) + ": its keys move it only");
    found->poses.push_back(pose);
}

void ParseCamera(Scene& scene, Statement& s)
{
    const char* const form = "a camera is: camera <x y z> <target x y z> <zoom>";
    if (s.more)
        Fail(s.line, form);
    double seconds = 0.0;
    const bool keyed = s.TakeTime(seconds);
    const bool orthographic = s.TakeFlag("orthographic");
    if (s.words.size() != 7)
        Fail(s.line, form);
    if (scene.camera.present && !keyed)
        Fail(s.line, "a second camera line needs 'at <seconds>'");
    ScenePose pose;
    pose.seconds = seconds;
    s.Point(0, pose.position);
    s.Point(3, pose.target);
    const double zoom = s.Number(6);
    if (zoom <= 0)
        Fail(s.line, "the zoom is a distance in pixels above 0");
    if (std::equal(pose.position, pose.position + 3, pose.target))
        Fail(s.line, "the camera is at its own target: it looks no way");
    // Keys hold positions and targets; the zoom holds for every frame.
    if (scene.camera.present && zoom != scene.camera.zoom)
        Fail(s.line, "the camera keeps the zoom of line " + std::to_string(scene.camera.line) +
                         ": its keys move it only");
    if (!scene.camera.present)
        scene.camera.line = s.line;
    scene.camera.present = true;
    scene.camera.orthographic = scene.camera.orthographic || orthographic;
    scene.camera.zoom = zoom;
    scene.camera.poses.push_back(pose);
}

void AddLayer(Scene& scene, const Statement& s, HostImage image)
{
    for (const SceneLayer& layer : scene.layers)
        if (layer.name == s.words[0])
            Fail(s.line, "a second layer named " + TextStart(s.words[0]));
    scene.layers.push_back({s.words[0], std::move(image)});
}

std::int32_t ImageSide(const Statement& s, std::size_t at)
{
    return s.Whole(at, 1, maxImageSide, "an image side is 1 to " + std::to_string(maxImageSide) + " pixels");
}

// The frame rate as written, a decimal (23.976) or a ratio (24000/1001),
// held exactly by the host's clock: frames of frameTicks ticks of
// 1 / timeScale seconds, at least 100 ticks, room for the times of
// motion-blur samples within a frame.
void ParseRate(Scene& scene, const Statement& s)
{
    const std::string& word = s.words.at(0);
    const auto digits = [](const std::string& text) {
        return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    const std::string range = "frames per second are 1 to 1000";
    const std::string inexact = "the host's clock cannot hold '" + TextStart(word) +
                                "' frames per second exactly (a frame of up to 10000 ticks): give a ratio "
                                "such as 24000/1001";
    std::uint64_t num = 0;
    std::uint64_t den = 1;
    const std::size_t slash = word.find('/');
    const std::size_t dot = word.find('.');
    std::string whole = word.substr(0, std::min(slash, dot));
    std::string fraction = slash != std::string::npos ? word.substr(slash + 1)
                           : dot != std::string::npos ? word.substr(dot + 1)
                                                      : std::string();
    const bool ratio = slash != std::string::npos;
    if (!digits(whole) || !digits(fraction) || (ratio && (whole.empty() || fraction.empty())) ||
        (ratio && dot != std::string::npos) || whole.size() + fraction.size() == 0) {
        s.Number(0);
        Fail(s.line, range + ", written as a decimal (23.976) or a ratio (24000/1001)");
    }
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    if (ratio) {
        fraction.erase(0, std::min(fraction.find_first_not_of('0'), fraction.size()));
        // Beyond 18 digits a side, the ratio is no rate of 1 to 1000 or no clock's.
        if (whole.size() > 18 || fraction.size() > 18)
            Fail(s.line, whole.size() > fraction.size() + 3 || fraction.empty() ? range : inexact);
        num = whole.empty() ? 0 : std::stoull(whole);
        den = fraction.empty() ? 0 : std::stoull(fraction);
    } else {
        fraction.erase(fraction.find_last_not_of('0') + 1);
        if (whole.size() > 4)
            Fail(s.line, range);
        // n / 10^k in lowest terms keeps at least 2^k or 5^k as its denominator.
        if (fraction.size() > 13)
            Fail(s.line, inexact);
        for (std::size_t i = 0; i < fraction.size(); ++i)
            den *= 10;
        num = (whole.empty() ? 0 : std::stoull(whole)) * den + (fraction.empty() ? 0 : std::stoull(fraction));
    }
    if (den == 0 || num < den || num / den > 1000 || (num / den == 1000 && num % den != 0))
        Fail(s.line, range);
    const std::uint64_t common = std::gcd(num, den);
    num /= common;
    den /= common;
    if (den > 10000)
        Fail(s.line, inexact);
    const std::uint64_t ticks = den * ((100 + den - 1) / den);
    scene.frameTicks = static_cast<std::int32_t>(ticks);
    scene.timeScale = static_cast<std::uint32_t>(num * (ticks / den));
}

// An image or composition of these sides, before its pixels are made.
void CheckSize(const Statement& s, std::int32_t width, std::int32_t height, const char* what)
{
    try {
        CheckImageSize(width, height, what);
    } catch (const std::runtime_error& refused) {
        Fail(s.line, refused.what());
    }
}

// A file's text as the lines are taken, a block at a time: an endless or
// huge input (a device, a pipe that never ends, a video named by mistake) is
// refused at its first bad line in the memory of a block and a line. A block
// is what one read gives, so a pipe's lines are taken as they come.
class FileText : public std::streambuf {
public:
    explicit FileText(int descriptor) : descriptor(descriptor) {}
    // The system's reason when a read failed, else 0.
    int Error() const { return error; }

protected:
    int_type underflow() override
    {
        for (;;) {
#ifdef _WIN32
            const int got = _read(descriptor, block, sizeof block);
#else
            const ssize_t got = read(descriptor, block, sizeof block);
#endif
            if (got > 0) {
                setg(block, block, block + got);
                return traits_type::to_int_type(block[0]);
            }
            if (got == 0)
                return traits_type::eof();
            if (errno != EINTR) {
                // Not the end: the reader reports the text could not be read.
                error = errno;
                throw std::runtime_error(std::strerror(error));
            }
        }
    }

private:
    int descriptor;
    int error = 0;
    char block[1 << 16];
};

}  // namespace

namespace {

// The ticks past a frame's start of the effect's last sample, in its own
// float arithmetic: the count read as a float and rounded, at most 200, and
// sample i at i / n of the shutter's fraction of a frame, truncated.
std::int64_t LastSample(std::int32_t frameTicks, double samples, float shutter)
{
    const float count = std::clamp(static_cast<float>(samples) + 0.5f, 1.0f, 200.0f);
    const unsigned n = static_cast<unsigned>(count);
    const float fraction = static_cast<float>(n - 1) * shutter / static_cast<float>(n);
    return static_cast<std::int64_t>(static_cast<float>(frameTicks) * fraction);
}

// The reach of the composition's shutter, held in hundredths of a degree,
// and of the effect's own; a frame where either is off.
std::int64_t CompositionReach(const Scene& scene, const EffectBlur& blur)
{
    if (!scene.motionBlur || !blur.compositionShutter)
        return scene.frameTicks;
    const float degrees = static_cast<float>(std::lround(scene.shutterAngle * 100.0)) / 100.0f;
    return std::max<std::int64_t>(scene.frameTicks, LastSample(scene.frameTicks, blur.samples, degrees / 360.0f) + 1);
}

std::int64_t OwnReach(const Scene& scene, const EffectBlur& blur)
{
    if (!blur.ownShutter)
        return scene.frameTicks;
    const float degrees = static_cast<float>(blur.ownAngle);
    return std::max<std::int64_t>(scene.frameTicks, LastSample(scene.frameTicks, blur.samples, degrees / 360.0f) + 1);
}

// "line 4", "lines 2 and 4", "lines 2, 3 and 4".
std::string LinesText(std::vector<int> lines)
{
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    std::string text = lines.size() == 1 ? "line " : "lines ";
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i == 0 ? "" : i + 1 == lines.size() ? " and " : ", ") + std::to_string(lines[i]);
    return text;
}

// Why frames first to last lie beyond the clock, or empty.
std::string FramesRefusal(const Scene& scene, std::int64_t first, std::int64_t last, const EffectBlur& blur)
{
    const std::int32_t minFrame = scene.MinFrame();
    const std::int32_t maxFrame = scene.MaxFrame(blur);
    if (first >= minFrame && last <= maxFrame)
        return std::string();
    std::string reason = "frames are " + std::to_string(minFrame) + " to " + std::to_string(maxFrame) +
                         ": the host's clock counts " + std::to_string(scene.frameTicks) +
                         " ticks a frame in 32 bits, which the effect reads as floats to tick " +
                         std::to_string(Scene::lastTick);
    const std::int64_t reach = scene.SampleReach(blur);
    if (reach > scene.frameTicks) {
        std::vector<int> lines;
        const auto add = [&lines](const std::vector<int>& more) { lines.insert(lines.end(), more.begin(), more.end()); };
        if (CompositionReach(scene, blur) == reach) {
            lines.push_back(scene.motionBlurLine);
            add(blur.choiceLines);
            add(blur.sampleLines);
        }
        if (OwnReach(scene, blur) == reach) {
            add(blur.choiceLines);
            add(blur.sampleLines);
            add(blur.angleLines);
        }
        reason += ", and the motion blur of " + LinesText(lines) + " reaches " + std::to_string(reach) +
                  " ticks past a frame's start";
    }
    return reason;
}

// Why an output pattern names no file, or empty.
std::string OutputNameRefusal(const std::string& output)
{
    if (output.empty())
        return "no output file";
    // A pattern names a file: a folder would get a hidden file named after
    // the extension.
    const std::size_t separator = output.find_last_of(separators);
    const std::string name = output.substr(separator == std::string::npos ? 0 : separator + 1);
    if (name.empty() || name == "." || name == "..")
        return "the output names a folder, not a file: " + TextStart(output);
    const std::string tooLong = PathTooLong(output);
    if (!tooLong.empty())
        return "the output " + TextStart(output) + " is too long: " + tooLong;
    return std::string();
}

// Gives the output the format of the bit depth where it names none, and the
// frame number where there are several frames; why it cannot, or empty. The
// bit depth is that of `bitsFrom`.
std::string SettleOutput(Scene& scene, const std::string& bitsFrom)
{
    // The output's format follows the bit depth; a PAM file of 16 bits takes
    // any, for builds without the libraries.
    const bool deep = scene.bitsPerChannel == 32;
    const bool pam = HasExtension(scene.output, ".pam");
    if (!pam && !HasExtension(scene.output, ".png") && !HasExtension(scene.output, ".exr"))
        scene.output += deep ? ".exr" : ".png";
    if (!pam && HasExtension(scene.output, ".exr") != deep)
        return "the output " + TextStart(scene.output) + " takes " + (deep ? "8 or 16 bits" : "32 bits") +
               ", not the " + std::to_string(scene.bitsPerChannel) + " of " + bitsFrom +
               ": 8 and 16 bits go to .png files, 32 bits to .exr files";
    if (scene.output.find('#') == std::string::npos && scene.firstFrame != scene.lastFrame)
        scene.output.insert(scene.output.size() - 4, "_####");
    // Refused here, before anything is set up, rather than at the first frame.
    for (std::int32_t frame : {scene.firstFrame, scene.lastFrame}) {
        const std::string path = scene.FramePath(frame);
        const std::string tooLong = PathTooLong(path);
        if (!tooLong.empty())
            return "the output " + TextStart(path) + " is too long: " + tooLong;
    }
    return std::string();
}

}  // namespace

std::int64_t Scene::SampleReach(const EffectBlur& blur) const
{
    return std::max(CompositionReach(*this, blur), OwnReach(*this, blur));
}

void Scene::CheckFrames(const EffectBlur& blur) const
{
    const std::string refused = FramesRefusal(*this, firstFrame, lastFrame, blur);
    if (!refused.empty())
        throw std::runtime_error("scene line " + std::to_string(framesLine) + ": " + refused);
}

void SetOutput(Scene& scene, const std::string& output, const std::string& bitsFrom)
{
    scene.output = output;
    scene.outputLine = 0;
    std::string refused = OutputNameRefusal(output);
    if (refused.empty())
        refused = SettleOutput(scene, bitsFrom);
    if (!refused.empty())
        throw std::runtime_error(refused);
}

std::string Scene::FramePath(std::int32_t frame) const
{
    std::string path = output;
    const std::size_t first = path.find('#');
    if (first == std::string::npos)
        return path;
    const std::size_t last = path.find_first_not_of('#', first);
    const std::size_t width = (last == std::string::npos ? path.size() : last) - first;
    std::string number = std::to_string(std::abs(frame));
    if (number.size() < width)
        number.insert(0, width - number.size(), '0');
    if (frame < 0)
        number.insert(0, 1, '-');
    return path.replace(first, width, number);
}

namespace {

// The first bytes of a text, cut before a UTF-8 continuation byte, never
// inside a character; the whole of a short one.
std::string Start(const std::string& text)
{
    constexpr std::size_t shown = 60;
    if (text.size() <= shown)
        return text;
    std::size_t cut = shown;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
}

}  // namespace

std::string TextStart(const std::string& text)
{
    const std::string start = Start(text);
    if (start.size() == text.size())
        return text;
    return start + "... (" + std::to_string(text.size()) + " bytes)";
}

bool DecimalNumber(const std::string& word, double& value)
{
    std::size_t at = 0;
    const auto sign = [&] {
        if (at < word.size() && (word[at] == '+' || word[at] == '-'))
            ++at;
    };
    const auto digits = [&] {
        const std::size_t from = at;
        while (at < word.size() && word[at] >= '0' && word[at] <= '9')
            ++at;
        return at - from;
    };
    sign();
    std::size_t mantissa = digits();
    if (at < word.size() && word[at] == '.') {
        ++at;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (at < word.size() && (word[at] == 'e' || word[at] == 'E')) {
        ++at;
        sign();
        if (digits() == 0)
            return false;
    }
    if (at != word.size())
        return false;
    // Read whatever the locale's decimal point.
    const char* first = word.data() + (word[0] == '+' ? 1 : 0);
    const std::from_chars_result read = std::from_chars(first, word.data() + word.size(), value);
    return read.ec == std::errc() && std::isfinite(value);
}

Scene ParseScene(std::istream& text, const std::string& folder)
{
    Scene scene;
    scene.output = "frame_####";
    std::string line;
    std::vector<std::string> words;
    int number = 0;
    std::int64_t frames[2] = {0, 0};
    int bitsLine = 0;
    std::int64_t region[4] = {0, 0, 0, 0};
    LineReader lines(text);
    while (lines.Next(line)) {
        ++number;
        // A NUL would end the value at it wherever the text is handed on.
        if (line.find('\0') != std::string::npos)
            Fail(number, "the line holds a NUL byte");
        if (line.size() > mostLineBytes)
            Fail(number, "the line runs past " + std::to_string(mostLineBytes) +
                             " bytes, longer than any statement: " + Start(line) + "...");
        // A byte-order mark may start a UTF-8 file.
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line.erase(0, 3);
        // A comment is a line of its own: '#' also stands in output patterns
        // and file names, so no statement ends in a comment.
        const std::size_t start = line.find_first_not_of(blanks);
        if (start == std::string::npos || line[start] == '#')
            continue;
        SplitWords(line, 1, words);
        const std::string command = words[0];
        // An output pattern and an image's file are the rest of the line,
        // not words.
        const bool rest = command == "output" || command == "image";
        const bool more = SplitWords(line, command == "output" ? 1 : rest ? 2 : mostWords + 1, words) && !rest;
        Statement s{number,
                    std::vector<std::string>(std::make_move_iterator(words.begin() + 1),
                                             std::make_move_iterator(words.end())),
                    more};
        // A parameter names a layer by a word, which '#' would make a comment.
        const bool layer = command == "image" || command == "checker" || command == "sky";
        if (layer && !s.words.empty() && s.words[0][0] == '#')
            Fail(number, "a layer's name cannot start with '#', which starts a comment");
        if (command != "output" && command != "image")
            for (const std::string& word : s.words)
                if (word[0] == '#')
                    Fail(number, "a comment is a line of its own, not the end of a statement");

        if (command == "size") {
            s.Values(2, 2, "size <width> <height>");
            scene.width = ImageSide(s, 0);
            scene.height = ImageSide(s, 1);
            CheckSize(s, scene.width, scene.height, "the composition");
        } else if (command == "pixel-aspect") {
            s.Values(2, 2, "pixel-aspect <num> <den>");
            const std::string range = "a pixel aspect is two whole numbers, 1 to 2147483647";
            const std::int32_t num = s.Whole(0, 1, 0x7FFFFFFF, range);
            const std::int32_t den = s.Whole(1, 1, 0x7FFFFFFF, range);
            scene.pixelAspect = {num, static_cast<std::uint32_t>(den)};
        } else if (command == "fps") {
            s.Values(1, 1, "fps <frames per second>");
            ParseRate(scene, s);
        } else if (command == "frames") {
            s.Values(2, 2, "frames <first> <last>");
            frames[0] = s.Whole(0);
            frames[1] = s.Whole(1);
            if (frames[1] < frames[0])
                Fail(number, "the last frame comes before the first");
            scene.framesLine = number;
        } else if (command == "bits") {
            s.Values(1, 1, "bits <8|16|32>");
            const std::int64_t bits = s.Whole(0);
            if (bits != 8 && bits != 16 && bits != 32)
                Fail(number, "bits per channel are 8, 16 or 32");
            scene.bitsPerChannel = static_cast<std::int32_t>(bits);
            bitsLine = number;
        } else if (command == "downsample") {
            s.Values(1, 2, "downsample <x> [<y>]");
            const std::string range = "a downsample factor is 1 to 64";
            scene.downsampleX = s.Whole(0, 1, 64, range);
            scene.downsampleY = s.words.size() == 2 ? s.Whole(1, 1, 64, range) : scene.downsampleX;
        } else if (command == "region") {
            s.Values(4, 4, "region <left> <top> <right> <bottom>");
            for (std::size_t i = 0; i < 4; ++i)
                region[i] = s.Whole(i);
            scene.regionLine = number;
        } else if (command == "output") {
            scene.output = Rest(line, 1);
            scene.outputLine = number;
            const std::string refused = OutputNameRefusal(scene.output);
            if (!refused.empty())
                Fail(number, refused);
        } else if (command == "motion-blur") {
            s.Values(1, 2, "motion-blur <shutter angle> [<phase>]");
            scene.motionBlur = true;
            scene.motionBlurLine = number;
            scene.shutterAngle = s.Number(0);
            if (s.words.size() > 1)
                scene.shutterPhase = s.Number(1);
            // A composition's range.
            if (scene.shutterAngle < 0 || scene.shutterAngle > 720 || scene.shutterPhase < -360 ||
                scene.shutterPhase > 360)
                Fail(number, "a shutter angle is 0 to 720 degrees, its phase -360 to 360");
        } else if (command == "image") {
            const std::string file = Rest(line, 2);
            if (file.empty())
                Fail(number, "too few values: image <name> <file>");
            const std::string path = InFolder(folder, file);
            const std::string tooLong = PathTooLong(path);
            if (!tooLong.empty())
                Fail(number, "cannot open " + TextStart(path) + ": " + tooLong);
            HostImage image;
            try {
                image = ReadImage(path);
            } catch (const std::runtime_error& failure) {
                Fail(number, failure.what());
            }
            AddLayer(scene, s, std::move(image));
        } else if (command == "checker") {
            s.Values(11, 11, "checker <name> <w> <h> <columns> <rows> <r g b> <r g b>");
            const float first[3] = {static_cast<float>(s.Number(5)), static_cast<float>(s.Number(6)),
                                    static_cast<float>(s.Number(7))};
            const float second[3] = {static_cast<float>(s.Number(8)), static_cast<float>(s.Number(9)),
                                     static_cast<float>(s.Number(10))};
            const std::int32_t width = ImageSide(s, 1);
            const std::int32_t height = ImageSide(s, 2);
            CheckSize(s, width, height, "the layer");
            // A square is a pixel or more.
            const std::string squares = "a checker has 1 to its width of columns and 1 to its height of rows";
            const std::int32_t columns = s.Whole(3, 1, width, squares);
            const std::int32_t rows = s.Whole(4, 1, height, squares);
            AddLayer(scene, s, CheckerImage(width, height, columns, rows, first, second));
        } else if (command == "sky") {
            s.Values(3, 3, "sky <name> <w> <h>");
            CheckSize(s, ImageSide(s, 1), ImageSide(s, 2), "the layer");
            AddLayer(scene, s, SkyImage(ImageSide(s, 1), ImageSide(s, 2)));
        } else if (command == "camera") {
            ParseCamera(scene, s);
        } else if (command == "light") {
            ParseLight(scene, s);
        } else if (command == "param") {
            SceneParam param;
            param.line = number;
            s.Values(2, 7, "param <id or name> <values...> [at <s>]");
            param.keyframe = s.TakeTime(param.seconds);
            s.Values(2, 5, "param <id or name> <values...> [at <s>]");
            param.parameter = s.words[0];
            param.values.assign(s.words.begin() + 1, s.words.end());
            scene.params.push_back(std::move(param));
        } else {
            Fail(number, "not understood: " + TextStart(line));
        }
    }
    if (text.bad())
        Fail(number + 1, "the text could not be read");

    // The clock holds the times of the frames once the rate is known; how
    // far their samples reach past them, once the effect's values are.
    const std::string outside = FramesRefusal(scene, frames[0], frames[1], EffectBlur());
    if (!outside.empty())
        Fail(scene.framesLine, outside);
    scene.firstFrame = static_cast<std::int32_t>(frames[0]);
    scene.lastFrame = static_cast<std::int32_t>(frames[1]);

    if (scene.regionLine != 0) {
        if (region[0] < 0 || region[1] < 0 || region[0] >= region[2] || region[1] >= region[3] ||
            region[2] > scene.width || region[3] > scene.height)
            Fail(scene.regionLine, "a region is a rectangle within the frame: left top right bottom");
        scene.region = {static_cast<std::int32_t>(region[0]), static_cast<std::int32_t>(region[1]),
                        static_cast<std::int32_t>(region[2]), static_cast<std::int32_t>(region[3])};
    }

    const std::string refused =
        SettleOutput(scene, bitsLine ? "line " + std::to_string(bitsLine) : std::string("the default"));
    if (!refused.empty())
        Fail(scene.outputLine, refused);
    return scene;
}

std::string PathTooLong(const std::string& path)
{
    constexpr std::size_t mostName = 255;
    constexpr std::size_t mostPath = 4095;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find_first_of(separators, start), path.size());
        if (end - start > mostName)
            return "a name in it has " + std::to_string(end - start) + " bytes, over the " +
                   std::to_string(mostName) + " a name may have";
        start = end + 1;
    }
    if (path.size() > mostPath)
        return "it has " + std::to_string(path.size()) + " bytes, over the " + std::to_string(mostPath) +
               " a path may have";
    return std::string();
}

Scene LoadScene(const std::string& path)
{
    const auto fail = [&](const std::string& reason) {
        throw std::runtime_error("cannot read scene " + (path.empty() ? std::string("''") : path) + ": " +
                                 reason);
    };
    std::error_code error;
    const std::filesystem::file_type type = std::filesystem::status(path, error).type();
    if (type == std::filesystem::file_type::directory)
        fail("it is a folder, not a file");
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file)
        fail(std::strerror(errno));
#ifdef _WIN32
    FileText text(_fileno(file.get()));
#else
    FileText text(fileno(file.get()));
#endif
    std::istream in(&text);
    // A pipe or the standard input has no folder of its own.
    const std::size_t slash = path.find_last_of("/\\");
    const bool inFolder = type == std::filesystem::file_type::regular && slash != std::string::npos;
    try {
        return ParseScene(in, inFolder ? path.substr(0, slash) : std::string());
    } catch (const std::runtime_error&) {
        // The lines before were read; what ended the text is the reason.
        if (text.Error() != 0)
            fail(std::strerror(text.Error()));
        throw;
    }
}

}  // namespace headless
