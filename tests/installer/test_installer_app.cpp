// The installer application for real: its windows on the test's X display,
// input from xdotool, pictures from ImageMagick, its installs into a scratch
// folder through the stand-ins. Skips without a display.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstdlib>
#include <map>
#include <sstream>
#include <memory>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app_driver.h"
#include "install_root.h"
#include "page_colours.h"
#include "qvsdk/utils/file_system.h"

#include <unistd.h>

namespace installer {
namespace {

using namespace testing;

constexpr const char* main_title = "QV Pelorin for After Effects Installer";
constexpr int timeout_ms = 20000;

std::string read_text(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int count_of(const std::string& text, const std::string& word)
{
    int n = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++n;
    return n;
}

// An installed bundle with a file that cannot be removed, as one in use or
// owned by someone else: immutable for the superuser, in a read-only folder
// for anyone else. Made removable again at the end, wherever it went.
class old_bundle {
public:
    explicit old_bundle(const std::string& plugin_folder) : folder(plugin_folder + "/Quorvel")
    {
        const std::string bundle = folder + "/QVPelorin.plugin";
        EXPECT_EQ(run_program({"mkdir", "-p", bundle + "/Contents/MacOS"}), 0);
        write_file(bundle + "/Contents/Info.plist", "the old one");
        write_file(bundle + "/Contents/MacOS/QVPelorin", "old code");
        lock(true);
        tree = tree_of(bundle);
    }
    ~old_bundle() { lock(false); }
    old_bundle(const old_bundle&) = delete;
    old_bundle& operator=(const old_bundle&) = delete;

    std::map<std::string, std::string> tree;

private:
    void lock(bool on) const
    {
        std::string found;
        run_program({"find", folder, "-path", "*/MacOS/QVPelorin"}, &found);
        std::istringstream lines(found);
        for (std::string file; std::getline(lines, file);) {
            if (geteuid() == 0)
                run_program({"chattr", on ? "+i" : "-i", file});
            else
                run_program({"chmod", on ? "555" : "755", file.substr(0, file.rfind('/'))});
        }
    }
    std::string folder;
};

class InstallerApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "no display: the application runs under Xvfb only";
        }
    }

    // The scratch machine: an application bundle copied into it (so that a
    // test may take its plug-in away), two versions of After Effects.
    void prepare(const std::string& name, bool with_plugin = true)
    {
        root = std::make_unique<install_root>(name);
        app = root->path() + "/qvinstaller.app";
        ASSERT_EQ(run_program({"cp", "-a", QV_INSTALLER_APP, root->path()}), 0);
        if (!with_plugin) {
            ASSERT_TRUE(remove_dir(qvsdk::file_path(app + "/Resources/QVPelorin.plugin")));
        }
        root->add_application("AE CS6", "11.0.2");
        cs6 = root->make_plugin_folder("AE CS6");
        cc2017 = root->make_plugin_folder("AE 2017");
        root->write_preferences({{"14.0", cc2017}});
        // The GNUstep configuration of the tests (the system's, the user's
        // folders in the build tree) with the local domain in here, whose
        // support folder and the users' shared folder (where the installers'
        // lock lives) exist as they do on every system.
        ASSERT_EQ(run_program({"mkdir", "-p", root->path() + "/Library/ApplicationSupport", root->path() + "/Users/Shared"}),
                  0);
        const char* configuration = std::getenv("GNUSTEP_CONFIG_FILE");
        std::ofstream(root->path() + "/GNUstep.conf")
            << read_text(configuration ? configuration : "/etc/GNUstep/GNUstep.conf") << "\nGNUSTEP_LOCAL_LIBRARY=" << root->path() << "/Library\n"
            << "GNUSTEP_LOCAL_USERS_DIR=" << root->path() << "/Users\n";
    }

