#include "scene_file.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <istream>
#include <sstream>
#include <stdexcept>

#include "image_file.h"
#include "procedural_images.h"

namespace headless {

const char* const defaultSceneText = R"(# The built-in scene: a textured sphere lit from the upper left, in a sky.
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

// The statement's words after the first, and what remains of the line.
struct Statement {
    int line;
    std::vector<std::string> words;

    double Number(std::size_t at) const
    {
        if (at >= words.size())
            Fail(line, "too few values");
        char* end = nullptr;
        const double value = std::strtod(words[at].c_str(), &end);
        if (*end != '\0' || !std::isfinite(value))
            Fail(line, "'" + words[at] + "' is no number");
        return value;
    }

    std::int32_t Integer(std::size_t at) const
    {
        const double value = Number(at);
        if (value != std::floor(value) || std::fabs(value) > 1e9)
            Fail(line, "'" + words[at] + "' is no whole number");
        return static_cast<std::int32_t>(value);
    }

    void Point(std::size_t at, double point[3]) const
    {
        for (int i = 0; i < 3; ++i)
            point[i] = Number(at + i);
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

std::string Rest(const std::string& text, std::size_t wordsBefore)
{
    std::size_t at = 0;
    for (std::size_t i = 0; i < wordsBefore; ++i) {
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
    Fail(s.line, "'" + word + "' is no light type (parallel, spot, point, ambient)");
}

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
        s.words.erase(coneWord, coneWord + std::min<std::ptrdiff_t>(3, s.words.end() - coneWord));
    }
    if (s.words.size() != 12)
        Fail(s.line, "a light is: light <name> <type> <x y z> <target x y z> <intensity> <r g b>");

    auto found = std::find_if(scene.lights.begin(), scene.lights.end(),
                              [&](const SceneLight& l) { return l.name == s.words[0]; });
    if (found == scene.lights.end()) {
        scene.lights.emplace_back();
        found = scene.lights.end() - 1;
        found->name = s.words[0];
    } else if (!keyed || found->poses.empty()) {
        Fail(s.line, "a second line of light " + s.words[0] + " needs 'at <seconds>'");
    }
    SceneLight& light = *found;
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
    scene.camera.orthographic = scene.camera.orthographic || orthographic;
    scene.camera.zoom = s.Number(6);
    if (scene.camera.zoom <= 0)
        Fail(s.line, "the zoom is a distance in pixels above 0");
    scene.camera.poses.push_back(pose);
}

void AddLayer(Scene& scene, const Statement& s, HostImage image)
{
    for (const SceneLayer& layer : scene.layers)
        if (layer.name == s.words[0])
            Fail(s.line, "a second layer named " + s.words[0]);
    scene.layers.push_back({s.words[0], std::move(image)});
}

std::int32_t ImageSide(const Statement& s, std::size_t at)
{
    const std::int32_t side = s.Integer(at);
    if (side < 1 || side > 16384)
        Fail(s.line, "an image side is 1 to 16384 pixels");
    return side;
}

}  // namespace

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

Scene ParseScene(std::istream& text, const std::string& folder)
{
    Scene scene;
    scene.output = "frame_####";
    std::string line;
    int number = 0;
    while (std::getline(text, line)) {
        ++number;
        // A comment is a line of its own: '#' also stands in output patterns.
        std::istringstream words(line);
        std::string command;
        if (!(words >> command) || command[0] == '#')
            continue;
        Statement s{number, {}};
        for (std::string word; words >> word;)
            s.words.push_back(word);

        if (command == "size") {
            scene.width = ImageSide(s, 0);
            scene.height = ImageSide(s, 1);
        } else if (command == "pixel-aspect") {
            const std::int32_t num = s.Integer(0);
            const std::int32_t den = s.Integer(1);
            if (num < 1 || den < 1)
                Fail(number, "a pixel aspect is two whole numbers above 0");
            scene.pixelAspect = {num, static_cast<std::uint32_t>(den)};
        } else if (command == "fps") {
            scene.fps = s.Number(0);
            if (scene.fps < 1 || scene.fps > 1000)
                Fail(number, "frames per second are 1 to 1000");
        } else if (command == "frames") {
            scene.firstFrame = s.Integer(0);
            scene.lastFrame = s.Integer(1);
            if (scene.lastFrame < scene.firstFrame)
                Fail(number, "the last frame comes before the first");
        } else if (command == "bits") {
            scene.bitsPerChannel = s.Integer(0);
            if (scene.bitsPerChannel != 8 && scene.bitsPerChannel != 16 && scene.bitsPerChannel != 32)
                Fail(number, "bits per channel are 8, 16 or 32");
        } else if (command == "downsample" && (s.words.size() == 1 || s.words.size() == 2)) {
            scene.downsampleX = s.Integer(0);
            scene.downsampleY = s.words.size() == 2 ? s.Integer(1) : scene.downsampleX;
            if (scene.downsampleX < 1 || scene.downsampleY < 1 || scene.downsampleX > 64 ||
                scene.downsampleY > 64)
                Fail(number, "a downsample factor is 1 to 64");
        } else if (command == "region" && s.words.size() == 4) {
            scene.region = {s.Integer(0), s.Integer(1), s.Integer(2), s.Integer(3)};
            scene.regionLine = number;
        } else if (command == "output") {
            scene.output = Rest(line, 1);
            if (scene.output.empty())
                Fail(number, "no output file");
        } else if (command == "motion-blur") {
            scene.motionBlur = true;
            scene.shutterAngle = s.Number(0);
            if (s.words.size() > 1)
                scene.shutterPhase = s.Number(1);
        } else if (command == "image" && s.words.size() >= 2) {
            AddLayer(scene, s, ReadImage(InFolder(folder, Rest(line, 2))));
        } else if (command == "checker" && s.words.size() == 11) {
            const float first[3] = {static_cast<float>(s.Number(5)), static_cast<float>(s.Number(6)),
                                    static_cast<float>(s.Number(7))};
            const float second[3] = {static_cast<float>(s.Number(8)), static_cast<float>(s.Number(9)),
                                     static_cast<float>(s.Number(10))};
            AddLayer(scene, s, CheckerImage(ImageSide(s, 1), ImageSide(s, 2), s.Integer(3), s.Integer(4),
                                            first, second));
        } else if (command == "sky" && s.words.size() == 3) {
            AddLayer(scene, s, SkyImage(ImageSide(s, 1), ImageSide(s, 2)));
        } else if (command == "camera") {
            ParseCamera(scene, s);
        } else if (command == "light") {
            ParseLight(scene, s);
        } else if (command == "param" && s.words.size() >= 2) {
            SceneParam param;
            param.line = number;
            param.keyframe = s.TakeTime(param.seconds);
            param.parameter = s.words[0];
            param.values.assign(s.words.begin() + 1, s.words.end());
            if (param.values.empty())
                Fail(number, "no value");
            scene.params.push_back(param);
        } else {
            Fail(number, "not understood: " + line);
        }
    }

    const PF_LRect& r = scene.region;
    if (scene.regionLine != 0 &&
        (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || r.right > scene.width ||
         r.bottom > scene.height))
        Fail(scene.regionLine, "a region is a rectangle within the frame: left top right bottom");

    // The output's format follows the bit depth; a PAM file of 16 bits takes
    // any, for builds without the libraries.
    const bool deep = scene.bitsPerChannel == 32;
    const bool pam = HasExtension(scene.output, ".pam");
    if (!pam && !HasExtension(scene.output, ".png") && !HasExtension(scene.output, ".exr"))
        scene.output += deep ? ".exr" : ".png";
    if (!pam && HasExtension(scene.output, ".exr") != deep)
        throw std::runtime_error("scene output " + scene.output +
                                 ": 8 and 16 bits go to .png files, 32 bits to .exr files");
    if (scene.output.find('#') == std::string::npos && scene.firstFrame != scene.lastFrame)
        scene.output.insert(scene.output.size() - 4, "_####");
    return scene;
}

Scene LoadScene(const std::string& path)
{
    std::ifstream file(path);
    if (!file)
        throw std::runtime_error("cannot read " + path);
    const std::size_t slash = path.find_last_of("/\\");
    return ParseScene(file, slash == std::string::npos ? std::string() : path.substr(0, slash));
}

}  // namespace headless
