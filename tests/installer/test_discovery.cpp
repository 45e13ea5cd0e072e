/*
 * Checks how System::FindPluginFolders turns the registered applications and the preferences file
 * into thirteen slots of plug-in folders. Each test of the search lays out an install_root, builds
 * a System on its places() and compares the slots by index; the files and registrations must be in
 * place before the search runs. In these tests slots 2 to 6 come from application versions, 7 to
 * 10 from known preference keys and 11 from another key, while an empty text marks a slot with
 * nothing found.
 */
#include <gtest/gtest.h>

#include "install_root.h"
#include "launch_services_control.h"
#include "qvsdk/utils/qv_exception.h"

#include <climits>

namespace installer {
namespace {

using testing::install_root;

// The folders found, as text, by slot.
std::vector<std::string> texts(const std::vector<qvsdk::file_path>& found)
{
    std::vector<std::string> out;
    for (const qvsdk::file_path& path : found)
        out.push_back(path.to_string());
    return out;
}

// The folder lies beside the bundle, not in it: "/x/AE11/AE11.app" gives "/x/AE11/Plug-ins".
std::string plugins_of(const std::string& bundle)
{
    return bundle.substr(0, bundle.rfind('/')) + "/Plug-ins";
}

TEST(Discovery, ApplicationVersionsFillSlotsByPrefix)
{
    install_root root("discovery_versions");
    root.make_installer_bundle(true, false);
    // Versions 8 and 9 are registered like the others, yet slots 0 and 1 are expected empty.
    const std::string cs3 = root.add_application("AE8", "8.0.2");
    const std::string cs4 = root.add_application("AE9", "9.0");
    const std::string cs5 = root.add_application("AE10", "10.0.1");
    // "10.5.0" has to reach slot 3 and leave slot 2 to "10.0.1", so the major number alone does
    // not decide.
    const std::string cs55 = root.add_application("AE105", "10.5.0");
    const std::string cs6 = root.add_application("AE11", "11.0.4");
    const std::string cc = root.add_application("AE12", "12.2");
    const std::string cc2014 = root.add_application("AE13", "13.0.1");
    root.add_application("AE135", "13.5");  // only the preferences name 13.5
    // Both 11.0 bundles come after AE11, and in slot 4 a later application replaces an earlier
    // one. Had either been accepted, slot 4 would not hold AE11's folder.
    root.add_application("NoSignature", "11.0", std::nullopt);
    root.add_application("OtherSignature", "11.0", std::string("ABCD"));
    root.add_application("NoVersion", std::nullopt);
    // Nothing exists at this path, so there is no Info.plist to read; the search must pass over it
    // without an error.
    root.register_application(root.path() + "/Applications/Missing/Missing.app");

    System system(root.places());
    const std::vector<std::string> found = texts(system.FindPluginFolders());
    ASSERT_EQ(found.size(), 13u);
    EXPECT_EQ(found, (std::vector<std::string>{"", "", plugins_of(cs5), plugins_of(cs55), plugins_of(cs6),
                                               plugins_of(cc), plugins_of(cc2014), "", "", "", "", "", ""}));
    (void)cs3;
    (void)cs4;

    // Asked once, for the sample project, in every role.
    const auto asked = qv_stand_in::launch_services::questions();
    // Stops here when the count is wrong, since the next lines read the first element.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].path, root.path() + "/Installer.app/Resources/AEFile.aep");
    EXPECT_EQ(asked[0].roles, 0xFFFFFFFFu);
}

// Two applications share each major version. In slot 4 the 11.1 registered last wins over 11.0; in
// slots 5 and 6 the first registered stays, although the later one has the higher version.
TEST(Discovery, LaterApplicationsReplaceEarlierOnesUpToCs6AndNotAfter)
{
    install_root root("discovery_order");
    root.make_installer_bundle(true, false);
    const std::string first11 = root.add_application("First11", "11.0");
    const std::string last11 = root.add_application("Last11", "11.1");
    const std::string first12 = root.add_application("First12", "12.0");
    const std::string last12 = root.add_application("Last12", "12.1");
    const std::string first13 = root.add_application("First13", "13.0");
    const std::string last13 = root.add_application("Last13", "13.0.2");

    System system(root.places());
    const std::vector<std::string> found = texts(system.FindPluginFolders());
    EXPECT_EQ(found[4], plugins_of(last11));
    EXPECT_EQ(found[5], plugins_of(first12));
    EXPECT_EQ(found[6], plugins_of(first13));
    (void)first11;
    (void)last12;
    (void)last13;
}

TEST(Discovery, PreferenceKeysAreComparedWhole)
{
    install_root root("discovery_preferences");
    root.make_installer_bundle(true, false);
    // Without an application the preferences would not be read at all, and every slot below would
    // stay empty.
    root.add_application("AE11", "11.0");
    // "14.1" has no folder and comes before "13.0"; it must not take slot 11, which goes to the
    // first unknown key that has one here.
    root.write_preferences({{"13.5", "/Apps/AE 2015/Plug-ins"},
                            {"13.8", "/Apps/AE 2015.3/Plug-ins"},
                            {"14.0", "/Apps/AE 2017/Plug-ins"},
                            {"15.0", "/Apps/AE 2018/Plug-ins"},
                            {"14.1", std::nullopt},
                            {"13.0", "/Apps/AE Odd/Plug-ins"}});

    System system(root.places());
    const std::vector<std::string> found = texts(system.FindPluginFolders());
    EXPECT_EQ(found[7], "/Apps/AE 2015/Plug-ins");
    EXPECT_EQ(found[8], "/Apps/AE 2015.3/Plug-ins");
    EXPECT_EQ(found[9], "/Apps/AE 2017/Plug-ins");
    EXPECT_EQ(found[10], "/Apps/AE 2018/Plug-ins");
    // "13.0" is no key of the four: it is some other version.
    EXPECT_EQ(found[11], "/Apps/AE Odd/Plug-ins");
    // The search also renames the slot after the key it found; before, the name is "Other".
    EXPECT_EQ(system.version_names[11], "13.0");
    // Slot 4 still holds the application's folder: reading the preferences does not clear what the
    // versions filled.
    EXPECT_FALSE(found[4].empty());
    // The joined text is empty only if all three slots are.
    EXPECT_EQ(found[0] + found[1] + found[12], "");
}

TEST(Discovery, NothingIsFoundWithoutProjectOrApplications)
{
    struct scenario {
        const char* name;
        bool project;
        bool application;
    };
    // Each scenario lacks one of the two things the search needs, while the preferences name a
    // folder in both.
    for (const scenario& s : {scenario{"discovery_no_project", false, true},
                              scenario{"discovery_no_application", true, false}}) {
        SCOPED_TRACE(s.name);
        install_root root(s.name);
        root.make_installer_bundle(s.project, false);
        if (s.application)
            root.add_application("AE12", "12.0");
        // The preferences are read only after an application was found.
        root.write_preferences({{"14.0", "/Apps/AE 2017/Plug-ins"}});
        System system(root.places());
        EXPECT_EQ(texts(system.FindPluginFolders()), std::vector<std::string>(13));
        // Without the sample project there is nothing to ask about, so no question is put; with
        // it, the question is put and finds no application.
        EXPECT_EQ(qv_stand_in::launch_services::questions().size(), s.project ? 1u : 0u);
    }
}

TEST(Discovery, AnApplicationPathLongerThanTheBufferIsAnError)
{
    install_root root("discovery_long_path");
    root.make_installer_bundle(true, false);
    root.add_application("AE12", "12.0");
    // Fits with its terminator exactly, then one byte too long.
    const std::string base = root.path() + "/";
    // The whole path is PATH_MAX - 1 bytes long; with PATH_MAX at 4096 that is 4095, and the
    // terminator fills the buffer. No bundle exists there, so it is only passed over.
    root.register_application(base + std::string(PATH_MAX - 1 - base.size(), 'a'));
    System fits(root.places());
    EXPECT_NO_THROW(fits.FindPluginFolders());

    // One byte more, PATH_MAX in all. The usable AE12 is still registered, so one path too long
    // fails the whole search rather than being skipped.
    root.register_application(base + std::string(PATH_MAX - base.size(), 'b'));
    System too_long(root.places());
    try {
        too_long.FindPluginFolders();
        FAIL() << "a path of " << PATH_MAX << " bytes was accepted";
    } catch (const qv_exception& error) {
        // The message gives the longest length that is taken, one less than PATH_MAX.
        EXPECT_EQ(std::string(error.what()),
                  "The path of an application that opens After Effects projects is longer than " +
                      std::to_string(PATH_MAX - 1) + " bytes.");
    }
}

// The system's folders come from a look-up; one that failed leaves the usual
// folder in its place, and the discovery says so rather than pass off what it
// found there as all there is.
TEST(Discovery, AFailedLookUpOfTheSystemsFoldersIsReported)
{
    install_root root("discovery_lookup");
    root.make_installer_bundle(true, false);
    root.add_application("AE12", "12.0");
    system_places places = root.places();
    // Set by hand on places that are otherwise complete: the project and an application are there,
    // so only this text can cause the error.
    places.lookup_failure = "The system's folders could not be looked up: no local domain";
    System system(places);
    try {
        system.FindPluginFolders();
        FAIL() << "the failed look-up was not reported";
    } catch (const qv_exception& error) {
        // The text arrives unchanged, with nothing added around it.
        EXPECT_STREQ(error.what(), "The system's folders could not be looked up: no local domain");
    }
}

TEST(Discovery, VersionNamesStartInSlotOrder)
{
    // A fresh System that has not searched, because a search may rename slot 11. The position in
    // the list is the slot number used above: "CS6" is 4, "CC2018" is 10 and "Other" is 11.
    System system;
    EXPECT_EQ(std::vector<std::string>(system.version_names.begin(), system.version_names.end()),
              (std::vector<std::string>{"CS3", "CS4", "CS5", "CS55", "CS6", "CC", "CC2014", "CC2015", "CC2015.3",
                                        "CC2017", "CC2018", "Other", "Custom"}));
}

}  // namespace
}  // namespace installer
