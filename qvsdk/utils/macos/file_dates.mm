#include "../file_system.h"
#include "autorelease_pool.h"

#import <Foundation/Foundation.h>

bool set_file_dates(const qvsdk::file_path& path, std::int64_t creation_time, std::int64_t modification_time)
{
    qvsdk::autorelease_pool pool;
    bool done = false;
    @try {
        NSFileManager* manager = [NSFileManager defaultManager];
        const std::string& text = path.native();
        NSString* entry = [manager stringWithFileSystemRepresentation:text.c_str() length:text.size()];
        NSDictionary* dates = [NSDictionary
            dictionaryWithObjectsAndKeys:[NSDate dateWithTimeIntervalSince1970:static_cast<double>(creation_time)],
                                         NSFileCreationDate,
                                         [NSDate dateWithTimeIntervalSince1970:static_cast<double>(modification_time)],
                                         NSFileModificationDate, nil];
        done = [manager setAttributes:dates ofItemAtPath:entry error:NULL];
    } @catch (id) {
        done = false;
    }
    return done;
}