    void launch(const std::string& authorization_extra = "")
    {
        std::string applications;
        applications = "aep=" + root->path() + "/Applications/AE CS6/AE CS6.app";
        environment = {"QV_STAND_IN_APPLICATIONS=" + applications,
                       "QV_STAND_IN_AUTHORIZATION=root=" + root->path() + "\nlog=" + log_path() + "\n" +
                           authorization_extra,
                       "GNUSTEP_CONFIG_FILE=" + root->path() + "/GNUstep.conf"};
        // In a sanitizer build: all of the application runs beneath GNUstep's
        // run loop, whose frames are in every allocation's stack, so that the
        // libraries' suppressions would hide the application's own leaks too.
        // Stacks end five frames from the allocation: a leak is the library's
        // when the library made it.
        const char* sanitizer = std::getenv("ASAN_OPTIONS");
        environment.push_back(std::string("ASAN_OPTIONS=") + (sanitizer != nullptr ? sanitizer : "") +
                              ":malloc_context_size=5");
        process = std::make_unique<app_process>(app + "/qvinstaller", environment);
        window = find_window(main_title, timeout_ms);
        ASSERT_NE(window, 0u) << "no installer window";
        // GNUstep's own frame: a border round the content, the title above.
        const picture first = screenshot(window, "installer_start");
        border = (first.width - 1024) / 2;
        offset = first.height - 610 - border;
        ASSERT_GE(border, 0);
        ASSERT_GE(offset, 0);
    }

    std::string log_path() const { return root->path() + "/authorization.log"; }

    // The pixels of a picture's client area, inside GNUstep's frame.
    auto client_pixels(const picture& shot) const
    {
        return [&shot, this](int x, int y) {
            const std::uint8_t* p = shot.at(x + border, y + offset);
            return ink_colour::Rgb{p[0], p[1], p[2]};
        };
    }

    // A point of the window's content.
    void click(int x, int y) { click_at(window, x + border, y + offset); }

    // A click on the close box at the right end of GNUstep's title bar.
    void click_close_box() { click_at(window, 1024 + 2 * border - 13, offset / 2); }

    // I AGREE, INSTALL, and true once the first copy has started.
    bool install_until_the_first_copy()
    {
        click(899, 585);  // I AGREE
        click(899, 585);  // INSTALL
        return eventually([&] { return count_of(read_text(log_path()), "execute\t/usr/bin/ditto") == 1; }, timeout_ms);
    }

    // The gate of a gated tool: it starts its work once this file exists.
    std::string gate_path() const { return root->path() + "/go"; }
    void open_gate() const { write_file(gate_path(), ""); }

    // The page's settled picture once it is ready: the window's size, the
    // dark header and footer, and something written in the area.
    picture page_picture(const std::string& name, const qvsdk::ivec4& text_area,
                         const std::function<bool(const picture&)>& ready = [](const picture&) { return true; })
    {
        const picture shot = settled_screenshot(window, name, ready, timeout_ms);
        EXPECT_EQ(shot.width, 1024 + 2 * border) << name;
        EXPECT_EQ(shot.height, 610 + offset + border) << name;
        EXPECT_EQ(pixels_unlike(shot, {border + 200, offset + 2, 500, 10}, 18, 18, 18, 3), 0) << name << ": header";
        EXPECT_EQ(pixels_unlike(shot, {border, offset + 600, 20, 8}, 18, 18, 18, 3), 0) << name << ": footer";
        EXPECT_GT(pixels_unlike(shot, {border + text_area.x, offset + text_area.y, text_area.width, text_area.height},
                                20, 20, 20, 40),
                  30)
            << name << ": no text";
        return shot;
    }

    // Pixels where the screen over the window differs from the window's own
    // picture: a window on top of it.
    int covered_pixels(const picture& shot, const std::string& name) const
    {
        const picture screen = screen_screenshot(name + "_screen");
        const qvsdk::ivec4 at = window_geometry(window);
        int covered = 0;
        for (int y = 0; y < shot.height; ++y) {
            for (int x = 0; x < shot.width; ++x) {
                const int sx = at.x + x;
                const int sy = at.y + y;
                const bool same = sx >= 0 && sy >= 0 && sx < screen.width && sy < screen.height &&
                                  std::equal(shot.at(x, y), shot.at(x, y) + 3, screen.at(sx, sy));
                covered += same ? 0 : 1;
            }
        }
        return covered;
    }

