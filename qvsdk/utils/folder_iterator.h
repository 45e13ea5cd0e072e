#pragma once

#include "file_path.h"
#include "macos/unique_dir.h"

#include <deque>
#include <string>
#include <utility>

namespace qvsdk {

// A folder to walk; it must outlive its iterators.
struct folder_enumerator {
    file_path root;
    bool recursive = false;
};

// Walks a folder breadth-first: every entry of a folder before any entry of its
// sub-folders. Every entry the system lists is reported, "." and ".." included;
// links to folders are reported but not entered. A folder that cannot be opened
// ends the walk.
class folder_iterator {
public:
    // The end iterator walks none.
    explicit folder_iterator(const folder_enumerator* enumerator = nullptr);
    folder_iterator(folder_iterator&& other) noexcept;
    folder_iterator& operator=(folder_iterator&& other) noexcept;
    folder_iterator(const folder_iterator&) = delete;
    folder_iterator& operator=(const folder_iterator&) = delete;
    ~folder_iterator();

    folder_iterator& operator++();
    // is_folder (1 for a folder, else 0) and the entry's path relative to the root.
    std::pair<int, file_path> operator*() const;

    // Equal when walking the same enumerator.
    bool operator==(const folder_iterator& other) const { return enumerator == other.enumerator; }
    bool operator!=(const folder_iterator& other) const { return !(*this == other); }

private:
    bool open(std::string relative_folder);
    void read_entry();
    bool entry_is_folder() const;
    void finish() noexcept;

    const folder_enumerator* enumerator;
    unique_dir dir;
    const dirent* entry = nullptr;
    // Relative folders are kept as the system's own text: a name is never
    // changed on its way to being opened.
    std::string relative;
    std::deque<std::string> pending;
};

}  // namespace qvsdk
