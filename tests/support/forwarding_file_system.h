#pragma once

#include <algorithm>
#include <map>

#include "packaging/forwarding_file_system.h"

namespace quillpack::test {
using namespace quillpack::packaging;

using packaging::ForwardingFileSystem;

// Lists each folder's entries in a chosen order: names with a rank come first, by rank,
// the others after them by name. Makes listing order a fixture rather than luck.
class OrderedFileSystem : public ForwardingFileSystem {
  public:
    OrderedFileSystem(FileSystem& inner, std::map<std::string, int> ranks)
        : ForwardingFileSystem(inner), ranks_(std::move(ranks)) {}
    bool ListFolder(const std::string& folder, std::vector<FolderEntry>& entries,
                    std::string* reason = nullptr) override {
        if (!inner_.ListFolder(folder, entries, reason))
            return false;
        auto rank = [&](const FolderEntry& e) {
            auto it = ranks_.find(e.name);
            return std::make_pair(it == ranks_.end() ? 1 << 30 : it->second, e.name);
        };
        std::stable_sort(
            entries.begin(), entries.end(),
            [&](const FolderEntry& a, const FolderEntry& b) { return rank(a) < rank(b); });
        return true;
    }

  private:
    std::map<std::string, int> ranks_;
};

}  // namespace quillpack::test
