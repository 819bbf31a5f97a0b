#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/settings_store.h"

namespace quillpack::forms {

// The three fields of a packing job, as the settings keep them (8-bit text).
struct Project {
    std::string folder;
    std::string name;
    std::string firstFile;

    bool operator==(const Project&) const = default;
};

// How many projects File, Recent projects lists.
inline constexpr std::size_t kRecentProjectCount = 8;

// The projects the settings store keeps beside the language: the fields the window held when
// it closed, and the projects compiled last, the latest first. A store that cannot be read
// gives none.
struct StoredProjects {
    Project last;
    std::vector<Project> recent;

    bool operator==(const StoredProjects&) const = default;
};
StoredProjects ReadStoredProjects(platform::SettingsStore& store);
// Stores both; a store that cannot be written keeps what it had (remembering is a
// convenience: the window goes on without it). Whether it stored them.
bool StoreProjects(platform::SettingsStore& store, const StoredProjects& projects);

// `list` with `project` at its head, once (a folder and name met again move up), at most
// kRecentProjectCount long. A project without a folder leaves the list as it is.
std::vector<Project> WithRecent(std::vector<Project> list, const Project& project);

// A recent entry's caption: the folder, and the project name after it. A "&" is doubled, since
// menus read one as the mark of a key.
std::string RecentCaption(const Project& project);

}  // namespace quillpack::forms
