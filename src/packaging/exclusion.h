#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillpack::packaging {

// Whether a shell pattern matches the whole of a name. "*" matches any run of characters
// and "?" any one character, neither of them a "/"; "[abc]", "[a-z]" and "[!a-z]" (or
// "[^a-z]") match one character of a set; "\" takes the next character as it stands.
// Bytes are compared as they are, without case folding.
bool PatternMatches(std::string_view pattern, std::string_view name);

// The version-control folders that --exclude-vcs stands for.
const std::vector<std::string>& VersionControlPatterns();

// Which entries of a project the command line leaves out. A pattern with a "/" is matched
// against the whole relative name from the project folder on (a leading "/" or "./" only
// marks it as such); a pattern without one against each single name component, so ".git"
// leaves out every .git folder wherever it stands. A trailing "/" is ignored.
class Exclusion {
  public:
    Exclusion() = default;
    explicit Exclusion(const std::vector<std::string>& patterns);

    bool Empty() const { return anchored_.empty() && components_.empty(); }
    // Whether the entry itself (a file or a folder, by its relative name) is left out. The
    // collection asks this of each entry before it descends, so what lies below a folder
    // that is left out is never asked about.
    bool LeavesOut(std::string_view relativeName) const;
    // Whether the name or any folder above it is left out.
    bool LeavesOutAnyPart(std::string_view relativeName) const;

  private:
    std::vector<std::string> anchored_;
    std::vector<std::string> components_;
};

}  // namespace quillpack::packaging