    // The bundle with the modes it gets: everything 775, links kept.
    std::map<std::string, std::string> installed_tree() const
    {
        std::map<std::string, std::string> expected = tree_of(app + "/Resources/QVPelorin.plugin");
        for (auto& [path, entry] : expected) {
            if (entry[0] == 'd')
                entry = "d 775";
            else if (entry[0] == 'f')
                entry = "f 775 " + entry.substr(entry.find(' ', 2) + 1);
        }
        return expected;
    }

    // The progress bar's green, where the bar lies on the installing page.
    int bar_pixels(const picture& shot) const
    {
        return pixels_like(shot, {border + 515, offset + 290, 440, 30}, 28, 179, 81, 50);
    }

    // The height of the installing page's green title, above the bar: one
    // line for "Mission Success!", two for the product's title.
    int title_height(const picture& shot) const
    {
        int top = -1;
        int bottom = -1;
        for (int y = 100; y < 280; ++y) {
            if (pixels_like(shot, {border + 520, offset + y, 430, 1}, 29, 185, 84, 60) > 2) {
                top = top < 0 ? y : top;
                bottom = y;
            }
        }
        return bottom - top;
    }

    // NEXT enabled (FINISH at the end): a green button.
    std::function<bool(const picture&)> next_enabled() const
    {
        return [this](const picture& shot) {
            return pixels_like(shot, {border + 830, offset + 574, 140, 22}, 29, 185, 84, 40) > 1500;
        };
    }

    std::unique_ptr<install_root> root;
    std::string app;
    std::string cs6;
    std::string cc2017;
    std::vector<std::string> environment;
    std::unique_ptr<app_process> process;
    std::uint64_t window = 0;
    int border = 0;
    int offset = 0;
};

TEST_F(InstallerApp, InstallsIntoTheVersionsFound)
{
    prepare("app_success");
    // An older install that has a file no one may remove is replaced all the
    // same.
    const old_bundle older(cs6);
    // A copy held until the test lets it go: the installing page is seen
    // while the install runs.
    // The pointer off the window, so that no button shows its hover.
    ASSERT_EQ(run_program({"xdotool", "mousemove", "0", "0"}), 0);
    launch("gate=/usr/bin/ditto " + gate_path() + "\n");
    const picture welcome = page_picture("installer_welcome", {520, 150, 430, 100});
    // The green title of the welcome page; all its texts and buttons in
    // their colours.
    EXPECT_GT(pixels_like(welcome, {520, offset + 64, 430, 300}, 29, 185, 84, 40), 30);
    EXPECT_EQ(welcome_page_colour_mismatch(client_pixels(welcome)), "");

    click(230, 584);  // the footer's licence link
    const picture license = page_picture("installer_license", {460, 70, 500, 200});
    EXPECT_GT(pixels_like(license, {800, offset + 300, 150, 150}, 255, 255, 255, 0), 10000) << "white licence";
    click(699, 585);  // BACK
    click(899, 585);  // I AGREE
    page_picture("installer_versions", {520, 150, 430, 100});

    click(899, 585);  // INSTALL
    ASSERT_TRUE(eventually([&] { return count_of(read_text(log_path()), "execute\t/usr/bin/ditto") == 1; }, timeout_ms));
    const picture running = page_picture("installer_installing", {520, 150, 430, 100});
    EXPECT_LT(bar_pixels(running), 50) << "nothing installed yet";
    EXPECT_FALSE(next_enabled()(running));

    open_gate();
    const std::string target_cs6 = cs6 + "/Quorvel/QVPelorin.plugin";
    const std::string target_2017 = cc2017 + "/Quorvel/QVPelorin.plugin";
    const picture done = page_picture("installer_finished", {520, 150, 430, 100}, next_enabled());
    EXPECT_GT(bar_pixels(done), 3500) << "the full bar";
    EXPECT_EQ(tree_of(target_2017), installed_tree());

    EXPECT_EQ(tree_of(target_cs6), installed_tree());
    EXPECT_EQ(mode_of(cs6 + "/Quorvel"), 0775);
    EXPECT_EQ(mode_of(root->path() + "/Library/ApplicationSupport/Quorvel"), 01777);
    const std::string log = read_text(log_path());
    EXPECT_EQ(count_of(log, "copy_rights\tsystem.privilege.admin\t19"), 1) << log;

    click(899, 585);  // FINISH
    EXPECT_EQ(process->wait(timeout_ms), 0);
}

