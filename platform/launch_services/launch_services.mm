#include <CoreServices/CoreServices.h>

#include "launch_services_control.h"

#import <Foundation/Foundation.h>

#include <cstdlib>
#include <mutex>
#include <sstream>

namespace qv_stand_in::launch_services {

namespace {

struct registry {
    std::mutex lock;
    std::vector<application> applications;
    std::vector<question> asked;

    registry()
    {
        const char* listed = std::getenv("QV_STAND_IN_APPLICATIONS");
        if (listed == nullptr)
            return;
        std::istringstream lines(listed);
        std::string line;
        while (std::getline(lines, line)) {
            const std::size_t equals = line.find('=');
            if (equals != std::string::npos)
                applications.push_back({line.substr(0, equals), line.substr(equals + 1)});
        }
    }
};

registry& the_registry()
{
    static registry instance;
    return instance;
}

}  // namespace

void set_applications(const std::vector<application>& applications)
{
    registry& r = the_registry();
    std::lock_guard<std::mutex> hold(r.lock);
    r.applications = applications;
    r.asked.clear();
}

std::vector<question> questions()
{
    registry& r = the_registry();
    std::lock_guard<std::mutex> hold(r.lock);
    return r.asked;
}

}  // namespace qv_stand_in::launch_services

extern "C" CFArrayRef LSCopyApplicationURLsForURL(CFURLRef inURL, LSRolesMask inRoleMask)
{
    using namespace qv_stand_in::launch_services;
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    NSMutableArray* found = nil;
    @try {
        NSURL* file = (NSURL*)inURL;
        const std::string path = [file isFileURL] ? [[file path] fileSystemRepresentation] : "";
        const std::string extension = [[[file path] pathExtension] UTF8String];
        registry& r = the_registry();
        std::lock_guard<std::mutex> hold(r.lock);
        r.asked.push_back({path, inRoleMask});
        for (const application& candidate : r.applications) {
            if (candidate.extension != extension || inRoleMask == 0)
                continue;
            if (found == nil)
                found = [[NSMutableArray alloc] init];
            NSString* bundle = [[NSFileManager defaultManager]
                stringWithFileSystemRepresentation:candidate.bundle.c_str()
                                            length:candidate.bundle.size()];
            [found addObject:[NSURL fileURLWithPath:bundle]];
        }
    } @catch (id) {
        [found release];
        found = nil;
    }
    [pool release];
    return (CFArrayRef)found;
}
