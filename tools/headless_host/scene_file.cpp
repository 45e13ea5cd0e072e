/*
 * Turns the text of a scene into a Scene, or raises std::runtime_error, with the line number where
 * one applies. LoadScene reads a whole file into memory and hands it to ParseScene, which takes it
 * line by line through ReadLine, splits each line into a command and a Statement, and lets the
 * Statement's methods check and convert the values. Statements fill the Scene as they come; checks
 * that need several of them, such as the region against the size, wait until the text has ended.
 * FramePath then turns the output pattern into the file name of a frame.
 */
#include "scene_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <istream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "image_file.h"
#include "procedural_images.h"

namespace headless {

// Goes through the same parser as a scene file, so it must keep the same rules: the .png output
// fits 8 bits, while 32 would need .exr.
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

// Being noreturn lets functions such as LightType end in it without a return value.
[[noreturn]] void Fail(int line, const std::string& what)
{
    throw std::runtime_error("scene line " + std::to_string(line) + ": " + what);
}

// Reads one line ended by LF, CR or CR LF, or by the end of the text; false
// when there was none.
bool ReadLine(std::istream& text, std::string& line)
{
    line.clear();
    std::streambuf* in = text.rdbuf();
    // The end-of-file bit set by an earlier call stops here, so a last line without a line end is
    // returned once and then reading ends.
    if (!in || !text.good())
        return false;
    bool any = false;
    // Reading straight from the buffer bypasses the stream's own handling of exceptions, so they
    // become badbit here, which ParseScene can tell from a plain end of text.
    try {
        for (;;) {
            const int c = in->sbumpc();
            if (c == std::char_traits<char>::eof()) {
                text.setstate(std::ios::eofbit);
                return any;
            }
            any = true;
            if (c == '\n')
                return true;
            if (c == '\r') {
                // Peeks first: after a lone CR the next character stays in the buffer for the next
                // line.
                if (in->sgetc() == '\n')
                    in->sbumpc();
                return true;
            }
            line += static_cast<char>(c);
        }
    } catch (...) {
        text.setstate(std::ios::badbit);
        return false;
    }
}

// The statement's words after the first, and what remains of the line.
struct Statement {
    int line;
    std::vector<std::string> words;

    // Index 0 is the word after the command. strtod must use up the whole word: '12px' stops at
    // 'p' and is refused, as are 'nan', 'inf' and an overflowing 1e999, while '1e3' gives 1000.
    double Number(std::size_t at) const
    {
        if (at >= words.size())
            Fail(line, "too few values");
        char* end = nullptr;
        const double value = std::strtod(words[at].c_str(), &end);
        if (*end != '\0' || !std::isfinite(value))
            Fail(line, "'" + TextStart(words[at]) + "' is no number");
        return value;
    }

    std::int32_t Integer(std::size_t at) const
    {
        const double value = Number(at);
        // The bound of 1e9 keeps the cast below within 32 bits. '3.0' passes as 3, '3.5' does not.
        if (value != std::floor(value) || std::fabs(value) > 1e9)
            Fail(line, "'" + TextStart(words[at]) + "' is no whole number");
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
        if (words.size() < min || words.size() > max)
            Fail(line, std::string(words.size() < min ? "too few" : "too many") + " values: " + form);
    }

    // Removes a trailing "at <seconds>"; returns whether there was one.
    bool TakeTime(double& seconds)
    {
        // 'Radius 130 at 2' leaves 'Radius 130' and gives 2 seconds. Without 'at' in the
        // second-last place, seconds stays as the caller set it.
        if (words.size() < 2 || words[words.size() - 2] != "at")
            return false;
        seconds = Number(words.size() - 1);
        words.resize(words.size() - 2);
        return true;
    }

