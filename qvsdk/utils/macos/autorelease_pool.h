#pragma once

#import <Foundation/Foundation.h>

namespace qvsdk {

// Holds an autorelease pool for one scope: calls into Foundation may come from
// threads and programs that have none of their own.
class autorelease_pool {
public:
    autorelease_pool() : pool([[NSAutoreleasePool alloc] init]) {}
    ~autorelease_pool() { [pool drain]; }
    autorelease_pool(const autorelease_pool&) = delete;
    autorelease_pool& operator=(const autorelease_pool&) = delete;

private:
    NSAutoreleasePool* pool;
};

}  // namespace qvsdk