// Each failure ends with its code's dialog, which offers a retry; the last
// page then shows nothing installed, and a bundle installed before is still
// there, whole.
TEST_F(InstallerApp, FailuresAskToRetry)
{
    struct scenario {
        const char* name;
        bool with_plugin;
        std::string authorization;
        bool block_copy;
        bool installed_before;
    };
    const scenario scenarios[] = {
        {"app_refused", true, "answer=-60005\n", false, false},
        {"app_missing_plugin", false, "", false, false},
        {"app_copy_fails", true, "", true, false},
        {"app_replace_fails", true, "failing=/usr/bin/ditto\n", false, true},
    };
    for (const scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        prepare(s.name, s.with_plugin);
        if (s.block_copy)
            write_file(cs6 + "/Quorvel", "in the way");
        std::unique_ptr<old_bundle> older;
        if (s.installed_before)
            older = std::make_unique<old_bundle>(cs6);
        launch(s.authorization);
        click(899, 585);  // I AGREE
        click(899, 585);  // INSTALL
        std::uint64_t popup = find_window("Failed to install", timeout_ms);
        ASSERT_NE(popup, 0u);
        const picture question = screenshot(popup, std::string("installer_") + s.name + "_popup");
        EXPECT_EQ(question.width, 400 + 2 * border);
        EXPECT_GT(pixels_like(question, {0, question.height - 10, 400, 8}, 18, 18, 18, 3), 2000);
        EXPECT_GT(pixels_unlike(question, {40, 60, 320, 80}, 18, 18, 18, 40), 50) << "no message";
        // YES retries: the rights are asked for again.
        press_key(popup, "Return");
        ASSERT_TRUE(eventually([&] { return count_of(read_text(log_path()), "copy_rights") == 2; }, timeout_ms));
        popup = find_window("Failed to install", timeout_ms);
        ASSERT_NE(popup, 0u);
        press_key(popup, "Escape");
        ASSERT_TRUE(window_gone("Failed to install", timeout_ms));
        const picture last = page_picture(std::string("installer_") + s.name, {520, 150, 430, 100}, next_enabled());
        EXPECT_LT(bar_pixels(last), 50) << "an empty bar";
        EXPECT_GT(title_height(last), 45) << "not the product's two-line title";
        if (s.installed_before)
            EXPECT_EQ(tree_of(cs6 + "/Quorvel/QVPelorin.plugin"), older->tree);
        else
            EXPECT_FALSE(exists(cs6 + "/Quorvel/QVPelorin.plugin"));
        EXPECT_FALSE(exists(cs6 + "/Quorvel/.QVPelorin.plugin.new"));
        EXPECT_FALSE(exists(root->path() + "/Library/ApplicationSupport/Quorvel"));
        click(899, 585);  // FINISH
        EXPECT_EQ(process->wait(timeout_ms), 0);
    }
}

// Both versions installed but the shared data folder not made (a file where
// it goes): the failure's dialog, then a last page whose bar is not full and
// whose line below the versions' names the folder, crossed out.
TEST_F(InstallerApp, ASharedDataFolderNotMadeIsShownOnTheLastPage)
{
    prepare("app_data_folder");
    write_file(root->path() + "/Library/ApplicationSupport/Quorvel", "in the way");
    launch();
    click(899, 585);  // I AGREE
    click(899, 585);  // INSTALL
    const std::uint64_t popup = find_window("Failed to install", timeout_ms);
    ASSERT_NE(popup, 0u);
    screenshot(popup, "installer_app_data_folder_popup");
    press_key(popup, "Escape");
    ASSERT_TRUE(window_gone("Failed to install", timeout_ms));
    const picture last = page_picture("installer_app_data_folder", {520, 150, 430, 100}, next_enabled());
    const int bar = bar_pixels(last);
    EXPECT_GT(bar, 2300) << "two thirds of a bar";
    EXPECT_LT(bar, 2900) << "two thirds of a bar";
    EXPECT_GT(title_height(last), 45) << "not the product's two-line title";
    // The marks of the lines: two green ticks, then the folder's red cross.
    for (const int line : {0, 1, 2}) {
        const qvsdk::ivec4 mark{border + 520, offset + 361 + 25 * line, 20, 20};
        EXPECT_GT(pixels_like(last, mark, 29, 185, 84, 60), line < 2 ? 20 : -1) << line;
        EXPECT_GT(pixels_like(last, mark, 220, 50, 50, 60), line < 2 ? -1 : 20) << line;
    }
    EXPECT_EQ(tree_of(cs6 + "/Quorvel/QVPelorin.plugin"), installed_tree());
    EXPECT_EQ(tree_of(cc2017 + "/Quorvel/QVPelorin.plugin"), installed_tree());
    click(899, 585);  // FINISH
    EXPECT_EQ(process->wait(timeout_ms), 0);
}

