// Scene files of the headless host: what a scene says, what it refuses, and
// a scene rendered frame by frame into image files.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "frame_fixture.h"
#include "image_file.h"
#include "scene_file.h"
#include "scene_runner.h"
#include "tests/support/test_folder.h"

namespace {

headless::Scene Parse(const std::string& text, const std::string& folder = "scenes")
{
    std::istringstream in(text);
    return headless::ParseScene(in, folder);
}

std::string ParseError(const std::string& text)
{
    try {
        Parse(text);
    } catch (const std::runtime_error& failure) {
        return failure.what();
    }
    return "no error";
}

TEST(SceneFile, Statements)
{
    const headless::Scene scene = Parse(
        "# a comment\n"
        "size 320 180\n"
        "pixel-aspect 4 3\n"
        "fps 25\n"
        "frames 3 12\n"
        "bits 16\n"
        "downsample 2 1\n"
        "region 10 20 110 90\n"
        "output renders/ball ####.png\n"
        "motion-blur 90 -45\n"
        "checker Squares 8 4 4 2 1 0 0 0 0 1\n"
        "sky Sky 16 8\n"
        "camera 0 0 -500 0 0 0 500 orthographic\n"
        "camera 100 0 -500 0 0 0 500 at 1\n"
        "light Key spot 1 2 3 4 5 6 150 1 0.5 0 cone 40 20 shadows\n"
        "light Key spot 7 8 9 4 5 6 150 1 0.5 0 cone 40 20 shadows at 2\n"
        "light Fill ambient 0 0 0 0 0 0 20 1 1 1\n"
        "param Radius 50\n"
        "param 12 90 at 0.5\n");
    EXPECT_EQ(scene.width, 320);
    EXPECT_EQ(scene.height, 180);
    EXPECT_EQ(scene.pixelAspect.num, 4);
    EXPECT_EQ(scene.pixelAspect.den, 3u);
    EXPECT_EQ(scene.timeScale, 2500u);
    EXPECT_EQ(scene.frameTicks, 100);
    EXPECT_EQ(scene.firstFrame, 3);
    EXPECT_EQ(scene.lastFrame, 12);
    EXPECT_EQ(scene.bitsPerChannel, 16);
    EXPECT_EQ(scene.downsampleX, 2);
    EXPECT_EQ(scene.downsampleY, 1);
    EXPECT_EQ(std::vector<std::int32_t>({scene.region.left, scene.region.top, scene.region.right,
                                         scene.region.bottom}),
              std::vector<std::int32_t>({10, 20, 110, 90}));
    // One factor serves both axes.
    EXPECT_EQ(Parse("downsample 3\n").downsampleY, 3);
    EXPECT_TRUE(scene.motionBlur);
    EXPECT_EQ(scene.shutterAngle, 90);
    EXPECT_EQ(scene.shutterPhase, -45);
    ASSERT_EQ(scene.layers.size(), 2u);
    EXPECT_EQ(scene.layers[0].name, "Squares");
    EXPECT_EQ(scene.layers[0].image.width, 8);
    // Four squares across, two down: the second column has the second colour.
    EXPECT_EQ(scene.layers[0].image.Pixel(0, 0)[1], 1.0f);
    EXPECT_EQ(scene.layers[0].image.Pixel(2, 0)[3], 1.0f);
    EXPECT_TRUE(scene.camera.present);
    EXPECT_TRUE(scene.camera.orthographic);
    ASSERT_EQ(scene.camera.poses.size(), 2u);
    EXPECT_EQ(scene.camera.poses[1].seconds, 1);
    ASSERT_EQ(scene.lights.size(), 2u);
    EXPECT_EQ(scene.lights[0].type, AEGP_LightType_SPOT);
    EXPECT_EQ(scene.lights[0].poses.size(), 2u);
    EXPECT_EQ(scene.lights[0].coneAngle, 40);
    EXPECT_TRUE(scene.lights[0].castsShadows);
    EXPECT_EQ(scene.lights[1].type, AEGP_LightType_AMBIENT);
    ASSERT_EQ(scene.params.size(), 2u);
    EXPECT_FALSE(scene.params[0].keyframe);
    EXPECT_TRUE(scene.params[1].keyframe);
    EXPECT_EQ(scene.params[1].seconds, 0.5);

    // Output files are relative to the current folder, not the scene's.
    EXPECT_EQ(scene.FramePath(7), "renders/ball 0007.png");
    EXPECT_EQ(scene.FramePath(12345), "renders/ball 12345.png");
}

TEST(SceneFile, OutputFollowsTheBitDepth)
{
    EXPECT_EQ(Parse("bits 8\n").FramePath(2), "frame_0002.png");
    EXPECT_EQ(Parse("bits 32\noutput out/f##\n").FramePath(2), "out/f02.exr");
    EXPECT_EQ(Parse("bits 32\noutput f.pam\n").FramePath(0), "f.pam");
    // One frame needs no number; several get one.
    EXPECT_EQ(Parse("output /tmp/still.png\n").FramePath(0), "/tmp/still.png");
    EXPECT_EQ(Parse("frames 0 1\noutput still.png\n").FramePath(1), "still_0001.png");
    EXPECT_EQ(Parse("frames -2 0\noutput f###\n").FramePath(-2), "f-002.png");
}

TEST(SceneFile, Refusals)
{
    using namespace std::string_literals;
    struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"size 0 10\n", "scene line 1: an image side is 1 to 16384 pixels"},
        {"\nbits 12\n", "scene line 2: bits per channel are 8, 16 or 32"},
        {"frames 5 4\n", "scene line 1: the last frame comes before the first"},
        {"downsample 0 1\n", "scene line 1: a downsample factor is 1 to 64"},
        {"downsample 2 1 1\n", "scene line 1: too many values: downsample <x> [<y>]"},
        {"region 10 10 5 20\n", "scene line 1: a region is a rectangle within the frame"},
        {"region 0 0 100 100\nsize 64 64\n", "scene line 1: a region is a rectangle within the frame"},
        {"fps fast\n", "scene line 1: 'fast' is no number"},
        {"size 10.5 10\n", "scene line 1: '10.5' is no whole number"},
        {"light Key laser 0 0 0 0 0 1 100 1 1 1\n", "scene line 1: 'laser' is no light type"},
        {"light Key point 0 0 0\n", "scene line 1: a light is:"},
        {"light Key point 0 0 0 0 0 1 100 1 1 1\nlight Key point 0 0 0 0 0 1 100 1 1 1\n",
         "scene line 2: a second line of light Key needs 'at <seconds>'"},
        {"camera 0 0 -1 0 0 0 0\n", "scene line 1: the zoom is a distance in pixels above 0"},
        {"sky A 8 8\nsky A 8 8\n", "scene line 2: a second layer named A"},
        {"param Radius\n", "scene line 1: too few values: param"},
        {"render now\n", "scene line 1: not understood: render now"},
        // The output's format against the bits, naming both lines.
        {"bits 32\noutput f.png\n", "scene line 2: the output f.png takes 8 or 16 bits, not the 32 of line 1: 8 "
                                     "and 16 bits go to .png files, 32 bits to .exr files"},
        {"output f.exr\n", "scene line 1: the output f.exr takes 32 bits, not the 8 of the default: 8 and 16 bits "
                           "go to .png files, 32 bits to .exr files"},
        {"output f.exr\nbits 16\n", "scene line 1: the output f.exr takes 32 bits, not the 16 of line 2"},
#ifdef _WIN32
        {"\nimage Photo missing.png\n", "scene line 2: cannot read scenes/missing.png"},
        {"image Photo missing.png \f\v\n", "scene line 1: cannot read scenes/missing.png:"},
#else
        {"\nimage Photo missing.png\n", "scene line 2: cannot open scenes/missing.png: No such file or directory"},
        // Blanks around a file's name are no part of it.
        {"image Photo missing.png \f\v\n", "scene line 1: cannot open scenes/missing.png: No such file or directory"},
#endif
        // Larger than the host takes, before a pixel is made.
        {"size 12288 12288\n", "scene line 1: the composition is 12288 x 12288 pixels, over the largest image of "
                               "67108864 pixels (8192 x 8192)"},
        {"size 16385 16\n", "scene line 1: an image side is 1 to 16384 pixels"},
        {"sky Sky 16384 16384\n", "scene line 1: the layer is 16384 x 16384 pixels, over the largest image"},
        // Values a statement does not take.
        {"size 64 36 12\n", "scene line 1: too many values: size <width> <height>"},
        {"pixel-aspect 1 1 1\n", "scene line 1: too many values: pixel-aspect <num> <den>"},
        {"fps 30 25\n", "scene line 1: too many values: fps <frames per second>"},
        {"frames 0 1 2\n", "scene line 1: too many values: frames <first> <last>"},
        {"bits 8 16\n", "scene line 1: too many values: bits <8|16|32>"},
        {"motion-blur 180 -90 0\n", "scene line 1: too many values: motion-blur <shutter angle> [<phase>]"},
        {"region 0 0 10 10 10\n", "scene line 1: too many values: region"},
        {"checker A 8 8 2 2 1 1 1 0 0 0 0\n", "scene line 1: too many values: checker"},
        {"sky A 8 8 8\n", "scene line 1: too many values: sky <name> <w> <h>"},
        {"camera 0 0 -1 0 0 0 500 1\n", "scene line 1: a camera is:"},
        {"light Key point 0 0 0 0 0 1 100 1 1 1 1\n", "scene line 1: a light is:"},
        {"param Position 1 2 3 4 5\n", "scene line 1: too many values: param"},
        {"size 64\n", "scene line 1: too few values: size <width> <height>"},
        {"motion-blur\n", "scene line 1: too few values: motion-blur"},
        // A comment is a line of its own, on every statement alike.
        {"size 64 36 # small\n", "scene line 1: a comment is a line of its own"},
        {"param Radius 100 # big\n", "scene line 1: a comment is a line of its own"},
        {"fps 30 #\n", "scene line 1: a comment is a line of its own"},
        // A layer's name is a word a parameter gives, never a comment.
        {"image #a photo.png\n", "scene line 1: a layer's name cannot start with '#', which starts a comment"},
        {"checker #a 8 8 2 2 1 1 1 0 0 0\n", "scene line 1: a layer's name cannot start with '#', which starts a "
                                             "comment"},
        {"sky #a 8 8\n", "scene line 1: a layer's name cannot start with '#', which starts a comment"},
        // Numbers are decimal everywhere.
        {"size 0x40 36\n", "scene line 1: '0x40' is no number"},
        {"bits 0x10\n", "scene line 1: '0x10' is no number"},
        {"motion-blur 0x1p4\n", "scene line 1: '0x1p4' is no number"},
        {"camera 0 0 -1 0 0 0 500 at 0X1\n", "scene line 1: '0X1' is no number"},
        {"light Key point 0 0 -1 0 0 0 infinity 1 1 1\n", "scene line 1: 'infinity' is no number"},
        {"size 64 1e\n", "scene line 1: '1e' is no number"},
        {"size . 36\n", "scene line 1: '.' is no number"},
        {"size 64 --36\n", "scene line 1: '--36' is no number"},
        // Keys move a light or the camera; the rest holds for every frame.
        {"light Key spot 0 0 -1 0 0 0 100 1 1 1 at 0\nlight Key ambient 0 0 -1 0 0 0 100 1 1 1 at 1\n",
         "scene line 2: light Key keeps the type, intensity, colour, cone and shadows of line 1: its keys move it "
         "only"},
        {"light Key spot 0 0 -1 0 0 0 100 1 1 1 at 0\n\nlight Key spot 0 0 -1 0 0 0 50 1 1 1 at 1\n",
         "scene line 3: light Key keeps the type, intensity, colour, cone and shadows of line 1"},
        {"light Key spot 0 0 -1 0 0 0 100 1 1 1 at 0\nlight Key spot 0 0 -1 0 0 0 100 1 0.5 1 at 1\n",
         "scene line 2: light Key keeps the type"},
        {"light Key spot 0 0 -1 0 0 0 100 1 1 1 at 0\nlight Key spot 0 0 -1 0 0 0 100 1 1 1 cone 30 50 at 1\n",
         "scene line 2: light Key keeps the type"},
        {"light Key spot 0 0 -1 0 0 0 100 1 1 1 shadows at 0\nlight Key spot 0 0 -1 0 0 0 100 1 1 1 at 1\n",
         "scene line 2: light Key keeps the type"},
        {"camera 0 0 -1 0 0 0 500 at 0\ncamera 0 0 -2 0 0 0 600 at 1\n",
         "scene line 2: the camera keeps the zoom of line 1: its keys move it only"},
        // At its own target, a camera or a light that shines one way has no way.
        {"size 64 36\ncamera 5 5 5 5 5 5 100\n", "scene line 2: the camera is at its own target: it looks no way"},
        {"camera 0 0 -1 0 0 0 100 at 0\ncamera 3 -1 2 3 -1 2 100 at 1\n",
         "scene line 2: the camera is at its own target: it looks no way"},
        {"light Key parallel 1 2 3 1 2 3 100 1 1 1\n", "scene line 1: light Key is at its own target: it shines "
                                                       "no way"},
        {"light Key spot 0 0 -1 0 0 0 100 1 1 1 at 0\nlight Key spot 4 4 4 4 4 4 100 1 1 1 at 1\n",
         "scene line 2: light Key is at its own target: it shines no way"},
        // Values the host's clock and composition cannot hold.
        {"frames 0 21474834\n", "scene line 1: frames are -21474835 to 21474833: the host's clock counts 100 "
                                "ticks a frame in 32 bits, which the effect reads as floats to tick 2147483456"},
        {"frames -21474836 0\n", "scene line 1: frames are -21474835 to 21474833"},
        {"motion-blur 1e15\n", "scene line 1: a shutter angle is 0 to 720 degrees, its phase -360 to 360"},
        {"motion-blur 180 -400\n", "scene line 1: a shutter angle is 0 to 720 degrees"},
        // Line ends: CR alone, CR LF and LF all end a line.
        {"size 64 36\rbits 12\r", "scene line 2: bits per channel are 8, 16 or 32"},
        {"size 64 36\r\n\r\nbits 12\r\n", "scene line 3: bits per channel are 8, 16 or 32"},
        {"\r\n\rbits 12", "scene line 3: bits per channel are 8, 16 or 32"},
        // The mark is skipped at the start only.
        {"\xEF\xBB\xBFrender now\n", "scene line 1: not understood: render now"},
        {"size 64 36\n\xEF\xBB\xBFsize 64 36\n", "scene line 2: not understood: \xEF\xBB\xBFsize 64 36"},
        // A NUL byte would cut the value at it.
        {"size 6\0004 36\n"s, "scene line 1: the line holds a NUL byte"},
        {"size 64 36\nparam Radius 1\0000\n"s, "scene line 2: the line holds a NUL byte"},
        {"# a comment \0\n"s, "scene line 1: the line holds a NUL byte"},
        // Rates the host's clock cannot hold exactly, and rates out of range.
        {"fps 23.9760001\n", "scene line 1: the host's clock cannot hold '23.9760001' frames per second exactly "
                             "(a frame of up to 10000 ticks): give a ratio such as 24000/1001"},
        {"fps 30000/10007\n", "scene line 1: the host's clock cannot hold '30000/10007' frames per second exactly"},
        {"fps 0.99\n", "scene line 1: frames per second are 1 to 1000"},
        {"fps 1000.5\n", "scene line 1: frames per second are 1 to 1000"},
        {"fps 24/0\n", "scene line 1: frames per second are 1 to 1000"},
        {"fps -30\n", "scene line 1: frames per second are 1 to 1000, written as a decimal (23.976) or a ratio"},
        {"fps 3e1\n", "scene line 1: frames per second are 1 to 1000, written as a decimal (23.976) or a ratio"},
        {"fps 23.976/1\n", "scene line 1: '23.976/1' is no number"},
        {"fps 24000/1001\nframes 0 2145338\n", "scene line 2: frames are -2145337 to 2145337: the host's clock "
                                              "counts 1001 ticks a frame in 32 bits"},
        {"frames -17179869 0\nfps 23.976\n", "scene line 1: frames are -17179868 to 17179866: the host's clock "
                                             "counts 125 ticks a frame in 32 bits"},
        // Values beyond 32 bits get their statement's reason.
        {"frames 0 2000000000\n", "scene line 1: frames are -21474835 to 21474833"},
        {"size 1e12 10\n", "scene line 1: an image side is 1 to 16384 pixels"},
        {"pixel-aspect 1 3000000000\n", "scene line 1: a pixel aspect is two whole numbers, 1 to 2147483647"},
        {"region 0 0 5000000000 10\n", "scene line 1: a region is a rectangle within the frame"},
        {"downsample 1e300\n", "scene line 1: a downsample factor is 1 to 64"},
        {"checker A 8 4 0 2 1 1 1 0 0 0\n", "scene line 1: a checker has 1 to its width of columns and 1 to its "
                                           "height of rows"},
        {"checker A 8 4 2 5 1 1 1 0 0 0\n", "scene line 1: a checker has 1 to its width of columns"},
        // An output pattern names a file.
        {"output sub/\n", "scene line 1: the output names a folder, not a file: sub/"},
        {"output .\n", "scene line 1: the output names a folder, not a file: ."},
        {"\noutput renders/..\n", "scene line 2: the output names a folder, not a file: renders/.."},
        {"output\n", "scene line 1: no output file"},
        {"image Photo\n", "scene line 1: too few values: image <name> <file>"},
        // Far more words than any statement takes.
        {"size" + std::string(100, ' ') + [] {
             std::string many;
             for (int i = 0; i < 100; ++i)
                 many += " 1";
             return many;
         }(),
         "scene line 1: too many values: size <width> <height>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(ParseError(c.text).rfind(c.message, 0), 0u) << ParseError(c.text);
    }
}

