#include "forms/recent_projects.h"

#include <algorithm>
#include <optional>

namespace quillpack::forms {

namespace {

constexpr char kLastFolder[] = "ProjectFolder";
constexpr char kLastName[] = "ProjectName";
constexpr char kLastFirstFile[] = "FirstFile";

std::string RecentValue(std::size_t index, const char* field) {
    return "Recent" + std::to_string(index + 1) + field;
}

std::string Read(platform::SettingsStore& store, const std::string& name) {
    return store.ReadText(name).value_or(std::string());
}

// Only what changed is written, and an empty value only over one stored, so the settings
// hold no empty slots nobody used.
void Write(platform::SettingsStore& store, const std::string& name, const std::string& value) {
    std::optional<std::string> stored;
    try {
        stored = store.ReadText(name);
    } catch (const platform::SettingsError&) {
        stored = "";  // another type: written over
    }
    if (stored.value_or(std::string()) != value)
        store.WriteText(name, value);
}

}  // namespace

StoredProjects ReadStoredProjects(platform::SettingsStore& store) {
    StoredProjects projects;
    if (!store.KeyExists() || !store.Open(false))
        return projects;
    try {
        projects.last = {Read(store, kLastFolder), Read(store, kLastName),
                         Read(store, kLastFirstFile)};
        for (std::size_t i = 0; i < kRecentProjectCount; ++i) {
            Project project{Read(store, RecentValue(i, "Folder")),
                            Read(store, RecentValue(i, "Name")),
                            Read(store, RecentValue(i, "FirstFile"))};
            if (!project.folder.empty())
                projects.recent.push_back(std::move(project));
        }
    } catch (const platform::SettingsError&) {
        // A value of another type: what was read stands.
    }
    store.Close();
    return projects;
}

bool StoreProjects(platform::SettingsStore& store, const StoredProjects& projects) {
    if (!store.Open(true))
        return false;
    bool stored = true;
    try {
        Write(store, kLastFolder, projects.last.folder);
        Write(store, kLastName, projects.last.name);
        Write(store, kLastFirstFile, projects.last.firstFile);
        // The slots past the list are emptied, so a shorter list reads back as it is.
        for (std::size_t i = 0; i < kRecentProjectCount; ++i) {
            const Project empty;
            const Project& project = i < projects.recent.size() ? projects.recent[i] : empty;
            Write(store, RecentValue(i, "Folder"), project.folder);
            Write(store, RecentValue(i, "Name"), project.name);
            Write(store, RecentValue(i, "FirstFile"), project.firstFile);
        }
    } catch (const platform::SettingsError&) {
        stored = false;
    }
    store.Close();
    return stored;
}

std::vector<Project> WithRecent(std::vector<Project> list, const Project& project) {
    if (project.folder.empty())
        return list;
    std::erase_if(list, [&project](const Project& known) {
        return known.folder == project.folder && known.name == project.name;
    });
    list.insert(list.begin(), project);
    if (list.size() > kRecentProjectCount)
        list.resize(kRecentProjectCount);
    return list;
}

std::string RecentCaption(const Project& project) {
    std::string caption =
        project.name.empty() ? project.folder : project.folder + "  (" + project.name + ")";
    for (std::size_t at = caption.find('&'); at != std::string::npos;
         at = caption.find('&', at + 2))
        caption.insert(at, 1, '&');
    return caption;
}

}  // namespace quillpack::forms
