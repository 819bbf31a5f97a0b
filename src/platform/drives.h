#pragma once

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

// The root of the volume that holds `folder` (UTF-8): "C:\" for a folder on drive C:, the
// share for a network path ("\\server\share\"); empty when the system cannot tell.
std::string VolumeRootOf(const std::string& folder);

// Notes `folder` (UTF-8, a full path on a drive letter) as its drive's current folder, in
// the environment entry ("=D:") where the system keeps it for the process: changing to the
// bare drive "D:" later comes back to it. The C runtime's own change of folder may not.
void KeepAsDriveFolder(const std::string& folder);

}  // namespace quillpack::platform