// Frame rates as written, held exactly: a frame lasts frameTicks of
// 1 / timeScale seconds, at least 100 ticks.
TEST(SceneFile, FrameRatesHeldExactly)
{
    struct {
        const char* fps;
        std::uint32_t timeScale;
        std::int32_t frameTicks;
        std::int32_t maxFrame;
    } cases[] = {
        {"30", 3000, 100, 21474833},
        {"25", 2500, 100, 21474833},
        {"29.97", 2997, 100, 21474833},
        {"23.976", 2997, 125, 17179866},
        {"23.9760", 2997, 125, 17179866},
        {"24000/1001", 24000, 1001, 2145337},
        {"30000/1001", 30000, 1001, 2145337},
        {"48/2", 2400, 100, 21474833},
        {"12.5", 1250, 100, 21474833},
        {"1", 100, 100, 21474833},
        {"1000", 100000, 100, 21474833},
        {"23.03125", 737 * 4, 128, 16777213},
        {"999.9999", 9999999, 10000, 214747},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fps);
        const std::string text = std::string("fps ") + c.fps + "\n";
        const headless::Scene scene = Parse(text);
        EXPECT_EQ(scene.timeScale, c.timeScale);
        EXPECT_EQ(scene.frameTicks, c.frameTicks);
        EXPECT_EQ(scene.MaxFrame(), c.maxFrame);
        // The rate is the one written.
        EXPECT_EQ(ParseError(text + "frames 0 " + std::to_string(c.maxFrame) + "\n"), "no error");
    }
}

