#include "bundle_resource.h"

#include "qvsdk/utils/macos/autorelease_pool.h"

#import <Foundation/Foundation.h>

namespace installer {

qvsdk::file_path find_bundle_resource(const qvsdk::file_path& bundle, const char* name, const char* type)
{
    qvsdk::autorelease_pool pool;
    qvsdk::file_path found;
    @try {
        NSBundle* owner = [NSBundle mainBundle];
        if (!bundle.native().empty()) {
            const std::string& text = bundle.native();
            owner = [NSBundle bundleWithPath:[[NSFileManager defaultManager]
                                                 stringWithFileSystemRepresentation:text.c_str()
                                                                             length:text.size()]];
        }
        NSString* path = [owner pathForResource:[NSString stringWithUTF8String:name]
                                         ofType:[NSString stringWithUTF8String:type]];
        if (path != nil)
            found = qvsdk::file_path([path fileSystemRepresentation]);
    } @catch (id) {
        found = qvsdk::file_path();
    }
    return found;
}

}  // namespace installer
