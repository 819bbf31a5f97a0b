#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillpack::packaging {

// Whether a shell pattern matches the whole of a text, as fnmatch() without flags: "*"
// matches any run of characters and "?" any one character, "/" included; "[abc]", "[a-z]",
// "[[:digit:]]" and "[!a-z]" (or "[^a-z]") match one character of a set; "\" takes the next
// character as it stands. Bytes are compared as they are, without case folding.
bool PatternMatches(std::string_view pattern, std::string_view name);

// The version-control folders that --exclude-vcs stands for.
const std::vector<std::string>& VersionControlPatterns();

// Which entries of a project the command line leaves out, as GNU tar's --exclude does by
// default for names relative to the project folder: a pattern matches a relative name when it
// matches the whole name, or the part after any "/", and "*" spans "/" there too. So ".git"
// leaves out every .git folder, "a*f" leaves out abc/def, and "cache/*" what lies in any
// folder named cache. A folder left out goes with all it holds. Beyond tar, a pattern that
// begins with "/" or "./" is matched against the whole relative name alone.
class Exclusion {
  public:
    Exclusion() = default;
    explicit Exclusion(const std::vector<std::string>& patterns);

    bool Empty() const { return anywhere_.empty() && anchored_.empty(); }
    // Whether the entry itself (a file or a folder, by its relative name) is left out. The
    // collection asks this of each entry before it descends, so what lies below a folder
    // that is left out is never asked about.
    bool LeavesOut(std::string_view relativeName) const;
    // Whether the name or any folder above it is left out.
    bool LeavesOutAnyPart(std::string_view relativeName) const;

    // Whether a pattern can never match, as in tar: no relative name ends with "/", and a
    // pattern with wildcards that ends in a "\\" escaping nothing matches no name.
    static bool MatchesNothing(std::string_view pattern);
    // The second of those cases alone.
    static bool EndsInLoneEscape(std::string_view pattern);

  private:
    std::vector<std::string> anywhere_;
    std::vector<std::string> anchored_;
};

}  // namespace quillpack::packaging