// Why a scene's frames are refused, the effect's motion blur as given, or
// "no error".
std::string FramesError(const std::string& text, const headless::EffectBlur& blur)
{
    try {
        Parse(text).CheckFrames(blur);
    } catch (const std::runtime_error& failure) {
        return failure.what();
    }
    return "no error";
}

// With motion blur the last frame leaves room for where its samples reach:
// the effect's last sample, n even steps over the shutter from the frame's
// start, whichever shutter the effect's choice takes; the composition's
// phase moves none of them. The samples never go back before a frame.
TEST(SceneFile, MotionBlurSamplesWithinTheClock)
{
    const auto composition = [](double samples) {
        headless::EffectBlur blur;
        blur.compositionShutter = true;
        blur.samples = samples;
        return blur;
    };
    const auto own = [](double samples, double angle, bool alsoComposition = false) {
        headless::EffectBlur blur;
        blur.ownShutter = true;
        blur.compositionShutter = alsoComposition;
        blur.samples = samples;
        blur.ownAngle = angle;
        return blur;
    };
    struct {
        const char* lines;
        headless::EffectBlur blur;
        std::int64_t reach;
        std::int32_t maxFrame;
    } cases[] = {
        {"", {}, 100, 21474833},
        {"", composition(6), 100, 21474833},
        {"motion-blur 180\n", composition(6), 100, 21474833},
        {"motion-blur 360 -360\n", composition(6), 100, 21474833},
        // The last frame's 100 ticks leave 56 to spare below the last tick:
        // the sixth sample of six at 155 and 156 ticks.
        {"motion-blur 673.9\n", composition(6), 156, 21474833},
        {"motion-blur 674\n", composition(6), 157, 21474832},
        {"motion-blur 720\n", composition(6), 167, 21474832},
        {"motion-blur 720 -360\n", composition(6), 167, 21474832},
        {"motion-blur 720 360\n", composition(6), 167, 21474832},
        {"motion-blur 720\n", composition(200), 200, 21474832},
        {"motion-blur 0 360\n", composition(6), 100, 21474833},
        {"fps 24000/1001\nmotion-blur 720\n", composition(6), 1669, 2145336},
        {"fps 23.976\nmotion-blur 540 180\n", composition(6), 157, 17179866},
        // The effect switched off or on its own shutter: the composition's
        // is not taken.
        {"motion-blur 720\n", {}, 100, 21474833},
        {"motion-blur 720\n", own(6, 180), 100, 21474833},
        // Its own, to 10000 degrees: over 27 frames.
        {"", own(6, 10000), 2315, 21474811},
        {"", own(200, 10000), 2764, 21474806},
        {"", own(3, 10000), 1852, 21474816},
        {"fps 24000/1001\n", own(6, 10000), 23172, 2145314},
        // Both, where keys choose each: the farther.
        {"motion-blur 720\n", own(6, 540, true), 167, 21474832},
        {"motion-blur 360\n", own(6, 540, true), 126, 21474833},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines + std::string(c.blur.ownShutter ? " own " : " ") + std::to_string(c.blur.ownAngle));
        const headless::Scene scene = Parse(c.lines);
        EXPECT_EQ(scene.SampleReach(c.blur), c.reach);
        EXPECT_EQ(scene.MaxFrame(c.blur), c.maxFrame);
        EXPECT_LE(std::int64_t{scene.MaxFrame(c.blur)} * scene.frameTicks + c.reach, headless::Scene::lastTick);
        const std::string last = std::to_string(c.maxFrame);
        const std::string first = std::to_string(scene.MinFrame());
        EXPECT_EQ(FramesError(std::string(c.lines) + "frames " + first + " " + last + "\n", c.blur), "no error");
        EXPECT_EQ(FramesError(std::string(c.lines) + "frames 0 " + std::to_string(c.maxFrame + 1) + "\n", c.blur)
                      .rfind("scene line ", 0),
                  0u);
        EXPECT_GE(std::int64_t{scene.MinFrame()} * scene.frameTicks, -0x7FFFFFFF - 1);
    }
}

// An output given for a scene from elsewhere (the command line's for the
// built-in scene) gets the output statement's checks.
TEST(SceneFile, OutputsGivenOutsideTheScene)
{
    struct {
        const char* bits;
        std::string output;
        std::string result;  // the frame's file, or the message
    } cases[] = {
        {"8", "x.exr", "the output x.exr takes 32 bits, not the 8 of the built-in scene: 8 and 16 bits go to .png "
                       "files, 32 bits to .exr files"},
        {"32", "x.png", "the output x.png takes 8 or 16 bits, not the 32 of the built-in scene: 8 and 16 bits go "
                        "to .png files, 32 bits to .exr files"},
        {"8", "out/", "the output names a folder, not a file: out/"},
        {"8", std::string(256, 'x') + ".png", "the output " + std::string(60, 'x') + "... (260 bytes) is too long: "
                                                 "a name in it has 260 bytes, over the 255 a name may have"},
        {"8", "x.png", "x.png"},
        {"16", "x", "x.png"},
        {"32", "x", "x.exr"},
        {"32", "x.pam", "x.pam"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits + (" " + c.output.substr(0, 60)));
        headless::Scene scene = Parse(std::string("bits ") + c.bits + "\n");
        try {
            headless::SetOutput(scene, c.output, "the built-in scene");
            EXPECT_EQ(scene.FramePath(0), c.result);
        } catch (const std::runtime_error& failure) {
            EXPECT_EQ(failure.what(), c.result);
        }
    }
}

