#include "../system.h"
#include "bundle_resource.h"

#include <CoreServices/CoreServices.h>

#include "qvsdk/utils/qv_exception.h"
#include "qvsdk/utils/file_system.h"
#include "qvsdk/utils/macos/autorelease_pool.h"

#import <Foundation/Foundation.h>

#include <climits>
#include <string>

namespace installer {

namespace {

// Releases a CoreFoundation reference when the scope ends.
class cf_holder {
public:
    explicit cf_holder(CFTypeRef held) : object(held) {}
    ~cf_holder()
    {
        if (object != nullptr)
            CFRelease(object);
    }
    cf_holder(const cf_holder&) = delete;
    cf_holder& operator=(const cf_holder&) = delete;

private:
    CFTypeRef object;
};

NSString* ns_path(const qvsdk::file_path& path)
{
    const std::string& text = path.native();
    return [[NSFileManager defaultManager] stringWithFileSystemRepresentation:text.c_str() length:text.size()];
}

qvsdk::file_path stored_path(const char* utf8)
{
    qvsdk::file_path path(utf8);
    path.fix_separator();
    return path;
}

bool has_prefix(NSString* text, NSString* prefix) { return [text hasPrefix:prefix]; }

// The slot an application's version fills; -1 for none.
int slot_of_application(NSString* version, const std::vector<qvsdk::file_path>& found)
{
    if (has_prefix(version, @"8.0") || has_prefix(version, @"9.0"))
        return -1;
    if (has_prefix(version, @"10.0"))
        return 2;
    if (has_prefix(version, @"10.5"))
        return 3;
    if (has_prefix(version, @"11"))
        return 4;
    if (has_prefix(version, @"12"))
        return found[5].native().empty() ? 5 : -1;
    if (has_prefix(version, @"13.0"))
        return found[6].native().empty() ? 6 : -1;
    return -1;
}

int slot_of_preference(NSString* key)
{
    if ([key isEqualToString:@"13.5"])
        return 7;
    if ([key isEqualToString:@"13.8"])
        return 8;
    if ([key isEqualToString:@"14.0"])
        return 9;
    if ([key isEqualToString:@"15.0"])
        return 10;
    return 11;
}

// What an Objective-C exception says went wrong.
const char* reason_of(id raised)
{
    NSString* reason = [raised respondsToSelector:@selector(reason)] ? [raised reason] : nil;
    return reason != nil ? [reason UTF8String] : "unknown error";
}

NSString* string_value(NSDictionary* values, NSString* key)
{
    id value = [values objectForKey:key];
    return [value isKindOfClass:[NSString class]] ? (NSString*)value : nil;
}

// False, with the reason, when an application's path cannot be read whole.
bool add_applications(NSArray* applications, std::vector<qvsdk::file_path>& found, std::string& error)
{
    const NSUInteger count = [applications count];
    for (NSUInteger i = 0; i < count; ++i) {
        // Application paths are read into a buffer of the system's path size;
        // one that does not fit is an error, never a cut path.
        UInt8 buffer[PATH_MAX];
        if (!CFURLGetFileSystemRepresentation((CFURLRef)[applications objectAtIndex:i], true, buffer, PATH_MAX)) {
            error = "The path of an application that opens After Effects projects is longer than " +
                    std::to_string(PATH_MAX - 1) + " bytes.";
            return false;
        }
        const std::string bundle(reinterpret_cast<const char*>(buffer));
        NSDictionary* info = [[NSDictionary alloc]
            initWithContentsOfFile:[ns_path(qvsdk::file_path(bundle)) stringByAppendingPathComponent:@"Contents/Info.plist"]];
        if (info == nil)
            continue;
        NSString* signature = string_value(info, @"CFBundleSignature");
        NSString* version = string_value(info, @"CFBundleVersion");
        if (signature != nil && [signature isEqualToString:@"FXTC"] && version != nil) {
            const int slot = slot_of_application(version, found);
            if (slot >= 0) {
                NSString* folder = [[ns_path(qvsdk::file_path(bundle)) stringByDeletingLastPathComponent]
                    stringByAppendingPathComponent:@"Plug-ins"];
                found[slot] = stored_path([folder fileSystemRepresentation]);
            }
        }
        [info release];
    }
    return true;
}

}  // namespace

system_places system_places::real()
{
    system_places places;
    // "/Library/Preferences/com.Adobe.After Effects.paths.plist": the local
    // domain's library folder is "/Library" on macOS.
    qvsdk::file_path library("/Library");
    // Every user shares "/Users/Shared": the lock of one installer at a time
    // lives there.
    qvsdk::file_path users("/Users");
    {
        qvsdk::autorelease_pool pool;
        const auto local_folder = [&places](NSSearchPathDirectory which, qvsdk::file_path& folder) {
            @try {
                NSArray* folders = NSSearchPathForDirectoriesInDomains(which, NSLocalDomainMask, YES);
                if ([folders count] > 0)
                    folder = qvsdk::file_path([[folders objectAtIndex:0] fileSystemRepresentation]);
            } @catch (id raised) {
                places.lookup_failure = std::string("The system's folders could not be looked up: ") + reason_of(raised);
            }
        };
        local_folder(NSLibraryDirectory, library);
        local_folder(NSUserDirectory, users);
    }
    places.instance_lock = users.append(qvsdk::file_path("Shared/.QV Pelorin Installer.lock"));
    places.preferences_file = library.append(qvsdk::file_path("Preferences/com.Adobe.After Effects.paths.plist"));
    places.common_data_folder = [] { return qvsdk::get_common_data_path(); };
    return places;
}

void System::LocateInstallSources()
{
    install_source = find_bundle_resource(places.bundle, "QVPelorin", "plugin");
    install_data_root = places.common_data_folder ? places.common_data_folder() : qvsdk::file_path();
}

std::vector<qvsdk::file_path> System::FindPluginFolders()
{
    std::vector<qvsdk::file_path> found(version_slot_count);
    std::string error;
    // Objective-C exceptions stay inside; the C++ one is raised outside.
    {
        qvsdk::autorelease_pool pool;
        search(found, error);
    }
    // The preferences file's folder was not the system's own answer: what
    // was found may be short of what is installed.
    if (error.empty())
        error = places.lookup_failure;
    if (!error.empty())
        throw qv_exception(error);
    return found;
}

void System::search(std::vector<qvsdk::file_path>& found, std::string& error)
{
    @try {
        const qvsdk::file_path project = find_bundle_resource(places.bundle, "AEFile", "aep");
        if (project.native().empty())
            return;
        CFArrayRef applications =
            LSCopyApplicationURLsForURL((CFURLRef)[NSURL fileURLWithPath:ns_path(project)], kLSRolesAll);
        if (applications == nullptr)
            return;
        {
            cf_holder release_applications(applications);
            if (!add_applications((NSArray*)applications, found, error))
                return;
        }

        NSDictionary* preferences = [NSDictionary dictionaryWithContentsOfFile:ns_path(places.preferences_file)];
        if (preferences == nil)
            return;
        NSEnumerator* keys = [preferences keyEnumerator];
        for (id key = [keys nextObject]; key != nil; key = [keys nextObject]) {
            if (![key isKindOfClass:[NSString class]])
                continue;
            id entry = [preferences objectForKey:key];
            NSString* folder = [entry isKindOfClass:[NSDictionary class]] ? string_value(entry, @"PluginInstallPath") : nil;
            if (folder == nil)
                continue;
            const int slot = slot_of_preference(key);
            found[slot] = stored_path([folder UTF8String]);
            if (slot == 11)
                version_names[11] = [key UTF8String];
        }
    } @catch (id raised) {
        error = std::string("The search for After Effects failed: ") + reason_of(raised);
    }
}

}  // namespace installer
