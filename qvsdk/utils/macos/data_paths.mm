#include "../file_system.h"
#include "autorelease_pool.h"

#import <Foundation/Foundation.h>

#include <cstdlib>
#include <string>

namespace qvsdk {

namespace {

enum class which_folder { first, last };

// A folder the system names; empty when it names none.
file_path search_path(NSSearchPathDirectory directory, NSSearchPathDomainMask domain, which_folder which)
{
    autorelease_pool pool;
    file_path result;
    @try {
        NSArray* folders = NSSearchPathForDirectoriesInDomains(directory, domain, YES);
        if ([folders count] > 0) {
            NSString* folder = which == which_folder::first ? [folders objectAtIndex:0] : [folders lastObject];
            result = file_path([folder fileSystemRepresentation]);
        }
    } @catch (id) {
        result = file_path();
    }
    return result;
}

file_path local_support_path()
{
    return search_path(NSApplicationSupportDirectory, NSLocalDomainMask, which_folder::first);
}

file_path user_docs_path() { return search_path(NSDocumentDirectory, NSUserDomainMask, which_folder::first); }

// The value of the environment variable, or nothing when it is not set.
const char* environment_value(std::string_view name) { return std::getenv(std::string(name).c_str()); }

// The "AssetsPath" text of a property list holding a dictionary; empty when
// there is none or it is a single character.
file_path configured_assets_path(const file_path& property_list)
{
    autorelease_pool pool;
    file_path result;
    @try {
        NSFileManager* manager = [NSFileManager defaultManager];
        const std::string& text = property_list.native();
        NSString* file = [manager stringWithFileSystemRepresentation:text.c_str() length:text.size()];
        NSDictionary* values = [NSDictionary dictionaryWithContentsOfFile:file];
        id assets = [values objectForKey:@"AssetsPath"];
        if ([assets isKindOfClass:[NSString class]] && [assets length] > 1)
            result = file_path([assets fileSystemRepresentation]);
    } @catch (id) {
        result = file_path();
    }
    return result;
}

}  // namespace

file_path get_common_data_path() { return local_support_path(); }

file_path get_user_data_path()
{
    return search_path(NSApplicationSupportDirectory, NSUserDomainMask, which_folder::first);
}

file_path get_docs_data_path() { return user_docs_path(); }

file_path get_common_data_path(std::string_view environment_variable, path_type type)
{
    if (type == path_type::shared)
        return local_support_path();
    if (type == path_type::configured) {
        if (const char* value = environment_value(environment_variable))
            return file_path(value);
        return local_support_path();
    }
    return get_user_data_path();
}

file_path get_docs_data_path(std::string_view file_name, std::string_view environment_variable, path_type type)
{
    if (type == path_type::configured) {
        const file_path support = local_support_path();
        // Without a support folder there is no property list to read, rather
        // than one at the root of the disk.
        if (!support.native().empty()) {
            file_path assets =
                configured_assets_path(support.append(file_path("Quorvel")).append(file_path(file_name)));
            if (!assets.native().empty())
                return assets;
        }
        if (const char* value = environment_value(environment_variable))
            return file_path(value);
        type = path_type::user;
    }
    const file_path documents = user_docs_path();
    if (type == path_type::user || documents.native().empty())
        return documents;
    const file_path users = search_path(NSUserDirectory, NSLocalDomainMask, which_folder::last);
    if (users.native().empty())
        return file_path();
    return users.append(file_path("Shared")).append(documents.leaf(true));
}

}  // namespace qvsdk
