// Global setup and setdown with the real Sphere and its render thread.

#include "ae_records.h"
#include "plugin_fixture.h"

TEST_F(GpuPluginTest, GlobalSetupMakesTheSphereAndLogsOnlyTheBanner)
{
    ASSERT_EQ(host->GlobalSetup(), PF_Err_NONE) << host->LastCommand().log;
    EXPECT_EQ(host->LastCommand().log, "## QV Pelorin 1.0.0 (63)");
    ExpectNothingOpen();
}

TEST_F(GpuPluginTest, SequenceDataComesAndGoesWithTheSphere)
{
    StartEffect();
    // Deleting a record releases its slots' textures on the render thread.
    ASSERT_EQ(host->SequenceFlatten(), PF_Err_NONE) << host->LastCommand().log;
    EXPECT_EQ(host->Handles().Size(host->SequenceData()), 0u);
    ASSERT_EQ(host->SequenceResetup(), PF_Err_NONE) << host->LastCommand().log;
    ASSERT_EQ(host->SequenceSetdown(), PF_Err_NONE) << host->LastCommand().log;
    ASSERT_EQ(host->GlobalSetdown(), PF_Err_NONE) << host->LastCommand().log;
    EXPECT_EQ(host->Handles().LiveCount(), 0u);
    ExpectNothingOpen();
}

// Each global setup makes a Sphere with a render thread of its own, and each
// setdown ends it.
TEST_F(GpuPluginTest, SetupAndSetdownRepeat)
{
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(host->GlobalSetup(), PF_Err_NONE) << host->LastCommand().log;
        ASSERT_EQ(host->GlobalSetdown(), PF_Err_NONE) << host->LastCommand().log;
        EXPECT_EQ(host->Handles().LiveCount(), 0u);
        host = std::make_unique<headless::HeadlessHost>(PluginPath());
    }
}