    // Removes a flag word wherever it is.
    bool TakeFlag(const std::string& flag)
    {
        // Only the first match goes; a repeated flag stays among the words and is then counted as
        // a value.
        auto found = std::find(words.begin(), words.end(), flag);
        if (found == words.end())
            return false;
        words.erase(found);
        return true;
    }
};

// Returns the text after that many words with its inner spaces kept, which the split words would
// lose: 'output my file.png' with 1 gives 'my file.png'. Empty when nothing follows.
std::string Rest(const std::string& text, std::size_t wordsBefore)
{
    std::size_t at = 0;
    for (std::size_t i = 0; i < wordsBefore; ++i) {
        // If the text runs out here, the next search starts at npos, finds nothing either, and the
        // loop returns.
        at = text.find_first_not_of(" \t", at);
        at = text.find_first_of(" \t", at);
        if (at == std::string::npos)
            return std::string();
    }
    const std::size_t start = text.find_first_not_of(" \t", at);
    if (start == std::string::npos)
        return std::string();
    const std::size_t end = text.find_last_not_of(" \t\r");
    return text.substr(start, end - start + 1);
}

// Keeps a path that starts with a slash, a backslash or a drive such as 'C:'; others are taken
// from the given folder.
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

// Reads a new light, or a further pose of one already named. The optional words are taken out
// first, so that the rest can be counted and read by position: name, type, two points, intensity
// and colour make 12.
void ParseLight(Scene& scene, Statement& s)
{
    double seconds = 0.0;
    const bool keyed = s.TakeTime(seconds);
    const bool shadows = s.TakeFlag("shadows");
    double cone[2] = {90.0, 50.0};
    auto coneWord = std::find(s.words.begin(), s.words.end(), "cone");
    if (coneWord != s.words.end()) {
        const std::size_t at = static_cast<std::size_t>(coneWord - s.words.begin());
        cone[0] = s.Number(at + 1);
        cone[1] = s.Number(at + 2);
        // Number has refused a missing angle by now, so 'cone' and its two values are there to be
        // erased.
        s.words.erase(coneWord, coneWord + std::min<std::ptrdiff_t>(3, s.words.end() - coneWord));
    }
    if (s.words.size() != 12)
        Fail(s.line, "a light is: light <name> <type> <x y z> <target x y z> <intensity> <r g b>");

    auto found = std::find_if(scene.lights.begin(), scene.lights.end(),
                              [&](const SceneLight& l) { return l.name == s.words[0]; });
    if (found == scene.lights.end()) {
        // Added before its values are checked: a failure throws out of ParseScene, and the
        // unfinished scene goes with it.
        scene.lights.emplace_back();
        found = scene.lights.end() - 1;
        found->name = s.words[0];
    } else if (!keyed || found->poses.empty()) {
        // Only the first line of a light may leave out its time, which then counts as 0 seconds.
        Fail(s.line, "a second line of light " + TextStart(s.words[0]) + " needs 'at <seconds>'");
    }
    SceneLight& light = *found;
    // Only the pose is kept for each line. Type, intensity, colour, cone and shadows belong to the
    // whole light, so its last line decides them.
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
    // Poses stay in the order of the text; they are not sorted by time here.
    light.poses.push_back(pose);
}

void ParseCamera(Scene& scene, Statement& s)
{
    double seconds = 0.0;
    const bool keyed = s.TakeTime(seconds);
    const bool orthographic = s.TakeFlag("orthographic");
    if (s.words.size() != 7)
        Fail(s.line, "a camera is: camera <x y z> <target x y z> <zoom>");
    if (scene.camera.present && !keyed)
        Fail(s.line, "a second camera line needs 'at <seconds>'");
    ScenePose pose;
    pose.seconds = seconds;
    s.Point(0, pose.position);
    s.Point(3, pose.target);
    scene.camera.present = true;
    // Once one line has said 'orthographic' it holds for the camera, and later lines need not
    // repeat it. The zoom is that of the last line.
    scene.camera.orthographic = scene.camera.orthographic || orthographic;
    scene.camera.zoom = s.Number(6);
    if (scene.camera.zoom <= 0)
        Fail(s.line, "the zoom is a distance in pixels above 0");
    scene.camera.poses.push_back(pose);
}

// Images, checkers and skies are all added here, so a name is unique across the three kinds.
void AddLayer(Scene& scene, const Statement& s, HostImage image)
{
    for (const SceneLayer& layer : scene.layers)
        if (layer.name == s.words[0])
            Fail(s.line, "a second layer named " + TextStart(s.words[0]));
    scene.layers.push_back({s.words[0], std::move(image)});
}

std::int32_t ImageSide(const Statement& s, std::size_t at)
{
    const std::int32_t side = s.Integer(at);
    if (side < 1 || side > maxImageSide)
        Fail(s.line, "an image side is 1 to " + std::to_string(maxImageSide) + " pixels");
    return side;
}

// An image or composition of these sides, before its pixels are made.
void CheckSize(const Statement& s, std::int32_t width, std::int32_t height, const char* what)
{
    // CheckImageSize knows nothing of lines, so its refusal is raised again with the statement's
    // line number.
    try {
        CheckImageSize(width, height, what);
    } catch (const std::runtime_error& refused) {
        Fail(s.line, refused.what());
    }
}

}  // namespace

// Fills the first run of '#' with the frame number, padded with zeros to the length of the run:
// 'a_####.png' gives 'a_0007.png' for frame 7. A longer number is written in full, and a pattern
// without '#' comes back unchanged.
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
    // The sign goes in after the padding, so it stands before the zeros and adds to the width: -7
    // gives '-0007'.
    if (frame < 0)
        number.insert(0, 1, '-');
    return path.replace(first, width, number);
}

