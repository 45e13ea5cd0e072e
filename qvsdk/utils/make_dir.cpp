/*
 * Makes a folder and its missing parents with a stack, retrying each folder once the one above it
 * is there. For a/b/c with only a present, a/b/c reports a missing parent, a/b is pushed and made,
 * then a/b/c succeeds.
 */
#include "file_system.h"
#include "make_one_folder.h"

#include <stack>

bool make_dir(const qvsdk::file_path& path)
{
    if (path.native().empty())
        return false;
    // Each push is a strictly shorter parent, so the loop ends.
    std::stack<qvsdk::file_path> to_make;
    to_make.push(path);
    while (!to_make.empty()) {
        switch (qvsdk::make_one_folder(to_make.top())) {
        case qvsdk::make_folder_result::made_or_exists:
            to_make.pop();
            break;
        case qvsdk::make_folder_result::parent_missing: {
            qvsdk::file_path parent = to_make.top().stem();
            if (parent.native().empty())
                return false;
            to_make.push(std::move(parent));
            break;
        }
        case qvsdk::make_folder_result::failed:
            return false;
        }
    }
    return true;
}
