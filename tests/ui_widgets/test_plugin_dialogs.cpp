// The plug-in's error popup and About box, driven through the headless host
// with a test build of the plug-in whose toolkit runs on the headless layer
// and whose dialogs meet the scripted user of test_modal_dialog.cpp.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ae_records.h"
#include "env_setting.h"
#include "headless_host.h"

namespace {

using strings = std::vector<std::string>;

// On Windows a dialog's owner wraps the host's main window; elsewhere the
// dialogs have no system owner.
strings OwnerLine(headless::HeadlessHost& host)
{
#ifdef _WIN32
    char text[32];
    std::snprintf(text, sizeof text, "%p", host.MainWindow());
    return {std::string("dialog owner ") + text};
#else
    (void)host;
    return {};
#endif
}

strings Joined(strings first, const strings& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The report lines of the scripted dialogs in what a command logged.
strings DialogLines(const std::string& log)
{
    strings lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, 7, "dialog ") == 0)
            lines.push_back(line);
    }
    return lines;
}

class PluginDialogTest : public ::testing::Test {
protected:
    void SetUp() override { host = std::make_unique<headless::HeadlessHost>(QV_TEST_DIALOG_PLUGIN_PATH); }
    void TearDown() override
    {
        for (const std::string& fault : host->Faults())
            ADD_FAILURE() << "host noticed: " << fault;
        host.reset();
    }

    std::unique_ptr<headless::HeadlessHost> host;
};

TEST_F(PluginDialogTest, AFailedCommandShowsItsErrorInThePopupAndAnswers512)
{
    Setting sphere("QV_TEST_SPHERE", "fail:no OpenCL device shares the context");
    Setting user("QV_TEST_DIALOG", "ok");
    EXPECT_EQ(host->GlobalSetup(), PF_Err_PLUGIN_FAILED);
    const std::string& log = host->LastCommand().log;
    EXPECT_EQ(DialogLines(log), Joined(Joined({"dialog title QV Pelorin std::exception"}, OwnerLine(*host)),
                                       {
                                           "dialog message QV Pelorin failed to initialize with error:\\n\\n"
                                           "no OpenCL device shares the context",
                                           "dialog button OK",
                                           "dialog result 1",
                                       }))
        << log;
    // Shown, the error is not written to the log as well.
    EXPECT_EQ(log.find("std::exception\nQV Pelorin failed"), std::string::npos) << log;
}

TEST_F(PluginDialogTest, AFailureOfAnotherKindGetsTheGeneralTextAndEscapeEndsThePopup)
{
    Setting sphere("QV_TEST_SPHERE", "fail-non-standard");
    Setting user("QV_TEST_DIALOG", "escape");
    EXPECT_EQ(host->GlobalSetup(), PF_Err_PLUGIN_FAILED);
    EXPECT_EQ(DialogLines(host->LastCommand().log),
              Joined(Joined({"dialog title QV Pelorin std::exception"}, OwnerLine(*host)),
                     {"dialog message QV Pelorin has encountered an unrecoverable error.", "dialog button OK",
                      "dialog result 0"}));
}

TEST_F(PluginDialogTest, TheAboutBoxShowsTheProductAndItsPageAndEndsWithOk)
{
    Setting sphere("QV_TEST_SPHERE", "none");
    ASSERT_EQ(host->GlobalSetup(), PF_Err_NONE) << host->LastCommand().log;

    Setting user("QV_TEST_DIALOG", "labels,ok");
    EXPECT_EQ(host->About(), PF_Err_NONE);
    strings lines = DialogLines(host->LastCommand().log);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "dialog title QV Pelorin");
    // The box is owned by the host's main window where there is one to own it.
    const strings owner = OwnerLine(*host);
    if (!owner.empty()) {
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[1], owner[0]);
        lines.erase(lines.begin() + 1);
    }
    ASSERT_EQ(lines.size(), 6u) << host->LastCommand().log;
    EXPECT_EQ(lines[1], "dialog label QV Pelorin v1.0.0 (63)");
    EXPECT_EQ(lines[2], "dialog label www.quorvel.com");
    EXPECT_EQ(lines[4], "dialog button OK");
    EXPECT_EQ(lines[5], "dialog result 1");
    // Of the three labels only the address opens anything.
    EXPECT_EQ(host->LinksOpened(), strings{"https://www.quorvel.com/pelorin/?v=1.0.0.63"});

    // A page the system does not open: a popup says so with the address,
    // and the box goes on to its OK.
    {
        Setting refuse("QV_TEST_LINK", "refuse");
        EXPECT_EQ(host->About(), PF_Err_NONE);
        const strings shown = DialogLines(host->LastCommand().log);
        const strings popup = {
            "dialog title QV Pelorin",
            "dialog message The product page could not be opened. Its address is:\\n\\n"
            "https://www.quorvel.com/pelorin/?v=1.0.0.63",
        };
        const auto at = std::search(shown.begin(), shown.end(), popup.begin(), popup.end());
        ASSERT_NE(at, shown.end()) << host->LastCommand().log;
        EXPECT_NE(std::find(at, shown.end(), "dialog result 1"), shown.end()) << host->LastCommand().log;
        EXPECT_EQ(shown.back(), "dialog result 1");
        EXPECT_EQ(host->LinksOpened().size(), 1u);
    }

    // Closed without OK, the command still succeeds.
    Setting nobody("QV_TEST_DIALOG", "");
    EXPECT_EQ(host->About(), PF_Err_NONE);
    EXPECT_EQ(DialogLines(host->LastCommand().log).back(), "dialog result 0 by itself");
    EXPECT_EQ(host->GlobalSetdown(), PF_Err_NONE);
}

}  // namespace
