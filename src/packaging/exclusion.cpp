/*
 * Matches relative names against shell patterns and decides which project entries are left out.
 * The constructor drops patterns that can match nothing and sorts the rest into two lists: those
 * tied to the start of the name, with their prefix stripped, and those that may also match after a
 * slash. LeavesOut() runs both lists through PatternMatches(), which hands bracket sets to
 * MatchSet(), and LeavesOutAnyPart() repeats that for each parent folder. After construction the
 * lists are only read.
 */
#include "packaging/exclusion.h"

#include <cctype>

namespace quillpack::packaging {

namespace {

// An unknown class name gives false, so it adds nothing to its set. The character comes in
// unsigned because the <cctype> functions are undefined for negative values other than EOF.
bool InClass(std::string_view name, unsigned char c) {
    if (name == "alpha")
        return std::isalpha(c) != 0;
    if (name == "digit")
        return std::isdigit(c) != 0;
    if (name == "alnum")
        return std::isalnum(c) != 0;
    if (name == "upper")
        return std::isupper(c) != 0;
    if (name == "lower")
        return std::islower(c) != 0;
    if (name == "space")
        return std::isspace(c) != 0;
    if (name == "blank")
        return c == ' ' || c == '\t';
    if (name == "punct")
        return std::ispunct(c) != 0;
    if (name == "xdigit")
        return std::isxdigit(c) != 0;
    if (name == "cntrl")
        return std::iscntrl(c) != 0;
    if (name == "graph")
        return std::isgraph(c) != 0;
    if (name == "print")
        return std::isprint(c) != 0;
    return false;
}

// Matches one "[...]" set at the start of `pattern` against `c`. Returns the length of the
// set in the pattern, or 0 when the "[" opens no complete set (it is then a plain character).
std::size_t MatchSet(std::string_view pattern, unsigned char c, bool& matched) {
    std::size_t at = 1;
    bool negated = false;
    if (at < pattern.size() && (pattern[at] == '!' || pattern[at] == '^')) {
        negated = true;
        ++at;
    }
    bool inSet = false;
    bool first = true;
    while (at < pattern.size()) {
        // A "]" right after the opening is a member, not the end.
        if (pattern[at] == ']' && !first) {
            // The result is inverted only for a negated set: with "[!a]", 'b' leaves inSet false,
            // which differs from negated, so it matches.
            matched = inSet != negated;
            return at + 1;
        }
        first = false;
        // Without a closing ":]" this falls through, and the "[" is an ordinary member of the set.
        if (pattern.substr(at, 2) == "[:") {
            const std::size_t close = pattern.find(":]", at + 2);
            if (close != std::string_view::npos) {
                if (InClass(pattern.substr(at + 2, close - at - 2), c))
                    inSet = true;
                at = close + 2;
                continue;
            }
        }
        unsigned char low = static_cast<unsigned char>(pattern[at]);
        if (low == '\\' && at + 1 < pattern.size())
            low = static_cast<unsigned char>(pattern[++at]);
        ++at;
        unsigned char high = low;
        // A "-" just before the closing "]" makes no range: in "[a-]" the "a" stands alone and the
        // next round takes "-" as a member.
        if (at + 1 < pattern.size() && pattern[at] == '-' && pattern[at + 1] != ']') {
            high = static_cast<unsigned char>(pattern[at + 1]);
            if (high == '\\' && at + 2 < pattern.size()) {
                high = static_cast<unsigned char>(pattern[at + 2]);
                ++at;
            }
            at += 2;
        }
        // A range written backwards, such as "[z-a]", holds no character.
        if (low <= c && c <= high)
            inSet = true;
    }
    return 0;
}

}  // namespace

bool PatternMatches(std::string_view pattern, std::string_view name) {
    // Iterative matching with one point to return to at the last "*": linear in practice and
    // never exponential, whatever the pattern.
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starP = std::string_view::npos;
    std::size_t starN = 0;
    while (n < name.size()) {
        bool advanced = false;
        if (p < pattern.size()) {
            const char token = pattern[p];
            if (token == '*') {
                // The star first matches nothing; starP and starN record where to resume if that
                // fails. A later star overwrites them, so earlier ones are not tried again.
                starP = ++p;
                starN = n;
                continue;
            }
            if (token == '?') {
                ++p;
                ++n;
                advanced = true;
            } else if (token == '[') {
                bool matched = false;
                const std::size_t length =
                    MatchSet(pattern.substr(p), static_cast<unsigned char>(name[n]), matched);
                // An incomplete set matches only a literal "[", and the pattern then goes on with
                // the character after it.
                if (length == 0) {
                    if (name[n] == '[') {
                        ++p;
                        ++n;
                        advanced = true;
                    }
                } else if (matched) {
                    p += length;
                    ++n;
                    advanced = true;
                }
            } else {
                char literal = token;
                std::size_t width = 1;
                // A backslash at the very end has nothing to escape and is compared as itself.
                if (token == '\\' && p + 1 < pattern.size()) {
                    literal = pattern[p + 1];
                    width = 2;
                }
                if (name[n] == literal) {
                    p += width;
                    ++n;
                    advanced = true;
                }
            }
        }
        if (advanced)
            continue;
        // Let the last "*" take one more character.
        if (starP == std::string_view::npos)
            return false;
        // For "*ab" against "aab", "a" matches but "b" meets the second "a"; the star then takes
        // one character, and "ab" is tried again from index 1.
        p = starP;
        n = ++starN;
    }
    // The name is used up here, so only stars, which can match nothing, may remain.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

const std::vector<std::string>& VersionControlPatterns() {
    static const std::vector<std::string> patterns{".git", ".hg", ".svn", "CVS", ".bzr"};
    return patterns;
}

bool Exclusion::EndsInLoneEscape(std::string_view pattern) {
    // Without a wildcard tar compares the text itself, the "\\" at its end included.
    if (pattern.find_first_of("*?[") == std::string_view::npos)
        return false;
    // Each backslash is stepped over with its partner, so only an unpaired one at the end
    // overshoots: "*\" has size 2 and at goes 1, 3.
    std::size_t at = 0;
    while (at < pattern.size())
        at += pattern[at] == '\\' ? 2 : 1;
    return at > pattern.size();
}

bool Exclusion::MatchesNothing(std::string_view pattern) {
    return pattern.empty() || pattern.back() == '/' || EndsInLoneEscape(pattern);
}

Exclusion::Exclusion(const std::vector<std::string>& patterns) {
    for (const std::string& given : patterns) {
        std::string_view pattern = given;
        if (MatchesNothing(pattern))
            continue;
        // front() needs a non-empty pattern, which the check above ensures.
        if (pattern.front() != '/' && pattern.substr(0, 2) != "./") {
            anywhere_.emplace_back(pattern);
            continue;
        }
        // Repeated prefixes all go, so ".//./a" becomes "a", the form relative names have.
        while (pattern.substr(0, 2) == "./" || pattern.substr(0, 1) == "/")
            pattern.remove_prefix(pattern.front() == '/' ? 1 : 2);
        if (!pattern.empty())
            anchored_.emplace_back(pattern);
    }
}

bool Exclusion::LeavesOut(std::string_view relativeName) const {
    for (const std::string& pattern : anchored_) {
        if (PatternMatches(pattern, relativeName))
            return true;
    }
    // The whole name, then what follows each "/".
    for (std::size_t start = 0; start != std::string_view::npos;) {
        // For "a/b/c" the tails are "a/b/c", "b/c" and "c".
        const std::string_view tail = relativeName.substr(start);
        for (const std::string& pattern : anywhere_) {
            if (PatternMatches(pattern, tail))
                return true;
        }
        const std::size_t slash = relativeName.find('/', start);
        start = slash == std::string_view::npos ? slash : slash + 1;
    }
    return false;
}

bool Exclusion::LeavesOutAnyPart(std::string_view relativeName) const {
    // Tries "a", then "a/b", then the whole of "a/b/c". The parents need their own test because a
    // pattern "a" matches the folder but not the longer name below it.
    for (std::size_t end = relativeName.find('/'); end != std::string_view::npos;
         end = relativeName.find('/', end + 1)) {
        if (LeavesOut(relativeName.substr(0, end)))
            return true;
    }
    return LeavesOut(relativeName);
}

}  // namespace quillpack::packaging