// Keeps error messages short when the scene holds very long words: at most 60 bytes are shown,
// followed by the full size.
std::string TextStart(const std::string& text)
{
    constexpr std::size_t shown = 60;
    if (text.size() <= shown)
        return text;
    // Cut before a UTF-8 continuation byte, never inside a character.
    std::size_t cut = shown;
    // Continuation bytes have the bit form 10xxxxxx. text[cut] is the first byte left out, so the
    // cut moves back to where its character starts.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut) + "... (" + std::to_string(text.size()) + " bytes)";
}

// For single settings such as size or fps a later line replaces an earlier one, while layers,
// lights and parameters add up. Relative image paths start from folder.
Scene ParseScene(std::istream& text, const std::string& folder)
{
    Scene scene;
    scene.output = "frame_####";
    std::string line;
    int number = 0;
    while (ReadLine(text, line)) {
        // Counts blank and comment lines too, so that messages give the line's true place in the
        // text.
        ++number;
        // A byte-order mark may start a UTF-8 file.
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line.erase(0, 3);
        // A comment is a line of its own: '#' also stands in output patterns
        // and file names, so no statement ends in a comment.
        std::istringstream words(line);
        std::string command;
        // A blank line yields no command and is skipped like a comment.
        if (!(words >> command) || command[0] == '#')
            continue;
        Statement s{number, {}};
        for (std::string word; words >> word;)
            s.words.push_back(word);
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
            const std::int32_t num = s.Integer(0);
            const std::int32_t den = s.Integer(1);
            if (num < 1 || den < 1)
                Fail(number, "a pixel aspect is two whole numbers above 0");
            scene.pixelAspect = {num, static_cast<std::uint32_t>(den)};
        } else if (command == "fps") {
            s.Values(1, 1, "fps <frames per second>");
            scene.fps = s.Number(0);
            if (scene.fps < 1 || scene.fps > 1000)
                Fail(number, "frames per second are 1 to 1000");
        } else if (command == "frames") {
            s.Values(2, 2, "frames <first> <last>");
            scene.firstFrame = s.Integer(0);
            scene.lastFrame = s.Integer(1);
            if (scene.lastFrame < scene.firstFrame)
                Fail(number, "the last frame comes before the first");
            // The first frame is not above the last here, so these two tests bound both.
            if (scene.firstFrame < -maxSceneFrame || scene.lastFrame > maxSceneFrame)
                Fail(number, "frames are -" + std::to_string(maxSceneFrame) + " to " +
                                 std::to_string(maxSceneFrame) + ": the host's clock counts " +
                                 std::to_string(sceneFrameTicks) + " ticks a frame in 32 bits");
        } else if (command == "bits") {
            s.Values(1, 1, "bits <8|16|32>");
            scene.bitsPerChannel = s.Integer(0);
            if (scene.bitsPerChannel != 8 && scene.bitsPerChannel != 16 && scene.bitsPerChannel != 32)
                Fail(number, "bits per channel are 8, 16 or 32");
        } else if (command == "downsample") {
            s.Values(1, 2, "downsample <x> [<y>]");
            scene.downsampleX = s.Integer(0);
            // A single factor serves both directions: 'downsample 2' means 2 by 2.
            scene.downsampleY = s.words.size() == 2 ? s.Integer(1) : scene.downsampleX;
            if (scene.downsampleX < 1 || scene.downsampleY < 1 || scene.downsampleX > 64 ||
                scene.downsampleY > 64)
                Fail(number, "a downsample factor is 1 to 64");
        } else if (command == "region") {
            s.Values(4, 4, "region <left> <top> <right> <bottom>");
            scene.region = {s.Integer(0), s.Integer(1), s.Integer(2), s.Integer(3)};
            // The rectangle is checked after the loop, since a size statement may still follow. A
            // line number other than 0 also marks that a region was given.
            scene.regionLine = number;
        } else if (command == "output") {
            // Taken from the raw line, so the file name may contain spaces.
            scene.output = Rest(line, 1);
            if (scene.output.empty())
                Fail(number, "no output file");
        } else if (command == "motion-blur") {
            s.Values(1, 2, "motion-blur <shutter angle> [<phase>]");
            scene.motionBlur = true;
            scene.shutterAngle = s.Number(0);
            if (s.words.size() > 1)
                scene.shutterPhase = s.Number(1);
            // A composition's range.
            if (scene.shutterAngle < 0 || scene.shutterAngle > 720 || scene.shutterPhase < -360 ||
                scene.shutterPhase > 360)
                Fail(number, "a shutter angle is 0 to 720 degrees, its phase -360 to 360");
        } else if (command == "image") {
            // There is no upper limit because a file name with spaces splits into several words;
            // Rest takes it whole from the line, after the command and the layer's name.
            s.Values(2, SIZE_MAX, "image <name> <file>");
            HostImage image;
            try {
                image = ReadImage(InFolder(folder, Rest(line, 2)));
            } catch (const std::runtime_error& failure) {
                Fail(number, failure.what());
            }
            AddLayer(scene, s, std::move(image));
        } else if (command == "checker") {
            s.Values(11, 11, "checker <name> <w> <h> <columns> <rows> <r g b> <r g b>");
            // Words 0 to 4 are the name, the two sides and the two counts, so the colours start at
            // 5 and 8.
            const float first[3] = {static_cast<float>(s.Number(5)), static_cast<float>(s.Number(6)),
                                    static_cast<float>(s.Number(7))};
            const float second[3] = {static_cast<float>(s.Number(8)), static_cast<float>(s.Number(9)),
                                     static_cast<float>(s.Number(10))};
            CheckSize(s, ImageSide(s, 1), ImageSide(s, 2), "the layer");
            AddLayer(scene, s, CheckerImage(ImageSide(s, 1), ImageSide(s, 2), s.Integer(3), s.Integer(4),
                                            first, second));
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
            // The time comes off first, so that Values counts only the parameter and its one to
            // four values.
            param.keyframe = s.TakeTime(param.seconds);
            s.Values(2, 5, "param <id or name> <values...> [at <s>]");
            param.parameter = s.words[0];
            // Values stay text, since one may be a layer's name, as with Diffuse_Layer in the
            // built-in scene.
            param.values.assign(s.words.begin() + 1, s.words.end());
            scene.params.push_back(param);
        } else {
            Fail(number, "not understood: " + TextStart(line));
        }
    }
    // ReadLine returns false both at the end and on a failed read; badbit tells them apart. The
    // failed line was never counted, hence the + 1.
    if (text.bad())
        Fail(number + 1, "the text could not be read");

    const PF_LRect& r = scene.region;
    // Right and bottom may equal the frame's sides: 0 0 640 360 passes for a frame of 640 by 360.
    // An empty rectangle is refused.
    if (scene.regionLine != 0 &&
        (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || r.right > scene.width ||
         r.bottom > scene.height))
        Fail(scene.regionLine, "a region is a rectangle within the frame: left top right bottom");

    // The output's format follows the bit depth; a PAM file of 16 bits takes
    // any, for builds without the libraries.
    const bool deep = scene.bitsPerChannel == 32;
    const bool pam = HasExtension(scene.output, ".pam");
    // A name without a known extension gets the one that fits: the default 'frame_####' becomes
    // 'frame_####.png' at 8 bits.
    if (!pam && !HasExtension(scene.output, ".png") && !HasExtension(scene.output, ".exr"))
        scene.output += deep ? ".exr" : ".png";
    if (!pam && HasExtension(scene.output, ".exr") != deep)
        throw std::runtime_error("scene output " + scene.output +
                                 ": 8 and 16 bits go to .png files, 32 bits to .exr files");
    // Several frames need a name each. One of the three extensions is present by now, each 4
    // characters long, so 'sphere.png' becomes 'sphere_####.png'.
    if (scene.output.find('#') == std::string::npos && scene.firstFrame != scene.lastFrame)
        scene.output.insert(scene.output.size() - 4, "_####");
    return scene;
}

Scene LoadScene(const std::string& path)
{
    const auto fail = [&](const std::string& reason) {
        throw std::runtime_error("cannot read scene " + (path.empty() ? std::string("''") : path) + ": " +
                                 reason);
    };
    std::error_code error;
    // Some systems let fopen open a folder and fail only on reading. With the error code this call
    // does not throw, and a path that does not exist is left for fopen to report.
    if (std::filesystem::is_directory(path, error))
        fail("it is a folder, not a file");
    // Binary mode leaves the line ends for ReadLine to interpret, and the pointer closes the file
    // also when fail throws.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file)
        fail(std::strerror(errno));
    std::string text;
    char buffer[1 << 16];
    std::size_t read;
    while ((read = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        text.append(buffer, read);
    // fread returns 0 at the end of the file as well as on an error, so the loop's end alone does
    // not prove that all was read.
    if (std::ferror(file.get()))
        fail(std::strerror(errno));
    std::istringstream in(std::move(text));
    const std::size_t slash = path.find_last_of("/\\");
    // For 'scenes/a.txt' the folder is 'scenes'; a bare file name gives an empty one, and image
    // paths are then used as written.
    return ParseScene(in, slash == std::string::npos ? std::string() : path.substr(0, slash));
}

}  // namespace headless
