// The entry point, the command table, global setup and setdown.

#include <climits>
#include <cstdint>

#include "ae_records.h"
#include "plugin_fixture.h"

using headless::HeadlessHost;

namespace {

// The array's size counts the terminating zero, so the text's length is sizeof banner - 1.
const char banner[] = "## QV Pelorin 1.0.0 (63)";

}  // namespace

// The version can be read from a plug-in that has not been sent a single command, which the empty
// command list confirms.
TEST_F(PluginTest, VersionIsKnownBeforeGlobalSetup)
{
    const PF_PluginVersion version = host->PluginVersion();
    EXPECT_EQ(version.major, 1u);
    EXPECT_EQ(version.minor, 0u);
    EXPECT_EQ(version.third, 0u);
    EXPECT_EQ(version.build, 63u);
    EXPECT_TRUE(host->Commands().empty());
}

// Tried both before global setup, when there is no global data to find, and after it, when the
// existing handle and the number of live handles must stay as they are.
TEST_F(PluginTest, HostPrivateCommandsAreAnsweredWithoutTouchingAnything)
{
    for (std::int32_t command : {10001, 20000, INT_MAX}) {
        EXPECT_EQ(host->Send(command), PF_Err_NONE) << command;
        EXPECT_EQ(host->GlobalData(), nullptr);
        EXPECT_TRUE(host->LastCommand().log.empty());
    }
    // Allocated() also counts handles already given back, so a handle made and freed again would
    // show here.
    EXPECT_EQ(host->Handles().Allocated(), 0u);

    ASSERT_EQ(host->GlobalSetup(), PF_Err_NONE) << host->LastCommand().log;
    const PF_Handle global = host->GlobalData();
    const std::size_t handles = host->Handles().LiveCount();
    for (std::int32_t command : {10001, INT_MAX}) {
        EXPECT_EQ(host->Send(command), PF_Err_NONE) << command;
        EXPECT_EQ(host->GlobalData(), global);
        EXPECT_EQ(host->Handles().LiveCount(), handles);
    }
}

