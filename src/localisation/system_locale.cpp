/*
 * Asks the operating system where the running program lies and which language its user prefers,
 * with one implementation for Windows and one for other systems. Answers come back as plain
 * strings: a folder cut from the executable's path by FolderOf, and a code such as "de_DE".
 * Failure to find the path gives an empty string, while failure to find a language gives the
 * default code.
 */
#include "localisation/system_locale.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include "platform/text_encoding.h"
#elif defined(__APPLE__)
#include <mach-o/dyld.h>

#include <climits>
#else
#include <unistd.h>
#endif

namespace quillpack::localisation {

namespace {

constexpr char kDefaultLanguage[] = "en_US";

std::string FolderOf(const std::string& file) {
    const auto at = file.find_last_of(
#ifdef _WIN32
        "\\/"
#else
        "/"
#endif
    );
    // "/usr/bin/tool" gives "/usr/bin", and "/tool" gives "/" instead of an empty string, which
    // would read as unknown.
    if (at == std::string::npos)
        return {};
    // The root keeps its separator.
    return file.substr(0, at == 0 ? 1 : at);
}

}  // namespace

std::string LanguageOfLocaleName(const std::string& localeName) {
    // Cut before the comparison, so that "C.UTF-8" is recognised as the C locale too. Without a
    // dot or an at sign the whole name is kept.
    std::string code = localeName.substr(0, localeName.find_first_of(".@"));
    if (code == "C" || code == "POSIX")
        return {};
    return code;
}

#ifdef _WIN32

std::string ExecutableFolder() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        // A path that does not fit is cut off and the buffer's full size returned, so only a
        // smaller length proves the path complete; otherwise the buffer doubles and the call is
        // repeated.
        if (length < buffer.size())
            return FolderOf(platform::Utf8FromWide(std::wstring_view(buffer.data(), length)));
        buffer.resize(buffer.size() * 2);
    }
}

std::string SystemLanguage() {
    char language[16] = {};
    char country[16] = {};
    if (::GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SISO639LANGNAME, language, sizeof language) ==
            0 ||
        language[0] == '\0')
        return kDefaultLanguage;
    std::string code = language;
    // The country is optional: "de" and "DE" give "de_DE", and without a country the code stays
    // "de".
    if (::GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SISO3166CTRYNAME, country, sizeof country) !=
            0 &&
        country[0] != '\0')
        code += std::string("_") + country;
    return code;
}

#else

std::string ExecutableFolder() {
#if defined(__APPLE__)
    std::uint32_t size = 0;
    ::_NSGetExecutablePath(nullptr, &size);
    // The call with a null buffer fails on purpose and leaves the needed size in `size`.
    std::vector<char> buffer(size + 1);
    if (::_NSGetExecutablePath(buffer.data(), &size) != 0)
        return {};
    char resolved[PATH_MAX];
    // Resolves symbolic links, so a program started through a link finds the folder of the real
    // file; if that fails, the path as reported is used.
    if (::realpath(buffer.data(), resolved) == nullptr)
        return FolderOf(buffer.data());
    return FolderOf(resolved);
#else
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return {};
        // readlink cuts silently and writes no terminating zero. A completely filled buffer may
        // hold a cut path and is retried at double size, and the string is built from the length.
        if (static_cast<std::size_t>(length) < buffer.size())
            return FolderOf(std::string(buffer.data(), static_cast<std::size_t>(length)));
        buffer.resize(buffer.size() * 2);
    }
#endif
}

std::string SystemLanguage() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // A variable set to nothing counts as not set. One set to "C" does end the search:
        // LC_ALL=C gives the default even when LANG names German.
        if (value == nullptr || value[0] == '\0')
            continue;
        // The first one set decides, as it does for the C library.
        std::string code = LanguageOfLocaleName(value);
        return code.empty() ? kDefaultLanguage : code;
    }
    return kDefaultLanguage;
}

#endif

}  // namespace quillpack::localisation