// Blanks around an output pattern are no part of its file's name, whichever
// blanks they are.
TEST(SceneFile, OutputPatternsWithoutTheBlanksAround)
{
    for (const char* text : {"output o.png\f\n", "output o.png\v\n", "output\fo.png \t\v\f\r\n",
                             "output \v o.png\n"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        EXPECT_EQ(Parse(text).FramePath(0), "o.png");
    }
    // Blanks within it are kept.
    EXPECT_EQ(Parse("output a\fb.png\n").FramePath(0), "a\fb.png");
}

// A good scene read with each of the line ends, and with a byte-order mark.
TEST(SceneFile, LineEndsAndByteOrderMark)
{
    const std::string lines[] = {"size 64 36", "frames 2 5", "# a comment", "", "bits 16", "output f#.png"};
    for (const char* end : {"\n", "\r", "\r\n"}) {
        for (const char* start : {"", "\xEF\xBB\xBF"}) {
            SCOPED_TRACE(testing::PrintToString(std::string(start) + "|" + end));
            std::string text = start;
            for (const std::string& line : lines)
                text += line + end;
            const headless::Scene scene = Parse(text);
            EXPECT_EQ(scene.width, 64);
            EXPECT_EQ(scene.height, 36);
            EXPECT_EQ(scene.firstFrame, 2);
            EXPECT_EQ(scene.lastFrame, 5);
            EXPECT_EQ(scene.bitsPerChannel, 16);
            EXPECT_EQ(scene.FramePath(3), "f3.png");
        }
    }
}

// A message quotes the start of a long line or word, not all of it; a name
// the system cannot take is refused as the scene is read.
TEST(SceneFile, LongLinesQuotedByTheirStart)
{
    const std::string word(1 << 20, 'x');
    for (const std::string& text : {"bogus " + word + "\n", "fps " + word + "\n", word + "\n",
                                    "light Key " + word + " 0 0 0 0 0 0 1 1 1 1\n", "output " + word + "\n",
                                    "output renders/" + word + "/f#.png\n", "image Photo " + word + ".png\n"}) {
        const std::string message = ParseError(text);
        EXPECT_EQ(message.rfind("scene ", 0), 0u) << message.substr(0, 200);
        EXPECT_LT(message.size(), 200u) << message.substr(0, 200);
        EXPECT_NE(message.find("xxxxxxxxxx... (10485"), std::string::npos) << message.substr(0, 200);
    }
    EXPECT_EQ(ParseError("output " + word + "\n"),
              "scene line 1: the output " + word.substr(0, 60) + "... (1048576 bytes) is too long: a name in it "
              "has 1048576 bytes, over the 255 a name may have");
}

// Output names up to the system's 255 bytes, with the frame number in them;
// a longer one is refused before anything is set up.
TEST(SceneFile, OutputNamesWithinTheSystemsLimit)
{
    struct {
        std::string output;
        const char* frames;
        std::string message;  // empty: taken
    } cases[] = {
        {std::string(251, 'n') + ".png", "0 0", ""},
        {std::string(252, 'n') + ".png", "0 0", "scene line 2: the output " + std::string(60, 'n') +
                                                    "... (256 bytes) is too long: a name in it has 256 bytes, over "
                                                    "the 255 a name may have"},
        // The extension comes with the name.
        {std::string(251, 'n'), "0 0", ""},
        {std::string(252, 'n'), "0 0", "scene line 2: the output " + std::string(60, 'n') + "... (256 bytes)"},
        // The longest frame number counts.
        {std::string(246, 'n') + "#.png", "0 99999", ""},
        {std::string(246, 'n') + "#.png", "-99999 0", "scene line 2: the output " + std::string(60, 'n') +
                                                          "... (256 bytes) is too long"},
        {"renders/" + std::string(251, 'n') + ".png", "0 0", ""},
        {std::string(256, 'd') + "/f.png", "0 0", "scene line 2: the output " + std::string(60, 'd') +
                                                      "... (262 bytes) is too long: a name in it has 256 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output.size());
        const std::string message = ParseError(std::string("frames ") + c.frames + "\noutput " + c.output + "\n");
        if (c.message.empty())
            EXPECT_EQ(message, "no error");
        else
            EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
    }
}

// A stream that gives `good` bytes and then fails, as a disk does.
class FailingText : public std::streambuf {
public:
    explicit FailingText(std::string good) : good(std::move(good))
    {
        setg(this->good.data(), this->good.data(), this->good.data() + this->good.size());
    }

protected:
    int_type underflow() override { throw std::ios_base::failure("read error"); }

private:
    std::string good;
};

TEST(SceneFile, ReadErrorsAreErrors)
{
    FailingText failing("size 64 36\nbits 16\n");
    std::istream text(&failing);
    try {
        headless::ParseScene(text, "");
        ADD_FAILURE() << "a read error ended the scene as if the file had ended";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "scene line 3: the text could not be read");
    }
}

// A text that never ends, `pattern` over and over, counting what it gave;
// past `fuse` bytes it ends, so that a reader that would take it all fails
// the test rather than running out of memory.
class EndlessText : public std::streambuf {
public:
    EndlessText(const std::string& pattern, std::size_t fuse) : fuse(fuse)
    {
        while (block.size() < (1u << 16))
            block += pattern;
    }
    std::size_t Given() const { return given; }
    std::size_t BlockSize() const { return block.size(); }

protected:
    int_type underflow() override
    {
        if (given >= fuse)
            return traits_type::eof();
        given += block.size();
        setg(block.data(), block.data(), block.data() + block.size());
        return traits_type::to_int_type(block[0]);
    }

private:
    std::string block;
    std::size_t fuse;
    std::size_t given = 0;
};

// An endless text is refused at its first bad line, having read that line
// and no more than a block past it: a device of NUL bytes, lines that are no
// statements, and one line that never ends, cut at the longest a line may be.
TEST(SceneFile, EndlessTextsRefusedAtTheirFirstBadLine)
{
    using namespace std::string_literals;
    constexpr std::size_t longest = 1 << 25;
    struct {
        std::string pattern;
        std::size_t fuse;
        std::size_t needed;  // bytes up to the end of the bad line
        std::string message;
    } cases[] = {
        {"\0"s, 1 << 20, 1, "scene line 1: the line holds a NUL byte"},
        {"size 64 36\n\0"s, 1 << 20, 12, "scene line 2: the line holds a NUL byte"},
        {"y\n", 1 << 20, 2, "scene line 1: not understood: y"},
        {"x", longest + (1 << 20), longest + 1,
         "scene line 1: the line runs past 33554432 bytes, longer than any statement: " + std::string(60, 'x') +
             "..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.pattern));
        EndlessText endless(c.pattern, c.fuse);
        std::istream text(&endless);
        try {
            headless::ParseScene(text, "");
            ADD_FAILURE() << "taken";
        } catch (const std::runtime_error& failure) {
            EXPECT_EQ(failure.what(), c.message);
        }
        EXPECT_LE(endless.Given(), c.needed + endless.BlockSize());
    }
}

// What cannot be read as a scene is an error naming the path and the reason.
TEST(SceneFile, LoadRefusals)
{
    const std::string folder = test_folder::Root() + "/scene-load";
    std::filesystem::create_directories(folder + "/a folder.scene");
    struct {
        std::string path;
        std::string message;
    } cases[] = {
        {folder + "/a folder.scene", "cannot read scene " + folder + "/a folder.scene: it is a folder, not a file"},
        {folder, "cannot read scene " + folder + ": it is a folder, not a file"},
        {folder + "/missing.scene", "cannot read scene " + folder + "/missing.scene: No such file or directory"},
#ifndef _WIN32
        {"", "cannot read scene '': No such file or directory"},
        // Reading a process's memory from its start fails, as a bad disk does.
        {"/proc/self/mem", "cannot read scene /proc/self/mem: Input/output error"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            headless::LoadScene(c.path);
            ADD_FAILURE() << "read as a scene";
        } catch (const std::runtime_error& failure) {
            EXPECT_EQ(failure.what(), c.message);
        }
    }
}

#ifndef _WIN32
// An image that is a folder is refused as one, naming the line, whatever its
// name says. (The Windows build reads no image files.)
TEST(SceneFile, ImagesThatAreFolders)
{
    const std::string folder = test_folder::Root() + "/scene-image-folders";
    std::filesystem::remove_all(folder);
    for (const char* name : {"photo.png", "sky.exr"}) {
        SCOPED_TRACE(name);
        std::filesystem::create_directories(folder + "/" + name);
        try {
            Parse(std::string("size 64 36\nimage Photo ") + name + "\n", folder);
            ADD_FAILURE() << "taken";
        } catch (const std::runtime_error& failure) {
            EXPECT_EQ(failure.what(), "scene line 2: cannot open " + folder + "/" + name + ": it is a folder");
        }
    }
}
#endif

class SceneRunTest : public GpuPluginTest {
protected:
    std::string Folder(const char* name)
    {
        const std::string folder = test_folder::Root() + "/scene-" + name;
        std::filesystem::remove_all(folder);
        return folder;
    }
};

// The built-in scene, made small: a sphere over a transparent background,
// whose maps the host made itself.
TEST_F(SceneRunTest, DefaultScene)
{
    std::istringstream text(headless::defaultSceneText);
    headless::Scene scene = headless::ParseScene(text, Folder("default"));
    scene.width = 160;
    scene.height = 90;
    scene.output = Folder("default") + "/sphere.pam";
    headless::SceneRunner runner(*host, scene);
    runner.Setup();
    const std::string path = runner.RenderFrame(0);
    EXPECT_TRUE(std::filesystem::exists(path));
    ExpectNothingOpen();
}

// Parameters by name and by id, a keyframe, a map from the scene's layers and
// a camera: the frame shows the sphere where the scene puts it.
TEST_F(SceneRunTest, ParametersCameraAndMaps)
{
    const std::string folder = Folder("parameters");
    const headless::Scene scene = Parse(
        "size 96 64\n"
        "frames 0 1\n"
        "output " + folder + "/f#.pam\n"
        "checker Squares 16 8 4 2 1 1 1 0 0 0\n"
        "camera 48 32 -300 48 32 0 300\n"
        "param Radius 10\n"
        "param 11 20 32 0 at 0\n"
        "param Position 70 32 0 at 0.0333333\n"
        "param Diffuse_Layer Squares\n",
        folder);
    headless::SceneRunner runner(*host, scene);
    runner.Setup();
    for (std::int32_t frame : {0, 1}) {
        runner.RenderFrame(frame);
        const FrameReport report = FrameReport::Parse(host->LastCommand().log);
        ASSERT_EQ(report.samples.size(), 1u);
        const ReportLine& sample = report.samples[0].sample;
        EXPECT_EQ(sample.Number("radius"), 10);
        EXPECT_NEAR(sample["position"].at(0), frame == 0 ? 20 : 70, 1e-3);
        EXPECT_NE(sample["textures"].at(0), 0);
        EXPECT_NEAR(sample.Number("plane"), 300, 1e-3);
    }
}

// A part of the frame at a downsample factor per axis: the host asks for the
// downsampled pixels that cover the region, and the plug-in's projection spans
// exactly the region (the default camera looks at the frame's middle from d).
TEST_F(SceneRunTest, RegionAndDownsampleAxes)
{
    const std::string folder = Folder("region");
    const headless::Scene scene =
        Parse("size 96 64\ndownsample 2 4\nregion 10 8 70 40\noutput " + folder + "/r.pam\n", folder);
    headless::SceneRunner runner(*host, scene);
    runner.Setup();
    EXPECT_TRUE(std::filesystem::exists(runner.RenderFrame(0)));
    const headless::RenderResult& result = runner.LastRender();
    EXPECT_EQ(result.pixels.width, 30);
    EXPECT_EQ(result.pixels.height, 8);
    EXPECT_EQ(result.resultRect.left, 5);
    EXPECT_EQ(result.resultRect.top, 2);
    const FrameReport report = FrameReport::Parse(host->LastCommand().log);
    ASSERT_EQ(report.samples.size(), 1u);
    const std::vector<double>& p = report.samples[0].sample["projection"];
    const double d = 96 * 50.0 / 36.0;
    const double left = 10 - 48.0, right = 70 - 48.0, bottom = 8 - 32.0, top = 40 - 32.0;
    EXPECT_NEAR(p.at(0), 2 * d / (right - left), 1e-4);
    EXPECT_NEAR(p.at(5), 2 * d / (top - bottom), 1e-4);
    EXPECT_NEAR(p.at(8), (right + left) / (right - left), 1e-5);
    EXPECT_NEAR(p.at(9), (top + bottom) / (top - bottom), 1e-5);
}

// A progress bar only on a terminal; either way the last line says where the
// files went.
TEST_F(SceneRunTest, Progress)
{
    const std::string folder = Folder("progress");
    const headless::Scene scene = Parse("size 32 18\nframes 4 5\noutput " + folder + "/p#.pam\n");
    headless::SceneRunner runner(*host, scene);
    runner.Setup();
    for (bool terminal : {false, true}) {
        SCOPED_TRACE(terminal);
        std::ostringstream out;
        runner.RenderAll(out, terminal);
        const std::string text = out.str();
        const std::string last = "wrote 2 frames, " + std::filesystem::absolute(folder + "/p4.pam").string() +
                                 " to " + std::filesystem::absolute(folder + "/p5.pam").string() + "\n";
        ASSERT_GE(text.size(), last.size());
        EXPECT_EQ(text.substr(text.size() - last.size()), last);
        EXPECT_EQ(text.find("\r[###############---------------] 1/2 frames") != std::string::npos, terminal)
            << text;
        EXPECT_EQ(text.find("] 2/2 frames") != std::string::npos, terminal) << text;
        EXPECT_TRUE(std::filesystem::exists(folder + "/p5.pam"));
    }
}

// On request, the time of the setup and of each stage of every frame, in
// place of the progress bar.
TEST_F(SceneRunTest, Timings)
{
    const std::string folder = Folder("timings");
    const headless::Scene scene = Parse("size 32 18\nframes 4 5\noutput " + folder + "/t#.pam\n");
    std::ostringstream timings;
    headless::SceneRunner runner(*host, scene, &timings);
    runner.Setup();
    std::ostringstream out;
    runner.RenderAll(out, true);
    const std::string ms = " ([0-9]+\\.[0-9]) ms";
    const std::regex lines("setup" + ms + " \\(global setup" + ms + "\\)\n" +
                           "frame 4: conversion" + ms + ", render" + ms + ", read-back" + ms + ", encode" + ms +
                           ", write" + ms + ", frame" + ms + "\n" + "frame 4 stages: .*\n" +
                           "frame 5: .*\n" + "frame 5 stages: .*\n");
    const std::string text = timings.str();
    std::smatch match;
    ASSERT_TRUE(std::regex_match(text, match, lines)) << text;
    // The stages of a frame are within its time, the global setup within the setup.
    EXPECT_LE(std::stod(match[2]), std::stod(match[1]));
    double stages = 0;
    for (int i = 3; i <= 7; ++i)
        stages += std::stod(match[i]);
    EXPECT_LE(stages, std::stod(match[8]) + 0.3);
    EXPECT_EQ(out.str().find('['), std::string::npos) << out.str();
}

// Asked for, the plug-in's render split into its stages, which the plug-in
// hands to the host through a suite of the host's: a first frame makes the
// frame's buffers and the map's texture and mip levels, a later one only
// draws, resolves and converts.
TEST_F(SceneRunTest, TimingsSplitTheRenderIntoStages)
{
    host = std::make_unique<headless::HeadlessHost>(PluginPath());
    const std::string folder = Folder("stages");
    const headless::Scene scene = Parse("size 64 48\nframes 0 1\noutput " + folder +
                                        "/s#.pam\nchecker Squares 32 16 4 2 1 0.5 0 0 0.3 0.7\n"
                                        "param Diffuse_Layer Squares\nparam Multisampling 3\n");
    std::ostringstream timings;
    headless::SceneRunner runner(*host, scene, &timings);
    runner.Setup();
    std::ostringstream out;
    runner.RenderAll(out, false);

    const std::string ms = " ([0-9]+\\.[0-9]) ms";
    const std::string stages = "buffers" + ms + ", upload" + ms + ", conversion" + ms + ", mip generation" + ms +
                               ", environment prefilter" + ms + ", draw" + ms + ", resolve" + ms + ", transfer" +
                               ms + ", read-back" + ms + "\n";
    const std::regex lines("setup .*\n"
                           "frame 0: conversion .*, render" + ms + ", read-back .*\n"
                           "frame 0 stages: " + stages +
                           "frame 1: .*\n"
                           "frame 1 stages: " + stages);
    const std::string text = timings.str();
    std::smatch match;
    ASSERT_TRUE(std::regex_match(text, match, lines)) << text;
    double first = 0;
    for (int i = 2; i <= 10; ++i)
        first += std::stod(match[i]);
    EXPECT_LE(first, std::stod(match[1]) + 0.5) << "the stages lie within the render";
    EXPECT_GT(std::stod(match[2]) + std::stod(match[3]) + std::stod(match[5]), 0.0) << text;
    // The later frame makes nothing: no buffers, no upload, no mip levels.
    EXPECT_EQ(std::stod(match[11]), 0.0);
    EXPECT_EQ(std::stod(match[12]), 0.0);
    EXPECT_EQ(std::stod(match[14]), 0.0);
    EXPECT_GT(std::stod(match[16]), 0.0) << "the sphere is drawn";
    // Handed over, not written to the standard error stream.
    EXPECT_EQ(host->LastCommand().log.find("stages"), std::string::npos) << host->LastCommand().log;
}

// Not asked for, the plug-in hands over no stages.
TEST_F(SceneRunTest, NoStagesUnlessAsked)
{
    host = std::make_unique<headless::HeadlessHost>(PluginPath());
    const headless::Scene scene = Parse("size 16 16\noutput " + Folder("no-stages") + "/n.pam\n");
    headless::SceneRunner runner(*host, scene);
    runner.Setup();
    std::ostringstream out;
    runner.RenderAll(out, false);
    EXPECT_TRUE(runner.LastRender().stages.empty());
}

TEST_F(SceneRunTest, UnknownParametersAndLayers)
{
    for (const char* line : {"param Sharpness 1\n", "param 9999 1\n", "param Diffuse_Layer Nowhere\n",
                             "param Material 1\n", "param Radius ten\n"}) {
        SCOPED_TRACE(line);
        host = std::make_unique<headless::HeadlessHost>(PluginPath());
        const headless::Scene scene = Parse(line);
        headless::SceneRunner runner(*host, scene);
        EXPECT_THROW(runner.Setup(), std::runtime_error);
    }
}

// A parameter takes exactly its number of values, as its type holds them; a
// control that holds none takes nothing. Checked against the parameters the
// plug-in registered.
class SceneParamTest : public PluginTest {
protected:
    // The value the host would be given for the scene's one parameter line,
    // or the message that refuses it.
    std::string Resolve(const std::string& line, headless::ResolvedParam* resolved = nullptr)
    {
        const headless::Scene scene = Parse(line);
        try {
            const headless::ResolvedParam value =
                headless::ResolveParam(scene.params.at(0), host->Params(), host->Comp());
            if (resolved)
                *resolved = value;
        } catch (const std::runtime_error& failure) {
            return failure.what();
        }
        return "taken";
    }
};

TEST_F(SceneParamTest, ValueCountsByType)
{
    host->Comp().AddLayer(AEGP_ObjectType_AV, "Squares");
    StartEffect();
    const std::string longName(1 << 20, 'x');
    struct {
        std::string line;
        std::string message;
    } refused[] = {
        {"param Radius 10 20\n", "scene line 1: Radius takes one number, not 2 values"},
        {"param Rotation_Y 10 20 at 1\n", "scene line 1: Rotation Y takes one number, not 2 values"},
        {"param Multisampling 2 3\n", "scene line 1: Multisampling takes one number, not 2 values"},
        {"param Unlit_Only 1 0 1\n", "scene line 1: Unlit Only takes one number, not 3 values"},
        {"param Position 10\n", "scene line 1: Position takes x y z, not 1 value"},
        {"param Position 10 20\n", "scene line 1: Position takes x y z, not 2 values"},
        {"param 11 1 2 3 4\n", "scene line 1: Position takes x y z, not 4 values"},
        {"param Color 1\n", "scene line 1: Color takes red green blue [alpha], not 1 value"},
        {"param Illumination_Color 1 0.5\n",
         "scene line 1: Illumination Color takes red green blue [alpha], not 2 values"},
        {"param Diffuse_Layer Squares Squares\n",
         "scene line 1: Diffuse Layer takes one layer name or none, not 2 values"},
        // The banner holds no value; folders are no parameters of their own.
        {"param 1 5\n", "scene line 1: parameter 1 holds no value a scene can set"},
        {"param Material 1\n", "scene line 1: the effect has no parameter Material"},
        {"param 200 1\n", "scene line 1: the effect has no parameter 200"},
        {"param " + longName + " 1\n", "scene line 1: the effect has no parameter " + longName.substr(0, 60) +
                                           "... (1048576 bytes)"},
        {"param Radius 1e999\n", "scene line 1: '1e999' is no number"},
        {"param Color 0.3 0.6 x\n", "scene line 1: 'x' is no number"},
        // Decimal only.
        {"param Radius 0x10\n", "scene line 1: '0x10' is no number"},
        {"param Position 1 0x2 3\n", "scene line 1: '0x2' is no number"},
        {"param Radius nan\n", "scene line 1: 'nan' is no number"},
        // A choice or a check box is a whole number in its range, never
        // taken as another.
        {"param UV_Type 1.9\n", "scene line 1: UV Type: a choice is a whole number from 1 to 5, not 1.9"},
        {"param UV_Type 0\n", "scene line 1: UV Type: a choice is a whole number from 1 to 5, not 0"},
        {"param UV_Type 6\n", "scene line 1: UV Type: a choice is a whole number from 1 to 5, not 6"},
        {"param Motion_Blur 7 at 1\n", "scene line 1: Motion Blur: a choice is a whole number from 1 to 3, not 7"},
        {"param 2002 4.5e0\n", "scene line 1: Multisampling: a choice is a whole number from 1 to 5, not 4.5e0"},
        {"param Unlit_Only 0.01\n", "scene line 1: Unlit Only: a check box is 0 or 1, not 0.01"},
        {"param Unlit_Only 2\n", "scene line 1: Unlit Only: a check box is 0 or 1, not 2"},
        {"param Use_Normal_Map -1 at 2\n", "scene line 1: Use Normal Map: a check box is 0 or 1, not -1"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.line.substr(0, 60));
        EXPECT_EQ(Resolve(c.line), c.message);
    }

    // Taken, each value as written.
    struct {
        const char* line;
        std::uint32_t id;
        std::vector<double> numbers;
    } taken[] = {
        {"param Radius 12.5\n", 16, {12.5, 0, 0, 0}},
        {"param Position 10 -20 30.5\n", 11, {10, -20, 30.5, 0}},
        // A colour of three values is opaque.
        {"param Color 0.3 0.6 0.9\n", 202, {0.3, 0.6, 0.9, 1}},
        {"param color 0.3 0.6 0.9 0.25\n", 202, {0.3, 0.6, 0.9, 0.25}},
        {"param 2002 3 at 2\n", 2002, {3, 0, 0, 0}},
        {"param Unlit-Only 1\n", 2003, {1, 0, 0, 0}},
        {"param Unlit_Only 0.0\n", 2003, {0, 0, 0, 0}},
        {"param UV_Type 5\n", 702, {5, 0, 0, 0}},
        {"param UV_Type 1\n", 702, {1, 0, 0, 0}},
        {"param Multisampling 2e0\n", 2002, {2, 0, 0, 0}},
        {"param Radius +2.5\n", 16, {2.5, 0, 0, 0}},
        {"param Radius .25e1\n", 16, {2.5, 0, 0, 0}},
        {"param Radius 3.\n", 16, {3, 0, 0, 0}},
    };
    for (const auto& c : taken) {
        SCOPED_TRACE(c.line);
        headless::ResolvedParam resolved;
        ASSERT_EQ(Resolve(c.line, &resolved), "taken");
        EXPECT_EQ(resolved.id, c.id);
        EXPECT_EQ(std::vector<double>(resolved.value.number, resolved.value.number + 4), c.numbers);
    }
    headless::ResolvedParam layer;
    ASSERT_EQ(Resolve("param diffuse_layer Squares\n", &layer), "taken");
    EXPECT_EQ(layer.value.layerId, host->Comp().layers.back().id);
    ASSERT_EQ(Resolve("param Diffuse_Layer none\n", &layer), "taken");
    EXPECT_EQ(layer.value.layerId, 0u);
}

// The last frame as far as the effect's motion blur values, clamped and keyed
// as the host keeps them, make the samples reach: refused naming the frames
// line and the lines that give the reach, before any frame renders.
using SceneLimitTest = PluginTest;

TEST_F(SceneLimitTest, FramesWithinTheEffectsShutter)
{
    const std::string limit = "frames are -21474835 to ";
    const std::string clock = ": the host's clock counts 100 ticks a frame in 32 bits, which the effect reads as "
                              "floats to tick 2147483456, and the motion blur of ";
    struct {
        const char* text;
        std::string message;  // empty: taken
    } cases[] = {
        // Its own shutter, clamped to 10000 degrees: six samples to 2314.
        {"param Motion_Blur 2\nparam Shutter_Angle 1e15\nframes 21474811 21474811\n", ""},
        {"param Motion_Blur 2\nparam Shutter_Angle 10000\nframes 21474812 21474812\n",
         "scene line 3: " + limit + "21474811" + clock + "lines 1 and 2 reaches 2315 ticks past a frame's start"},
        // Keys: the widest angle and the most samples any gives.
        {"param Motion_Blur 2\nparam Shutter_Angle 180 at 0\nparam Motion_Blur_Samples 200 at 3\n"
         "param Shutter_Angle 10000 at 5\nframes 0 21474807\n",
         "scene line 5: " + limit + "21474806" + clock + "lines 1, 2, 3 and 4 reaches 2764 ticks past a frame's "
                                                         "start"},
        {"param Motion_Blur 1 at 0\nparam Shutter_Angle 10000\nparam Motion_Blur 2 at 9\nframes 0 21474812\n",
         "scene line 4: " + limit + "21474811" + clock + "lines 1, 2 and 3 reaches 2315 ticks past a frame's start"},
        // A value without a time drops the keys before it.
        {"param Motion_Blur 2 at 0\nparam Motion_Blur 3\nparam Shutter_Angle 10000\nframes 0 21474833\n", ""},
        // The composition's shutter, taken by the effect's default choice
        // only; its phase moves no sample.
        {"frames 21474833 21474833\nmotion-blur 720\n",
         "scene line 1: " + limit + "21474832" + clock + "line 2 reaches 167 ticks past a frame's start"},
        {"motion-blur 720 360\nparam Motion_Blur_Samples 200\nframes 0 21474833\n",
         "scene line 3: " + limit + "21474832" + clock + "lines 1 and 2 reaches 200 ticks past a frame's start"},
        {"motion-blur 720 360\nframes 0 21474832\n", ""},
        {"motion-blur 720\nparam Motion_Blur 3\nframes 0 21474833\n", ""},
        {"motion-blur 720 360\nparam Motion_Blur 2\nframes 0 21474833\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        host = std::make_unique<headless::HeadlessHost>(PluginPath());
        const headless::Scene scene = Parse(c.text);
        headless::SceneRunner runner(*host, scene);
        try {
            runner.Setup();
            EXPECT_EQ(c.message, "") << "taken";
        } catch (const std::runtime_error& failure) {
            EXPECT_EQ(failure.what(), c.message);
        }
    }
}

// Values as a host keeps them: clamped to the range the plug-in registered,
// and refused, naming the line, where the parameter's storage cannot hold them.
TEST_F(SceneRunTest, ParameterValuesAsTheHostKeepsThem)
{
    const std::string folder = Folder("values");
    const headless::Scene scene = Parse("size 32 18\noutput " + folder +
                                        "/v.pam\n"
                                        "param Radius -5\n"
                                        "param Motion_Blur 3\n"
                                        "param Motion_Blur_Samples 1\n"
                                        "param Shutter_Angle 1e15\n"
                                        "param Rotation_Y 32767\n",
                                        folder);
    headless::SceneRunner runner(*host, scene);
    runner.Setup();
    runner.RenderFrame(0);
    FrameReport report = FrameReport::Parse(host->LastCommand().log);
    // Off: one sample.
    ASSERT_EQ(report.samples.size(), 1u);
    const ReportLine& sample = report.samples[0].sample;
    EXPECT_EQ(sample.Number("radius"), 0);
    // 32767 degrees turn as 7 do.
    const std::vector<double>& q = sample["rotation"];
    const double halfAngle = 3.5 * std::acos(-1.0) / 180;
    EXPECT_NEAR(std::fabs(q.at(1)), std::sin(halfAngle), 1e-3);
    EXPECT_NEAR(std::fabs(q.at(3)), std::cos(halfAngle), 1e-3);

    // On, with the fewest samples and the widest shutter the plug-in takes:
    // 10000 degrees over 3 samples of a 100-tick frame.
    host = std::make_unique<headless::HeadlessHost>(PluginPath());
    const headless::Scene blurredScene = Parse("size 32 18\noutput " + folder +
                                                   "/b.pam\n"
                                                   "param Motion_Blur 2\n"
                                                   "param Motion_Blur_Samples 1\n"
                                                   "param Shutter_Angle 1e15\n",
                                               folder);
    headless::SceneRunner blurred(*host, blurredScene);
    blurred.Setup();
    blurred.RenderFrame(0);
    report = FrameReport::Parse(host->LastCommand().log);
    ASSERT_EQ(report.samples.size(), 3u);
    EXPECT_EQ(report.samples[1].sample.Number("time"), 925);
    EXPECT_EQ(report.samples[2].sample.Number("time"), 1851);

    // Quoted as written, however close to the limit.
    for (const char* value : {"40000", "-32769 at 1", "-32768.001", "4e4"}) {
        SCOPED_TRACE(value);
        host = std::make_unique<headless::HeadlessHost>(PluginPath());
        const headless::Scene refusedScene = Parse(std::string("\nparam Rotation_Y ") + value + "\n");
        headless::SceneRunner refused(*host, refusedScene);
        try {
            refused.Setup();
            ADD_FAILURE() << "stored";
        } catch (const std::runtime_error& failure) {
            const std::string written = std::string(value).substr(0, std::string(value).find(' '));
            EXPECT_EQ(failure.what(),
                      "scene line 2: Rotation Y: an angle in degrees is -32768 to 32767.99998, not " + written);
        }
    }
}

// The last frame the clock holds renders at its own time, with the scene's
// camera and lights however late; keys a million seconds apart move the
// camera and a light in straight lines, evaluated at the frame's time.
TEST_F(SceneRunTest, LateFramesAndFarApartKeys)
{
    const std::string folder = Folder("late");
    const headless::Scene scene = Parse("size 32 18\nfps 30\nframes 21474832 21474833\noutput " + folder +
                                        "/l#.pam\n"
                                        "camera 0 9 -300 0 9 0 300 at 0\n"
                                        "camera 1000000 9 -300 1000000 9 0 300 at 1000000\n"
                                        "light Key point 0 0 -50 0 0 0 100 1 1 1 at 0\n"
                                        "light Key point 0 1000000 -50 0 0 0 100 1 1 1 at 1000000\n",
                                        folder);
    headless::SceneRunner runner(*host, scene);
    runner.Setup();
    runner.RenderFrame(21474833);
    FrameReport report = FrameReport::Parse(host->LastCommand().log);
    ASSERT_EQ(report.samples.size(), 1u);
    EXPECT_EQ(report.samples[0].sample.Number("time"), 2147483300.0);
    EXPECT_NEAR(report.samples[0].sample.Number("plane"), 300, 1e-3);
    EXPECT_NEAR(report.samples[0].sample["eye"].at(0), 21474833 / 30.0, 0.1);
    ASSERT_EQ(report.samples[0].lights.size(), 1u);
    EXPECT_NEAR(report.samples[0].lights[0]["position"].at(1), 21474833 / 30.0, 0.1);

    // Frame 450 is 15 s in.
    runner.RenderFrame(450);
    report = FrameReport::Parse(host->LastCommand().log);
    ASSERT_EQ(report.samples.size(), 1u);
    EXPECT_NEAR(report.samples[0].sample["eye"].at(0), 15, 1e-6);
    ASSERT_EQ(report.samples[0].lights.size(), 1u);
    EXPECT_NEAR(report.samples[0].lights[0]["position"].at(1), 15, 1e-6);
}

// The last frame a wide shutter leaves room for renders each sample at its
// own time, none held at the clock's end, and the scene's light lights every
// one of them, however far past the frame's start.
TEST_F(SceneRunTest, TheLastFrameOfAWideShutter)
{
    const std::string folder = Folder("wide-shutter");
    struct {
        const char* blur;
        std::int32_t frame;
        std::vector<double> offsets;
    } cases[] = {
        // Six samples over two frames of 100 ticks.
        {"motion-blur 720 360\n", 21474831, {0, 33, 66, 100, 133, 166}},
        // The effect's own 10000 degrees, three samples: the last 51 ticks
        // short of the last tick.
        {"param Motion_Blur 2\nparam Shutter_Angle 10000\nparam Motion_Blur_Samples 3\n", 21474816, {0, 925, 1851}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blur);
        host = std::make_unique<headless::HeadlessHost>(PluginPath());
        const std::string frame = std::to_string(c.frame);
        const headless::Scene scene = Parse(std::string("size 32 18\n") + c.blur + "frames " + frame + " " + frame +
                                                "\noutput " + folder + "/w.pam\nlight Key point 0 0 -50 0 0 0 100 1 1 1\n",
                                            folder);
        headless::SceneRunner runner(*host, scene);
        runner.Setup();
        runner.RenderFrame(c.frame);
        const FrameReport report = FrameReport::Parse(host->LastCommand().log);
        ASSERT_EQ(report.samples.size(), c.offsets.size());
        for (std::size_t i = 0; i < c.offsets.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(report.samples[i].sample.Number("time"), c.frame * 100.0 + c.offsets[i]);
            ASSERT_EQ(report.samples[i].lights.size(), 1u);
            EXPECT_EQ(report.samples[i].lights[0].Number("type"), AEGP_LightType_POINT);
        }
    }
}

// The layers' pixels, made beside global setup, land on their own layers: the
// solid at the scene's size, opaque black, whether the host made one (kept at
// the composition's size, made anew at another) or left it to the runner.
TEST_F(SceneRunTest, LayerPixelsMadeBesideGlobalSetup)
{
    struct {
        headless::solid_pixels solid;
        int width;
        int height;
    } cases[] = {
        {headless::solid_pixels::deferred, 1920, 1080},
        {headless::solid_pixels::deferred, 96, 64},
        {headless::solid_pixels::made, 1920, 1080},
        {headless::solid_pixels::made, 96, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) +
                     (c.solid == headless::solid_pixels::made ? ", solid made" : ", solid deferred"));
        host.reset();
        host = std::make_unique<headless::HeadlessHost>(PluginPath(), c.solid);
        const headless::Scene scene =
            Parse("size " + std::to_string(c.width) + " " + std::to_string(c.height) +
                  "\n"
                  "checker Squares 16 8 4 2 1 0.3 0.2 0.1 0.9 0.8\n"
                  "checker Stripes 7 3 7 1 0.5 0.6 0.7 0.05 0.1 0.15\n");
        headless::SceneRunner runner(*host, scene);
        runner.Setup();

        const headless::Composition& comp = host->Comp();
        const headless::HostImage& solid = comp.layers.at(comp.effectLayer).image;
        ASSERT_EQ(solid.width, c.width);
        ASSERT_EQ(solid.height, c.height);
        ASSERT_EQ(solid.argb.size(), std::size_t(c.width) * c.height * 4);
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < solid.argb.size(); i += 4)
            wrong += solid.argb[i] != 1.0f || solid.argb[i + 1] != 0.0f || solid.argb[i + 2] != 0.0f ||
                     solid.argb[i + 3] != 0.0f;
        EXPECT_EQ(wrong, 0u);

        ASSERT_EQ(scene.layers.size(), 2u);
        for (const headless::SceneLayer& source : scene.layers) {
            const auto layer = std::find_if(comp.layers.begin(), comp.layers.end(),
                                            [&](const headless::HostLayer& l) { return l.name == source.name; });
            ASSERT_NE(layer, comp.layers.end()) << source.name;
            EXPECT_EQ(layer->image.width, source.image.width) << source.name;
            EXPECT_EQ(layer->image.height, source.image.height) << source.name;
            EXPECT_TRUE(layer->image.argb == source.image.argb) << source.name;
        }
    }
}

// A frame's folder that cannot be made is an error with the reason, not a
// file quietly left unwritten; a link that leads nowhere says where it leads.
TEST_F(SceneRunTest, AFolderThatCannotBeMadeIsAnError)
{
    const std::string folder = Folder("no-folder");
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/file") << "a file, not a folder";
    std::error_code linked;
    std::filesystem::create_directory_symlink(folder + "/nowhere", folder + "/link", linked);
    struct {
        std::string output;
        std::string message;  // its start
        bool link;
    } cases[] = {
        {"file/frames/f.pam", "cannot make the folder " + folder + "/file/frames: ", false},
        {"link/f.pam", "cannot make the folder " + folder + "/link: it is a link to " + folder +
                           "/nowhere, which is not there", true},
        {"link/frames/f.pam", "cannot make the folder " + folder + "/link/frames: " + folder +
                                  "/link is a link to " + folder + "/nowhere, which is not there", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        if (c.link && linked) {
            std::cout << "no link made here, " << linked.message() << ": " << c.output << " not tried\n";
            continue;
        }
        host = std::make_unique<headless::HeadlessHost>(PluginPath());
        const headless::Scene scene = Parse("size 32 18\noutput " + folder + "/" + c.output + "\n");
        headless::SceneRunner runner(*host, scene);
        runner.Setup();
        try {
            runner.RenderFrame(0);
            ADD_FAILURE() << "rendered";
        } catch (const std::runtime_error& failure) {
            if (c.link) {
                EXPECT_EQ(failure.what(), c.message);
            } else {
                EXPECT_EQ(std::string(failure.what()).rfind(c.message, 0), 0u) << failure.what();
            }
        }
    }
}

// A rate with three decimals renders each frame at its own time: frame 23976
// at 23.976 frames per second is 1000 s in, where the camera's key puts it.
TEST_F(SceneRunTest, AFrameRateHeldExactly)
{
    const std::string folder = Folder("rate");
    const headless::Scene scene = Parse("size 32 18\nfps 23.976\nframes 23976 23976\noutput " + folder +
                                        "/r.pam\n"
                                        "camera 0 9 -300 0 9 0 300 at 0\n"
                                        "camera 2000 9 -300 2000 9 0 300 at 2000\n",
                                        folder);
    headless::SceneRunner runner(*host, scene);
    runner.Setup();
    runner.RenderFrame(23976);
    const FrameReport report = FrameReport::Parse(host->LastCommand().log);
    ASSERT_EQ(report.samples.size(), 1u);
    EXPECT_EQ(report.samples[0].sample.Number("time"), 23976.0 * 125);
    EXPECT_EQ(host->Comp().timeScale, 2997u);
    EXPECT_NEAR(report.samples[0].sample["eye"].at(0), 1000, 1e-3);
}

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

long OwnProcess()
{
#ifdef _WIN32
    return _getpid();
#else
    return static_cast<long>(getpid());
#endif
}

// A file whose name is as long as the system takes is written through a
// temporary that fits too, and only the file is left.
TEST(SceneOutput, LongNamesWrittenThroughTemporariesThatFit)
{
    const std::string folder = test_folder::Root() + "/scene-long-names";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::vector<std::uint8_t> bytes = {1, 2, 3, 0, 5};
    for (std::size_t length : {5, 200, 240, 243, 244, 251, 255}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'n') + ".png";
        headless::WriteFileBytes(bytes, folder + "/" + name);
        EXPECT_EQ(Names(folder), std::vector<std::string>{name});
        std::ifstream file(folder + "/" + name, std::ios::binary);
        EXPECT_EQ(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {}), bytes);
        file.close();
        std::filesystem::remove(folder + "/" + name);
    }

    // The longest process id and count; a name cut before a character of
    // several bytes, never inside it.
    const std::string mark = "qvhost-0123456789abcdef";
    const std::string accented = std::string(219, 'n') + "\xC3\xA9\xC3\xA9.png";
    struct {
        std::string name;
        long process;
        unsigned count;
        std::string temporary;
    } cases[] = {
        {"f.png", 1234, 0, ".f.png.qvhost-0123456789abcdef-1234-0.part"},
        {std::string(255, 'n'), 4194304, 4294967295u,
         "." + std::string(206, 'n') + ".qvhost-0123456789abcdef-4194304-4294967295.part"},
        {accented, 7, 3, "." + std::string(219, 'n') + "\xC3\xA9.qvhost-0123456789abcdef-7-3.part"},
        {accented, 77, 3, "." + std::string(219, 'n') + ".qvhost-0123456789abcdef-77-3.part"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.size());
        const std::string temporary = headless::TemporaryName(c.name, mark, c.process, c.count);
        EXPECT_EQ(temporary, c.temporary);
        EXPECT_LE(temporary.size(), 255u);
    }
    // This program's mark, with the machine's: the same for every writer here.
    const std::string own = headless::WriterMark();
    EXPECT_TRUE(std::regex_match(own, std::regex("qvhost-[0-9a-f]{16}"))) << own;
    EXPECT_EQ(headless::WriterMark(), own);
}