// Commands without a plug-in object behind them succeed quietly, except a render, which has to
// report that no picture can be had.
TEST_F(PluginTest, CommandsBeforeGlobalSetupFindNoPluginAndChangeNothing)
{
    EXPECT_EQ(host->Send(PF_Cmd_PARAMS_SETUP), PF_Err_NONE);
    EXPECT_TRUE(host->Params().empty());
    EXPECT_EQ(host->Send(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE);
    EXPECT_EQ(host->Send(PF_Cmd_SMART_RENDER), PF_Err_RENDER_UNAVAILABLE);
    EXPECT_EQ(host->Handles().Allocated(), 0u);
    EXPECT_EQ(host->GlobalData(), nullptr);
}

// Runs with the effect fully started, so that there are parameters, sequence data and live handles
// that a stray command could disturb.
TEST_F(PluginTest, UnlistedAndInertCommandsReturnZeroAndChangeNothing)
{
    StartEffect();
    const std::size_t handles = host->Handles().LiveCount();
    const PF_Handle sequence = host->SequenceData();
    // 9 dialog, 13 changed parameter, 17 general, 22 arbitrary data do nothing;
    // the others are not in the table at all, 10000 included.
    for (std::int32_t command : {2, 9, 10, 11, 12, 13, 16, 17, 18, 19, 20, 21, 22, 25, 26, 100,
                                 9999, 10000, -1, INT_MIN}) {
        EXPECT_EQ(host->Send(command), PF_Err_NONE) << command;
        EXPECT_TRUE(host->LastCommand().log.empty()) << command;
        EXPECT_EQ(host->Handles().LiveCount(), handles) << command;
        EXPECT_EQ(host->SequenceData(), sequence) << command;
        EXPECT_EQ(host->Params().size(), 79u) << command;
    }
    ExpectNothingOpen();
}

TEST_F(PluginTest, GlobalSetupTellsVersionFlagsAndBanner)
{
    ASSERT_EQ(host->GlobalSetup(), PF_Err_NONE) << host->LastCommand().log;
    const PF_OutData& out = host->LastOutData();
    // After Effects packs the major version from bit 19 up and the build into the low bits: 1 <<
    // 19 is 0x80000 and build 63 is 0x3F.
    EXPECT_EQ(out.my_version, 0x8003Fu);
    // Both flag words are compared whole, so a flag gained or lost fails the test.
    EXPECT_EQ(out.out_flags, 0x06008000u);
    EXPECT_EQ(out.out_flags2, 0x140Eu);

    // The banner has no line end; whatever follows comes from elsewhere.
    const std::string& log = host->LastCommand().log;
    EXPECT_EQ(log.substr(0, sizeof banner - 1), banner) << log;
    // The size is tested first, so the index is read only when the log goes on past the banner.
    EXPECT_TRUE(log.size() == sizeof banner - 1 || log[sizeof banner - 1] != '\n') << log;

    EXPECT_EQ(host->RegisteredName(), "QV Pelorin");
    EXPECT_EQ(host->RegistrationCount(), 1);
    ExpectNothingOpen();
}

TEST_F(PluginTest, GlobalDataIsOneEightByteHandleUntilSetdown)
{
    ASSERT_EQ(host->GlobalSetup(), PF_Err_NONE) << host->LastCommand().log;
    const PF_Handle global = host->GlobalData();
    ASSERT_NE(global, nullptr);
    EXPECT_TRUE(host->Handles().Live(global));
    EXPECT_EQ(host->Handles().Size(global), 8u);
    // Global setup leaves just this one handle alive; temporary ones must be gone by now.
    EXPECT_EQ(host->Handles().LiveCount(), 1u);
    // The plug-in keeps the handle unlocked.
    EXPECT_EQ(host->Handles().LockCount(global), 0);

    ASSERT_EQ(host->GlobalSetdown(), PF_Err_NONE);
    // The host's own copy and the field the plug-in returned are both cleared, so no later command
    // can meet the freed handle.
    EXPECT_EQ(host->GlobalData(), nullptr);
    EXPECT_EQ(host->LastOutData().global_data, nullptr);
    EXPECT_EQ(host->Handles().LiveCount(), 0u);
}

TEST_F(PluginTest, GlobalSetdownGivesBackEveryHandle)
{
    StartEffect();
    ASSERT_EQ(host->UpdateParamsUI(), PF_Err_NONE);
    // Several rounds, so that a handle lost in flattening or resetup would add up.
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(host->SequenceFlatten(), PF_Err_NONE);
        ASSERT_EQ(host->SequenceResetup(), PF_Err_NONE);
    }
    ASSERT_EQ(host->SequenceSetdown(), PF_Err_NONE);
    ASSERT_EQ(host->GlobalSetdown(), PF_Err_NONE);

    EXPECT_EQ(host->Handles().LiveCount(), 0u);
    // Every handle ever made was disposed of, including those that came and went between the
    // commands.
    EXPECT_EQ(host->Handles().Allocated(), host->Handles().Disposed());
    ExpectNothingOpen();
}

// Global setup and setdown may follow each other within one load of the
// plug-in, each time with a fresh plug-in object.
TEST_F(PluginTest, ALaterHostFindsThePluginReadyAgain)
{
    StartEffect();
    // The first host has to be gone before the second one starts on the same plug-in.
    host.reset();

    host = std::make_unique<HeadlessHost>(PluginPath());
    StartEffect();
    EXPECT_EQ(host->Params().size(), 79u);
    EXPECT_EQ(host->UpdateParamsUI(), PF_Err_NONE);
    EXPECT_TRUE(host->Hidden(2104));
    // The new host sees its own single registration: the plug-in registers anew with each global
    // setup.
    EXPECT_EQ(host->RegistrationCount(), 1);
}
