#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "composition.h"

namespace headless {

// A scene for the headless host to render: the composition, its layers,
// camera and lights, the effect's parameter values, the frames and where they
// go. Read from a scene file, one statement a line (see README.md).

struct ScenePose {
    double seconds = 0.0;  // of the composition; ignored without keys
    double position[3] = {0, 0, 0};
    double target[3] = {0, 0, 0};
};

struct SceneCamera {
    bool present = false;
    int line = 0;  // the first
    bool orthographic = false;  // on any of its lines
    double zoom = 0.0;
    std::vector<ScenePose> poses;  // one without "at", else keyframes
};

struct SceneLight {
    std::string name;
    std::int32_t type = AEGP_LightType_PARALLEL;
    double intensity = 100.0;  // percent
    double color[3] = {1, 1, 1};
    double coneAngle = 90.0;   // degrees
    double coneFeather = 50.0;  // percent
    bool castsShadows = false;
    std::vector<ScenePose> poses;
    int line = 0;  // the first
};

struct SceneLayer {
    std::string name;
    HostImage image;
};

// A parameter by id or name, for all times or, with a time, as a keyframe.
struct SceneParam {
    std::string parameter;
    std::vector<std::string> values;
    bool keyframe = false;
    double seconds = 0.0;
    int line = 0;
};

// The effect's motion blur as a scene sets it, each part the widest any of
// its values or keys gives. The default is none: one sample a frame.
struct EffectBlur {
    bool compositionShutter = false;  // the composition's shutter, where its switches are on
    bool ownShutter = false;          // the effect's own Shutter Angle
    double samples = 1.0;
    double ownAngle = 0.0;  // degrees
    // The parameter lines that set the choice, the samples and the angle.
    std::vector<int> choiceLines;
    std::vector<int> sampleLines;
    std::vector<int> angleLines;
};

struct Scene {
    std::int32_t width = 1280;
    std::int32_t height = 720;
    A_Ratio pixelAspect{1, 1};
    // The host's clock: a frame lasts frameTicks of 1 / timeScale seconds,
    // which holds the frame rate exactly (30: 3000 and 100; 23.976: 2997 and
    // 125; 24000/1001: 24000 and 1001).
    std::uint32_t timeScale = 3000;
    std::int32_t frameTicks = 100;
    std::int32_t firstFrame = 0;
    std::int32_t lastFrame = 0;
    std::int32_t bitsPerChannel = 8;
    std::int32_t downsampleX = 1;  // 2: every second pixel
    std::int32_t downsampleY = 1;
    // The part of the frame to render, in composition pixels; empty: all of it.
    PF_LRect region{0, 0, 0, 0};
    int regionLine = 0;
    std::string output;  // a pattern: runs of '#' become the frame number
    int outputLine = 0;
    int framesLine = 0;
    bool motionBlur = false;
    int motionBlurLine = 0;
    double shutterAngle = 180.0;
    double shutterPhase = -90.0;
    std::vector<SceneLayer> layers;
    SceneCamera camera;
    std::vector<SceneLight> lights;
    std::vector<SceneParam> params;

    // The file of a frame: the output pattern with the frame number in it.
    std::string FramePath(std::int32_t frame) const;
    // The ticks past a frame's start before which its samples end: the
    // frame, or the effect's last sample where that is later. The effect
    // samples a frame at n even steps over the shutter from the frame's
    // start, the composition's phase aside.
    std::int64_t SampleReach(const EffectBlur& blur = {}) const;
    // The host interface holds times in 32 bits, and the effect reads a
    // layer's times as 32-bit floats, which round a tick past this up to the
    // clock's end, where no layer is.
    static constexpr std::int64_t lastTick = 2147483456;  // 2^31 - 192
    // A scene's frames are within MinFrame() to MaxFrame(), so that every
    // time of a frame's samples is read as it is.
    std::int32_t MinFrame() const { return -(0x7FFFFFFF / frameTicks - 1); }
    std::int32_t MaxFrame(const EffectBlur& blur = {}) const
    {
        return static_cast<std::int32_t>((lastTick - SampleReach(blur)) / frameTicks);
    }
    // Raises std::runtime_error naming the frames line, and the lines that
    // make the samples reach as far, where a frame lies beyond them.
    void CheckFrames(const EffectBlur& blur = {}) const;
};

// Reads a scene; the image files it reads are relative to `folder`, the
// output relative to the current folder. Raises std::runtime_error naming the
// line of the first statement it cannot take. Lines end in LF, CR or CR LF;
// a UTF-8 byte-order mark at the start is skipped.
Scene ParseScene(std::istream& text, const std::string& folder);
// Sets a scene's output to a pattern given elsewhere than in the scene, with
// the checks of the output statement: raises std::runtime_error where the
// pattern names no file or a format that does not take the bit depth, which
// `bitsFrom` names.
void SetOutput(Scene& scene, const std::string& output, const std::string& bitsFrom);
// A folder, a file it cannot open or read raise an error naming the path.
// Images are found relative to the file's folder; for a scene that is no
// regular file (a pipe, the standard input), relative to the current folder.
Scene LoadScene(const std::string& path);

// Why the system cannot take the path, or empty: a name in it over 255
// bytes, or the whole over 4095. A message quotes such a path by its start.
std::string PathTooLong(const std::string& path);

// The start of a text that a message quotes: a long one is cut.
std::string TextStart(const std::string& text);

// A number as a scene writes it: decimal, with an optional sign, point and
// exponent ("-12.5", "1e3"), and finite; false for anything else.
bool DecimalNumber(const std::string& word, double& value);

// The scene the headless host renders when given none: a lit, textured
// sphere on a transparent background, one frame, whose maps (the sky lights
// the sphere only) it makes itself.
extern const char* const defaultSceneText;

}  // namespace headless
