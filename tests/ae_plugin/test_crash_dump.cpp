// Hardware faults of the plug-in on Windows: on the thread of global setup and
// on the render thread they become host error 512 with the crash-dump message,
// the dump is there, and the host goes on.

#include <cstdlib>
#include <fstream>
#include <string>

#include <windows.h>

#include "ae_records.h"
#include "plugin_fixture.h"
#include "qvsdk/utils/strings.h"

namespace {

const std::string kAsk = "Please compress the following file and contact support (support@quorvel.com):\n\n";

// The dump file the message in a command's log names, or empty.
std::string DumpNamedIn(const std::string& log)
{
    const std::size_t at = log.find(kAsk);
    if (at == std::string::npos)
        return {};
    const std::size_t start = at + kAsk.size();
    return log.substr(start, log.find('\n', start) - start);
}

// The dump exists and starts as a minidump does; it is removed afterwards.
void ExpectDump(const std::string& path)
{
    ASSERT_FALSE(path.empty());
    const std::wstring wide = qvsdk::utf8_to_wstring(path);
    {
        std::ifstream file(wide.c_str(), std::ios::binary);
        char magic[4] = {};
        file.read(magic, 4);
        EXPECT_EQ(std::string(magic, 4), "MDMP") << path;
    }
    EXPECT_NE(path.find("\\Quorvel\\Error Logs\\QV Pelorin_v1.0.63-"), std::string::npos) << path;
    DeleteFileW(wide.c_str());
}

TEST_F(PluginTest, AFaultDuringGlobalSetupIsAnErrorWithADumpAndTheHostSetsUpAgain)
{
    {
        SphereChoice fault("fault");
        EXPECT_EQ(host->GlobalSetup(), PF_Err_PLUGIN_FAILED);
    }
    const std::string log = host->LastCommand().log;
    EXPECT_NE(log.find("QV Pelorin failed to initialize with error:\n\n" + kAsk), std::string::npos) << log;
    ExpectDump(DumpNamedIn(log));

    EXPECT_EQ(host->GlobalSetdown(), PF_Err_NONE);
    EXPECT_EQ(host->GlobalSetup(), PF_Err_NONE) << host->LastCommand().log;
    EXPECT_EQ(host->GlobalSetdown(), PF_Err_NONE);
}

// After global setup the host's thread handles its own faults as before: the
// system's probe of an unreadable address answers that it cannot be read.
TEST_F(PluginTest, AfterGlobalSetupTheHostsOwnFaultsAreItsOwn)
{
    ASSERT_EQ(host->GlobalSetup(), PF_Err_NONE);
    EXPECT_EQ(IsBadReadPtr(reinterpret_cast<void*>(0x10), 4), TRUE);
    EXPECT_EQ(host->GlobalSetdown(), PF_Err_NONE);
}

TEST_F(GpuPluginTest, AFaultOnTheRenderThreadIsAnErrorWithADumpAndTheHostRendersOn)
{
    StartEffect();
    {
        TestFault fault("render");
        const headless::RenderResult result = host->Render({0.0, 1, 1, 8});
        EXPECT_EQ(result.renderError, PF_Err_PLUGIN_FAILED);
    }
    const std::string log = host->LastCommand().log;
    ExpectDump(DumpNamedIn(log));

    // The render thread is gone; the next frame is answered all the same.
    host->Render({1.0 / 30.0, 1, 1, 8});
    // Set up anew, the plug-in renders again.
    EXPECT_EQ(host->SequenceSetdown(), PF_Err_NONE);
    EXPECT_EQ(host->GlobalSetdown(), PF_Err_NONE);
    EXPECT_EQ(host->GlobalSetup(), PF_Err_NONE) << host->LastCommand().log;
    host->AddInstance();
    ASSERT_EQ(host->SequenceSetup(1), PF_Err_NONE);
    EXPECT_EQ(host->Render({0.0, 1, 1, 8}, 1).renderError, PF_Err_NONE) << host->LastCommand().log;
}

}  // namespace
