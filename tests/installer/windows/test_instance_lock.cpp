#include <gtest/gtest.h>

#include <windows.h>

#include "installer/instance_lock.h"
#include "installer/system.h"

#include <string>

namespace installer {
namespace {

// A name of this test's own, so that a running installer is not disturbed.
qvsdk::file_path test_lock_name()
{
    return qvsdk::file_path("Global\\QVPelorinInstallerTest" + std::to_string(GetCurrentProcessId()));
}

TEST(InstanceLock, OneHolderAtATimeUntilItGoes)
{
    const qvsdk::file_path name = test_lock_name();
    {
        instance_lock first;
        ASSERT_TRUE(first.take(name));
        EXPECT_TRUE(first.held());
        // Taken again by its holder: still held.
        EXPECT_TRUE(first.take(name));

        instance_lock second;
        EXPECT_FALSE(second.take(name));
        EXPECT_FALSE(second.held());
        // Another name is another lock.
        instance_lock other;
        EXPECT_TRUE(other.take(qvsdk::file_path("Global\\QVPelorinInstallerTestOther")));
    }
    instance_lock after;
    EXPECT_TRUE(after.take(name));
    EXPECT_TRUE(after.held());
}

TEST(InstanceLock, NoNameRefusesNoOneAndHoldsNothing)
{
    instance_lock lock;
    EXPECT_TRUE(lock.take(qvsdk::file_path()));
    EXPECT_FALSE(lock.held());
}

// The installer's own lock is shared by every session.
TEST(InstanceLock, TheRealPlacesNameAMutexOfEverySession)
{
    EXPECT_EQ(system_places::real().instance_lock.to_string(), "Global\\QVPelorinInstaller");
}

}  // namespace
}  // namespace installer