// A process of this machine that runs until the object ends it.
class RunningProcess {
public:
    RunningProcess()
    {
#ifdef _WIN32
        // cmd waits for a line on its input, a pipe no one writes.
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE read = nullptr;
        if (!CreatePipe(&read, &input, &inherit, 0))
            return;
        SetHandleInformation(input, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOA start{};
        start.cb = sizeof start;
        start.dwFlags = STARTF_USESTDHANDLES;
        start.hStdInput = read;
        start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
        start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        char command[] = "cmd.exe /c set /p line=";
        PROCESS_INFORMATION started{};
        if (CreateProcessA(nullptr, command, nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &start,
                           &started)) {
            process = started.hProcess;
            CloseHandle(started.hThread);
            id = static_cast<long>(started.dwProcessId);
        }
        CloseHandle(read);
#else
        const pid_t child = fork();
        if (child == 0) {
            for (;;)
                pause();
        }
        if (child > 0)
            id = static_cast<long>(child);
#endif
    }

    ~RunningProcess()
    {
#ifdef _WIN32
        if (process) {
            TerminateProcess(process, 0);
            WaitForSingleObject(process, INFINITE);
            CloseHandle(process);
        }
        if (input)
            CloseHandle(input);
#else
        if (id > 0) {
            kill(static_cast<pid_t>(id), SIGKILL);
            waitpid(static_cast<pid_t>(id), nullptr, 0);
        }
#endif
    }

    RunningProcess(const RunningProcess&) = delete;
    RunningProcess& operator=(const RunningProcess&) = delete;

    long id = 0;

private:
#ifdef _WIN32
    HANDLE input = nullptr;
    HANDLE process = nullptr;
#endif
};

// The temporaries of this scene's outputs that writers of this machine killed
// part way left behind go as the frame is written again; those of running
// processes, of other machines, of other files, and other files, stay.
TEST_F(SceneRunTest, StaleTemporariesOfEndedWritersRemoved)
{
    const std::string folder = Folder("stale");
    const std::string mark = headless::WriterMark();
    // No process has this id: beyond any system's range of process ids.
    const long gone = 999999996;
    const RunningProcess running;
    ASSERT_GT(running.id, 0);
    const auto temporary = [&](const std::string& name, long process, unsigned count,
                               const std::string& writer = "") {
        return headless::TemporaryName(name, writer.empty() ? mark : writer, process, count);
    };
    const std::string folderNamedSo = temporary("f.pam", gone, 5);
    std::filesystem::create_directories(folder + "/" + folderNamedSo);
    const std::vector<std::string> stale = {temporary("f.pam", gone, 0), temporary("f.pam", gone, 17)};
    const std::vector<std::string> keptFiles = {
        temporary("f.pam", OwnProcess(), 2),                       // this process's
        temporary("f.pam", running.id, 3),                         // a running process's
        temporary("f.pam", gone, 4, "qvhost-0000000000000000"),  // another machine's
        temporary("other frame.exr", gone, 3),                     // not this scene's
        ".f.pam." + std::to_string(gone) + "-0.part",               // not marked as ours
        ".report.pdf.31337-2.part",
        temporary("f.pam", gone, 6).substr(1),                     // not hidden
        temporary("f.pam", gone, 7) + "ial",
        "notes.txt"};
    for (const std::string& name : stale)
        std::ofstream(folder + "/" + name) << "part of a frame";
    for (const std::string& name : keptFiles)
        std::ofstream(folder + "/" + name) << "kept";

    const headless::Scene scene = Parse("size 32 18\noutput " + folder + "/f.pam\n");
    headless::SceneRunner runner(*host, scene);
    runner.Setup();
    runner.RenderFrame(0);
    std::vector<std::string> expected = keptFiles;
    expected.push_back(folderNamedSo);
    expected.push_back("f.pam");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(folder), expected);
}

}  // namespace
