/*
 * Loads the plug-in into a new headless host for each test, runs the effect's setup commands and
 * turns faults the host noticed into test failures. Environment variables steer the test build;
 * the fixture's SphereChoice member sets its variable in the constructor, before SetUp creates the
 * host.
 */
#include "plugin_fixture.h"

#include <cstdlib>

#include "ae_effect.h"

std::string PluginPath()
{
    return QV_TEST_PLUGIN_PATH;
}

void PluginTest::SetUp()
{
    host = std::make_unique<headless::HeadlessHost>(PluginPath());
}

void PluginTest::TearDown()
{
    if (host) {
        for (const std::string& fault : host->Faults())
            ADD_FAILURE() << "host noticed: " << fault;
    }
    host.reset();
}

void PluginTest::StartEffect()
{
    // A failed assertion leaves only this function; the calling test goes on unless it checks for
    // fatal failures.
    ASSERT_EQ(host->GlobalSetup(), PF_Err_NONE) << host->LastCommand().log;
    ASSERT_EQ(host->ParamsSetup(), PF_Err_NONE) << host->LastCommand().log;
    host->AddInstance();
    ASSERT_EQ(host->SequenceSetup(), PF_Err_NONE) << host->LastCommand().log;
}

void PluginTest::ExpectNothingOpen() const
{
    EXPECT_EQ(host->OpenSuites(), 0);
    EXPECT_EQ(host->OpenStreams(), 0u);
    EXPECT_EQ(host->OpenStreamValues(), 0);
    EXPECT_EQ(host->OpenEffectRefs(), 0u);
    EXPECT_EQ(host->OpenParamCheckouts(), 0);
}

namespace {

void SetVariable(const char* name, const std::string& value)
{
#ifdef _WIN32
    _putenv_s(name, value.c_str());
#else
    setenv(name, value.c_str(), 1);
#endif
}

}  // namespace

SphereChoice::SphereChoice(const std::string& choice)
{
    const char* before = std::getenv("QV_TEST_SPHERE");
    // Copied at once, since the pointer from getenv may not survive the change below.
    previous = before ? before : "";
    SetVariable("QV_TEST_SPHERE", choice);
}

SphereChoice::~SphereChoice()
{
    SetVariable("QV_TEST_SPHERE", previous);
}

TestFault::TestFault(const std::string& fault)
{
    SetVariable("QV_TEST_FAULT", fault);
}

TestFault::~TestFault()
{
    SetVariable("QV_TEST_FAULT", "");
}