// CANCEL, or the window's close box, while a version is copied: first NO,
// which changes nothing; then YES: the window stays and says the install is
// stopping. Stopped during the first of two versions, that one is finished,
// the second never started, no shared data folder made, and the last page
// says so; stopped during the only version, nothing was left to stop: the
// version and the shared data folder are there and the page is the success
// page, its bar full and its title the one line "Mission Success!".
TEST_F(InstallerApp, CancelOrTheCloseBoxDuringAnInstallStopsAfterTheCurrentVersion)
{
    struct way {
        const char* name;
        std::function<void()> ask;
        bool only_version;
    };
    const way ways[] = {{"cancel", [this] { click(559, 585); }, false},
                        {"close_box", [this] { click_close_box(); }, false},
                        {"cancel_only_version", [this] { click(559, 585); }, true}};
    for (const way& w : ways) {
        SCOPED_TRACE(w.name);
        const std::string name = w.name;
        prepare("app_stop_" + name);
        if (w.only_version)
            root->write_preferences({});
        launch("gate=/usr/bin/ditto " + gate_path() + "\n");
        ASSERT_TRUE(install_until_the_first_copy());
        for (const char* answer : {"Escape", "Return"}) {
            w.ask();
            const std::uint64_t popup = find_window("Exit Installer", timeout_ms);
            ASSERT_NE(popup, 0u) << answer;
            press_key(popup, answer);
            ASSERT_TRUE(window_gone("Exit Installer", timeout_ms)) << answer;
            EXPECT_TRUE(process->running()) << answer;
            EXPECT_NE(find_window(main_title, 0), 0u) << answer << ": the window stays";
        }
        EXPECT_LT(bar_pixels(page_picture("installer_stopping_" + name, {520, 150, 430, 100})), 50);

        open_gate();
        const picture stopped = page_picture("installer_stopped_" + name, {520, 150, 430, 100}, next_enabled());
        const int bar = bar_pixels(stopped);
        const int title = title_height(stopped);
        EXPECT_EQ(tree_of(cs6 + "/Quorvel/QVPelorin.plugin"), installed_tree());
        EXPECT_FALSE(exists(cc2017 + "/Quorvel"));
        EXPECT_EQ(count_of(read_text(log_path()), "execute\t/usr/bin/ditto"), 1);
        if (w.only_version) {
            EXPECT_GT(bar, 3500) << "the full bar";
            EXPECT_LT(title, 35) << "not the one-line success title";
            EXPECT_EQ(mode_of(root->path() + "/Library/ApplicationSupport/Quorvel"), 01777);
        } else {
            EXPECT_GT(bar, 1600) << "half a bar";
            EXPECT_LT(bar, 2200) << "half a bar";
            EXPECT_GT(title, 45) << "not the product's two-line title";
            EXPECT_FALSE(exists(root->path() + "/Library/ApplicationSupport/Quorvel"));
        }
        click(899, 585);  // FINISH
        EXPECT_EQ(process->wait(timeout_ms), 0);
    }
}

