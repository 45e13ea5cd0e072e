/*
 * Checks how the data folders are resolved from three sources: the system's own locations, an
 * environment variable and a property list. The fixture takes a sandbox root from the environment,
 * skips when there is none, and clears both the variable and the support folder so that a test
 * begins unconfigured. Tests then set the variable or write a list and ask again, which exposes
 * the order of precedence and the fallbacks.
 */
#include "qvsdk/utils/file_system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// The test's environment points the system's local domain into the build tree
// (QV_TEST_DATA_ROOT), so property lists can be written there.

namespace fs = std::filesystem;
using qvsdk::file_path;
using qvsdk::path_type;

namespace {

// This name is passed to the functions under test, and the fixture unsets it before and after a
// test so that no setting carries over.
constexpr const char* variable = "QV_TEST_DATA_FOLDER";

class DataPaths : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* root = std::getenv("QV_TEST_DATA_ROOT");
        // GTEST_SKIP returns from SetUp, so the removal below does not run with an empty root,
        // where it would address a path relative to the working directory.
        if (!root)
            GTEST_SKIP() << "needs QV_TEST_DATA_ROOT and the system configuration that goes with it";
        data_root = root;
        local_support = data_root / "local" / "ApplicationSupport";
        ::unsetenv(variable);
        // Every test starts without a property list.
        std::error_code ignored;
        // The error_code overload does not throw.
        fs::remove_all(local_support, ignored);
    }
    void TearDown() override { ::unsetenv(variable); }

    void write_property_list(const std::string& name, const std::string& body) const
    {
        // An output stream creates files but not folders, so the folders have to exist first.
        fs::create_directories(local_support / "Quorvel");
        // The stream is a temporary that closes at the end of the statement, so the list is
        // complete on disk before a lookup reads it.
        std::ofstream(local_support / "Quorvel" / name)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
               "<plist version=\"1.0\">\n"
            << body << "\n</plist>\n";
    }

    fs::path data_root;
    fs::path local_support;
};

TEST_F(DataPaths, CommonDataPath)
{
    const std::string local = local_support.u8string();
    EXPECT_EQ(qvsdk::get_common_data_path().to_string(), local);
    EXPECT_EQ(qvsdk::get_common_data_path(variable, path_type::shared).to_string(), local);
    // With the variable unset, the configured kind falls back to the shared folder. Once it is set
    // below, the configured result changes and the shared one does not.
    EXPECT_EQ(qvsdk::get_common_data_path(variable, path_type::configured).to_string(), local);
    const file_path user = qvsdk::get_user_data_path();
    EXPECT_FALSE(user.to_string().empty());
    EXPECT_EQ(qvsdk::get_common_data_path(variable, path_type::user).to_string(), user.to_string());

    ::setenv(variable, "/configured/folder", 1);
    EXPECT_EQ(qvsdk::get_common_data_path(variable, path_type::configured).to_string(), "/configured/folder");
    EXPECT_EQ(qvsdk::get_common_data_path(variable, path_type::shared).to_string(), local);
}

TEST_F(DataPaths, DocsDataPathOfUserAndShared)
{
    const file_path documents = qvsdk::get_docs_data_path();
    ASSERT_FALSE(documents.to_string().empty());
    EXPECT_EQ(qvsdk::get_docs_data_path("a.plist", variable, path_type::user).to_string(), documents.to_string());
    // The last users folder of the local domain, "Shared", and the documents
    // folder's own name.
    EXPECT_EQ(qvsdk::get_docs_data_path("a.plist", variable, path_type::shared).to_string(),
              (data_root / "users" / "Shared" / documents.leaf(true).to_string()).u8string());
}

TEST_F(DataPaths, ConfiguredDocsDataPath)
{
    const std::string documents = qvsdk::get_docs_data_path().to_string();
    // Asks anew at each call, so the changes made between the checks must take effect immediately.
    const auto configured = [] {
        return qvsdk::get_docs_data_path("assets.plist", variable, path_type::configured).to_string();
    };

    // Nothing configured: the user's documents.
    EXPECT_EQ(configured(), documents);
    ::setenv(variable, "/from/environment", 1);
    EXPECT_EQ(configured(), "/from/environment");

    // The property list comes first.
    write_property_list("assets.plist", "<dict><key>AssetsPath</key><string>/from/list</string></dict>");
    // The variable is still set here, which is what shows the list winning over it.
    EXPECT_EQ(configured(), "/from/list");

    // A one-character text, a text of another key, another type or another
    // kind of list do not count.
    const char* ignored_lists[] = {
        "<dict><key>AssetsPath</key><string>x</string></dict>",
        "<dict><key>Other</key><string>/from/list</string></dict>",
        "<dict><key>AssetsPath</key><integer>12</integer></dict>",
        "<array><string>/from/list</string></array>",
    };
    // Each body replaces the previous file, and the lookup must move on to the variable as though
    // there were no list.
    for (const char* body : ignored_lists) {
        write_property_list("assets.plist", body);
        EXPECT_EQ(configured(), "/from/environment") << body;
    }
    ::unsetenv(variable);
    // The last ignored list is still on disk, so with the variable gone both sources fail and the
    // documents folder is returned.
    EXPECT_EQ(configured(), documents);
}

}  // namespace
