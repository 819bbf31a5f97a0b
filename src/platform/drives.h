#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillpack::platform {

// A drive as the folder chooser's drive box shows it. Both texts are UTF-8, read through the
// wide API: the root in the platform's form ("C:\"), the volume's name empty when it has none
// or its medium is missing.
struct DriveVolume {
    std::string root;
    std::string label;
};

// The system's drives in letter order (GetLogicalDriveStrings). A drive without a medium is
// listed with no name; asking for one never brings up the system's "insert a disk" box.
std::vector<DriveVolume> ListDrives();

// The folder the process keeps as the current one of the drive `root` ("D:\"): the process's
// current folder when it lies on that drive, else the one last entered there, else the root.
std::string DriveCurrentFolder(const std::string& root);

// Makes `folder` (UTF-8, a full path) the process's current folder and its drive's current
// folder, as the command prompt keeps them. False, and nothing changed, when it cannot be
// entered.
bool EnterCurrentFolder(const std::string& folder);

// The process's current folder, UTF-8.
std::string CurrentFolder();

}  // namespace quillpack::platform