// CANCEL or the close box while a version is copied, and the question left
// open while the install ends: the question goes, and the page says how the
// install ended. A success shows its page, which stays until FINISH; a
// failure asks its own question alone (both copies fail: the two-line title
// and an empty bar after NO).
TEST_F(InstallerApp, AnOpenExitQuestionGivesWayWhenTheInstallEnds)
{
    struct way {
        const char* name;
        std::function<void()> ask;
        bool fails;
    };
    const way ways[] = {{"cancel_success", [this] { click(559, 585); }, false},
                        {"close_box_failure", [this] { click_close_box(); }, true}};
    for (const way& w : ways) {
        SCOPED_TRACE(w.name);
        const std::string name = w.name;
        prepare("app_question_" + name);
        launch("gate=/usr/bin/ditto " + gate_path() + "\n" + (w.fails ? "failing=/usr/bin/ditto\n" : ""));
        ASSERT_TRUE(install_until_the_first_copy());
        w.ask();
        const std::uint64_t question = find_window("Exit Installer", timeout_ms);
        ASSERT_NE(question, 0u);
        screenshot(question, "installer_question_" + name + "_asked");
        open_gate();

        if (w.fails) {
            const std::uint64_t popup = find_window("Failed to install", timeout_ms);
            ASSERT_NE(popup, 0u);
            EXPECT_EQ(find_window("Exit Installer", 0), 0u) << "two questions at once";
            screenshot(popup, "installer_question_" + name + "_popup");
            press_key(popup, "Escape");
            ASSERT_TRUE(window_gone("Failed to install", timeout_ms));
        }
        EXPECT_TRUE(window_gone("Exit Installer", timeout_ms)) << "the question outlives the install";
        const picture last = page_picture("installer_question_" + name, {520, 150, 430, 100}, next_enabled());
        EXPECT_EQ(covered_pixels(last, "installer_question_" + name), 0) << "something over the last page";
        if (w.fails) {
            EXPECT_LT(bar_pixels(last), 50) << "an empty bar";
            EXPECT_GT(title_height(last), 45) << "not the product's two-line title";
            EXPECT_FALSE(exists(cs6 + "/Quorvel/QVPelorin.plugin"));
        } else {
            EXPECT_GT(bar_pixels(last), 3500) << "the full bar";
            EXPECT_LT(title_height(last), 35) << "not the one-line success title";
            EXPECT_EQ(tree_of(cs6 + "/Quorvel/QVPelorin.plugin"), installed_tree());
            EXPECT_EQ(tree_of(cc2017 + "/Quorvel/QVPelorin.plugin"), installed_tree());
        }
        EXPECT_TRUE(process->running()) << "the installer closed before FINISH";
        click(899, 585);  // FINISH
        EXPECT_EQ(process->wait(timeout_ms), 0);
    }
}

// Before an install the close box ends the installer at once, nothing
// installed.
TEST_F(InstallerApp, TheCloseBoxBeforeAnInstallEndsTheInstaller)
{
    prepare("app_close_box");
    launch();
    click(899, 585);  // I AGREE
    click_close_box();
    EXPECT_EQ(process->wait(timeout_ms), 0);
    EXPECT_EQ(find_window("Exit Installer", 0), 0u);
    EXPECT_FALSE(exists(cs6 + "/Quorvel"));
}

// One installer at a time: a second one says so and ends; once the first has
// gone, even by a crash, the next one runs.
TEST_F(InstallerApp, ASecondInstallerSaysAnotherIsRunning)
{
    prepare("app_second");
    launch();
    EXPECT_TRUE(exists(root->path() + "/Users/Shared/.QV Pelorin Installer.lock"));
    {
        app_process second(app + "/qvinstaller", environment);
        const std::uint64_t popup = find_window("Installer already running", timeout_ms);
        ASSERT_NE(popup, 0u);
        const picture notice = screenshot(popup, "installer_second_instance");
        EXPECT_GT(pixels_unlike(notice, {40, 40, notice.width - 80, notice.height - 80}, 18, 18, 18, 40), 50)
            << "no message";
        press_key(popup, "Return");
        EXPECT_EQ(second.wait(timeout_ms), 0);
    }
    EXPECT_TRUE(process->running());

    process.reset();  // killed, as a crash would end it
    launch();
    EXPECT_FALSE(window_gone(main_title, 0));
    EXPECT_EQ(find_window("Installer already running", 1000), 0u);
    click(559, 585);  // CANCEL
    const std::uint64_t popup = find_window("Exit Installer", timeout_ms);
    ASSERT_NE(popup, 0u);
    press_key(popup, "Return");
    EXPECT_EQ(process->wait(timeout_ms), 0);
}

