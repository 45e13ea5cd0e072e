#include "install_root.h"

#include <gtest/gtest.h>

#include "authorization_control.h"
#include "launch_services_control.h"
#include "tests/support/test_folder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace installer::testing {

namespace {

// Works one character at a time, so the ampersand of a replacement is not escaped again: "a&b"
// becomes "a&amp;b".
std::string xml_escape(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// Opens the plist element without closing it: whoever uses it must append the content and the
// closing tag.
const char* plist_head =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";

// Makes each missing folder on the way: "/a/b" makes "/a", then "/a/b". The path must be absolute,
// as "a/b" would also start at "/a".
void make_folders(const std::string& path)
{
    std::string partial;
    std::istringstream steps(path);
    std::string step;
    while (std::getline(steps, step, '/')) {
        // The empty step before the leading slash adds nothing; without this case the first folder
        // would become "//a".
        partial += step.empty() && partial.empty() ? "" : "/" + step;
        if (!partial.empty())
            mkdir(partial.c_str(), 0755);
    }
}

// Children go first because rmdir takes only an empty folder. A missing path is left alone.
void remove_tree(const std::string& path)
{
    struct stat info {};
    // lstat, so that a link to a folder is unlinked itself and what it points to is not emptied.
    if (lstat(path.c_str(), &info) != 0)
        return;
    if (S_ISDIR(info.st_mode)) {
        if (DIR* folder = opendir(path.c_str())) {
            while (dirent* entry = readdir(folder)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..")
                    remove_tree(path + "/" + name);
            }
            closedir(folder);
        }
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

// A file that cannot be opened reads as an empty string.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Keys are relative to the base, so trees in different places compare equal, and the map's sorting
// hides the order readdir gives. A folder that cannot be opened adds nothing.
void walk(const std::string& base, const std::string& relative, std::map<std::string, std::string>& entries)
{
    const std::string full = relative.empty() ? base : base + "/" + relative;
    DIR* folder = opendir(full.c_str());
    if (folder == nullptr)
        return;
    while (dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string inner = relative.empty() ? name : relative + "/" + name;
        const std::string path = base + "/" + inner;
        struct stat info {};
        lstat(path.c_str(), &info);
        std::ostringstream line;
        // Modes then print as they are written in chmod: "775", not 509.
        line << std::oct;
        if (S_ISLNK(info.st_mode)) {
            char target[4096];
            const ssize_t length = readlink(path.c_str(), target, sizeof target);
            // readlink adds no terminator, so its length bounds the text; a failure, -1, gives an
            // empty target.
            line << "l " << std::string(target, length > 0 ? static_cast<std::size_t>(length) : 0);
        } else if (S_ISDIR(info.st_mode)) {
            line << "d " << (info.st_mode & 07777);
            walk(base, inner, entries);
        } else {
            line << "f " << (info.st_mode & 07777) << " " << read_file(path);
        }
        entries[inner] = line.str();
    }
    closedir(folder);
}

}  // namespace

install_root::install_root(const std::string& name)
{
    root = test_folder::Root() + "/installer/" + name;
    // Leftovers of an earlier run under the same name would otherwise show up in the results.
    remove_tree(root);
    make_folders(root);
    make_folders(data_root());
    // All settings but the root are the defaults, so a test that wants a refusal or a failing tool
    // must configure after constructing.
    qv_stand_in::authorization::settings settings;
    settings.root = root;
    qv_stand_in::authorization::configure(settings);
    // The list is still empty here, which drops the applications an earlier root registered.
    register_applications();
}

std::string install_root::add_application(const std::string& folder, const std::optional<std::string>& version,
                                          const std::optional<std::string>& signature)
{
    const std::string bundle = root + "/Applications/" + folder + "/" + folder + ".app";
    make_folders(bundle + "/Contents");
    std::string plist = std::string(plist_head) + "<dict>\n";
    // Only a missing value leaves the key out; an empty string still writes the key.
    if (signature)
        plist += "<key>CFBundleSignature</key><string>" + xml_escape(*signature) + "</string>\n";
    if (version)
        plist += "<key>CFBundleVersion</key><string>" + xml_escape(*version) + "</string>\n";
    plist += "</dict>\n</plist>\n";
    write_file(bundle + "/Contents/Info.plist", plist);
    register_application(bundle);
    return bundle;
}

void install_root::register_application(const std::string& bundle)
{
    applications.push_back(bundle);
    register_applications();
}

// Keeps the order of registration, on which the choice between two applications of one version
// depends. "aep" is the ending of the sample project.
void install_root::register_applications()
{
    std::vector<qv_stand_in::launch_services::application> registered;
    for (const std::string& bundle : applications)
        registered.push_back({"aep", bundle});
    qv_stand_in::launch_services::set_applications(registered);
}

void install_root::write_preferences(
    const std::vector<std::pair<std::string, std::optional<std::string>>>& entries)
{
    make_folders(root + "/Library/Preferences");
    std::string plist = std::string(plist_head) + "<dict>\n";
    for (const auto& [key, folder] : entries) {
        plist += "<key>" + xml_escape(key) + "</key><dict>\n";
        // The entry without a folder still holds a key, so its dictionary is not empty but lacks
        // the one looked for.
        if (folder)
            plist += "<key>PluginInstallPath</key><string>" + xml_escape(*folder) + "</string>\n";
        else
            plist += "<key>OtherPath</key><string>/nowhere</string>\n";
        plist += "</dict>\n";
    }
    plist += "</dict>\n</plist>\n";
    // places() names the same file; the two paths must change together.
    write_file(root + "/Library/Preferences/com.Adobe.After Effects.paths.plist", plist);
}

void install_root::make_installer_bundle(bool with_project, bool with_plugin)
{
    const std::string resources = root + "/Installer.app/Resources";
    make_folders(resources);
    if (with_project)
        write_file(resources + "/AEFile.aep", "RIFX sample project");
    if (with_plugin) {
        const std::string bundle = plugin_source();
        make_folders(bundle + "/Contents/MacOS");
        make_folders(bundle + "/Contents/Resources/Images");
        write_file(bundle + "/Contents/Info.plist", std::string(plist_head) + "<dict/>\n</plist>\n");
        // 131 is odd, so each 256 bytes in a row hold every value once, starting 7, 138, 13. With
        // zero bytes inside and more than 65536 bytes in all, a copy cut short at either differs
        // from its source.
        std::string binary;
        for (int i = 0; i < 70000; ++i)
            binary.push_back(static_cast<char>((i * 131 + 7) % 256));
        write_file(bundle + "/Contents/MacOS/QVPelorin", binary);
        chmod((bundle + "/Contents/MacOS/QVPelorin").c_str(), 0755);
        write_file(bundle + "/Contents/Resources/Images/banner.png", std::string("\x89PNG\r\n\x1a\n", 8) + "pixels");
        // Neither this mode nor the 755 above is the 775 an install sets, so a test can tell that
        // the modes were changed.
        chmod((bundle + "/Contents/Resources/Images/banner.png").c_str(), 0600);
        // The target is relative to the link's own folder, so the link still works in a copied
        // bundle.
        symlink("Images/banner.png", (bundle + "/Contents/Resources/banner").c_str());
    }
}

system_places install_root::places() const
{
    system_places places;
    places.bundle = qvsdk::file_path(root + "/Installer.app");
    places.preferences_file = qvsdk::file_path(root + "/Library/Preferences/com.Adobe.After Effects.paths.plist");
    const std::string data = data_root();
    // Captures a copy of the text, so the function does not depend on this object's lifetime.
    places.common_data_folder = [data] { return qvsdk::file_path(data); };
    return places;
}

std::string install_root::make_plugin_folder(const std::string& name)
{
    const std::string folder = root + "/Applications/" + name + "/Plug-ins";
    make_folders(folder);
    return folder;
}

std::map<std::string, std::string> tree_of(const std::string& folder)
{
    std::map<std::string, std::string> entries;
    walk(folder, "", entries);
    return entries;
}

// Follows links, unlike exists(), for which a dangling link counts as there.
int mode_of(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

bool exists(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// Replaces earlier content. The folder must exist already, as the stream does not make it and no
// failure is reported.
void write_file(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

}  // namespace installer::testing
