// What the plug-in does when its Sphere cannot be made, and when the host
// lacks a suite it needs.

#include <string>

#include "ae_records.h"
#include "plugin_fixture.h"

namespace {

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST_F(PluginTest, SphereFailureIsReportedAndEveryRenderAnswers517)
{
    {
        SphereChoice failure("fail:no OpenCL device shares the context");
        EXPECT_EQ(host->GlobalSetup(), PF_Err_PLUGIN_FAILED);
    }
    const std::string& log = host->LastCommand().log;
    EXPECT_TRUE(Contains(log, "QV Pelorin std::exception\n")) << log;
    EXPECT_TRUE(Contains(log, "QV Pelorin failed to initialize with error:\n\n"
                              "no OpenCL device shares the context"))
        << log;

    // The plug-in object stays, without a Sphere.
    ASSERT_NE(host->GlobalData(), nullptr);
    ASSERT_EQ(host->ParamsSetup(), PF_Err_NONE);
    host->AddInstance();
    ASSERT_EQ(host->SequenceSetup(), PF_Err_NONE);
    for (int frame = 0; frame < 3; ++frame) {
        const headless::RenderResult result = host->Render({frame / 30.0, 1, 1, 8});
        EXPECT_EQ(result.preRenderError, PF_Err_NONE);
        EXPECT_EQ(result.renderError, PF_Err_RENDER_UNAVAILABLE);
    }

    // Without a Sphere there is nothing to release, and everything is given back.
    EXPECT_EQ(host->SequenceFlatten(), PF_Err_NONE);
    EXPECT_EQ(host->SequenceResetup(), PF_Err_NONE);
    EXPECT_EQ(host->SequenceSetdown(), PF_Err_NONE);
    EXPECT_EQ(host->GlobalSetdown(), PF_Err_NONE);
    EXPECT_EQ(host->Handles().LiveCount(), 0u);
    ExpectNothingOpen();
}

TEST_F(PluginTest, AFailureThatIsNoStandardExceptionGetsTheGeneralMessage)
{
    {
        SphereChoice failure("fail-non-standard");
        EXPECT_EQ(host->GlobalSetup(), PF_Err_PLUGIN_FAILED);
    }
    const std::string& log = host->LastCommand().log;
    EXPECT_TRUE(Contains(log, "QV Pelorin std::exception\n"
                              "QV Pelorin has encountered an unrecoverable error."))
        << log;
    EXPECT_FALSE(Contains(log, "failed to initialize")) << log;

    ASSERT_EQ(host->ParamsSetup(), PF_Err_NONE);
    host->AddInstance();
    ASSERT_EQ(host->SequenceSetup(), PF_Err_NONE);
    EXPECT_EQ(host->Render({}).renderError, PF_Err_RENDER_UNAVAILABLE);
}

// The host may lack a suite: the command fails with 512 and names it, instead
// of calling through a suite that is not there.
TEST_F(PluginTest, AMissingSuiteFailsTheCommandAndNamesTheSuite)
{
    host->WithholdSuite("AEGP Utility Suite", 10);
    EXPECT_EQ(host->GlobalSetup(), PF_Err_PLUGIN_FAILED);
    EXPECT_TRUE(Contains(host->LastCommand().log, "AEGP Utility Suite")) << host->LastCommand().log;
    ASSERT_EQ(host->MissingSuites().size(), 1u);
    EXPECT_EQ(host->MissingSuites()[0], "AEGP Utility Suite 10");
    // Registration never ran, and neither did Setup.
    EXPECT_EQ(host->RegistrationCount(), 0);
    ASSERT_EQ(host->ParamsSetup(), PF_Err_NONE);
    host->AddInstance();
    ASSERT_EQ(host->SequenceSetup(), PF_Err_NONE);
    EXPECT_EQ(host->Render({}).renderError, PF_Err_RENDER_UNAVAILABLE);
    ExpectNothingOpen();
}

TEST_F(PluginTest, AMissingSuiteInParameterUpdatesLeavesNothingOpen)
{
    host->WithholdSuite("AEGP Dynamic Stream Suite", 2);
    StartEffect();
    EXPECT_EQ(host->UpdateParamsUI(), PF_Err_PLUGIN_FAILED);
    EXPECT_TRUE(Contains(host->LastCommand().log, "\"AEGP Dynamic Stream Suite\" version 2"))
        << host->LastCommand().log;
    EXPECT_TRUE(host->StreamFlagCalls().empty());
    ExpectNothingOpen();
}

// A host that cannot give memory gets a failed global setup and instances
// without sequence data, never a write through a missing handle.
TEST_F(PluginTest, FailedAllocationsAreNeverWrittenThrough)
{
    host->Handles().SetFailAllocations(true);
    EXPECT_EQ(host->GlobalSetup(), PF_Err_PLUGIN_FAILED);
    EXPECT_EQ(host->GlobalData(), nullptr);

    host->Handles().SetFailAllocations(false);
    StartEffect();
    host->Handles().SetFailAllocations(true);
    EXPECT_EQ(host->SequenceFlatten(), PF_Err_NONE);
    EXPECT_EQ(host->SequenceData(), nullptr);
    EXPECT_EQ(host->SequenceResetup(), PF_Err_NONE);
    EXPECT_EQ(host->SequenceData(), nullptr);
    EXPECT_EQ(host->SequenceSetdown(), PF_Err_NONE);

    host->Handles().SetFailAllocations(false);
    EXPECT_EQ(host->GlobalSetdown(), PF_Err_NONE);
    EXPECT_EQ(host->Handles().LiveCount(), 0u);
}