TEST_F(InstallerApp, CancelAsksForConfirmation)
{
    prepare("app_cancel");
    launch();
    click(559, 585);  // CANCEL
    std::uint64_t popup = find_window("Exit Installer", timeout_ms);
    ASSERT_NE(popup, 0u);
    // Once YES, drawn last, shows.
    const picture question = settled_screenshot(
        popup, "installer_cancel_popup",
        [&](const picture& p) { return pixels_like(p, {border + 230, p.height - border - 45, 60, 20}, 29, 185, 84, 12) > 300; },
        timeout_ms);
    EXPECT_EQ(question.width, 400 + 2 * border);
    EXPECT_GT(pixels_unlike(question, {70, 60, 260, 40}, 18, 18, 18, 40), 50) << "no message";
    // Its message and buttons in their colours.
    EXPECT_EQ(question_colour_mismatch(client_pixels(question), question.height - offset - border, 70), "");
    press_key(popup, "Escape");
    ASSERT_TRUE(window_gone("Exit Installer", timeout_ms));
    EXPECT_TRUE(process->running());

    click(559, 585);
    popup = find_window("Exit Installer", timeout_ms);
    ASSERT_NE(popup, 0u);
    press_key(popup, "Return");
    EXPECT_EQ(process->wait(timeout_ms), 0);
    EXPECT_FALSE(exists(cs6 + "/Quorvel"));
}

// The keyboard alone: Tab moves the focus in the order of the screen and
// the focused button is drawn with a ring; Return presses the page's main
// button (I AGREE, INSTALL, FINISH); Space unticks the focused version.
TEST_F(InstallerApp, TheKeyboardAloneTakesTheUserThroughEveryStep)
{
    prepare("app_keyboard");
    launch();
    // The ring's top edge over a footer button, in the focus colour; the
    // footer's own colour there without the focus.
    const auto ring = [&](const picture& shot, int left) {
        return pixels_like(shot, {border + left + 30, offset + 570, 50, 1}, 153, 153, 153, 30);
    };
    const auto shot = [&](const char* name) { return screenshot(window, name); };
    EXPECT_EQ(ring(shot("installer_keyboard_start"), 504), 0);
    // The licence link of the page, the footer's, then CANCEL.
    for (int i = 0; i < 3; ++i)
        press_key(window, "Tab");
    EXPECT_TRUE(eventually([&] { return ring(shot("installer_keyboard_cancel"), 504) > 40; }, timeout_ms));
    // BACK is disabled: NEXT comes next, and CANCEL loses its ring.
    press_key(window, "Tab");
    EXPECT_TRUE(eventually(
        [&] {
            const picture p = shot("installer_keyboard_next");
            return ring(p, 814) > 40 && ring(p, 504) == 0;
        },
        timeout_ms));

    press_key(window, "Return");  // I AGREE: the versions page, without the footer's sentence
    ASSERT_TRUE(eventually(
        [&] { return pixels_unlike(shot("installer_keyboard_versions"), {border + 28, offset + 565, 140, 40}, 18, 18, 18, 30) == 0; },
        timeout_ms));
    // The first version on the screen is CC2017, left of CS6.
    press_key(window, "Tab");
    press_key(window, "space");
    press_key(window, "Return");  // INSTALL
    ASSERT_TRUE(eventually([&] { return tree_of(cs6 + "/Quorvel/QVPelorin.plugin") == installed_tree(); }, timeout_ms));
    // FINISH once the page has taken the result: green again.
    ASSERT_TRUE(eventually(
        [&] { return pixels_like(shot("installer_keyboard_finished"), {border + 830, offset + 580, 20, 10}, 29, 185, 84, 12) > 150; },
        timeout_ms));
    EXPECT_FALSE(exists(cc2017 + "/Quorvel"));
    press_key(window, "Return");  // FINISH
    EXPECT_EQ(process->wait(timeout_ms), 0);
}

}  // namespace
}  // namespace installer
