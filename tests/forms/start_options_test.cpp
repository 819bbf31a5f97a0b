// The desktop program's command line, and a folder from outside in the folder text's form.
#include "forms/start_options.h"

#include <gtest/gtest.h>

#include "forms_support.h"

namespace quillpack::forms {
namespace {

using Action = StartOptions::Action;

TEST(ParseStartOptions, AFolderHelpVersionAndWhatIsRefused) {
    // The rows also fix which argument wins. After "--" a leading dash no longer makes an option,
    // "--version" settles the matter before "--bogus" is judged, and a second folder is refused
    // while the first one is kept.
    const struct {
        std::vector<std::string> arguments;
        Action action;
        std::string folder;
        std::string argument;  // the one named in a refusal
    } cases[] = {
        {{}, Action::OpenWindow, "", ""},
        {{"site"}, Action::OpenWindow, "site", ""},
        {{"--", "-site"}, Action::OpenWindow, "-site", ""},
        {{"site", "--help"}, Action::PrintHelp, "site", ""},
        {{"--version", "--bogus"}, Action::PrintVersion, "", ""},
        {{"--bogus"}, Action::BadUsage, "", "--bogus"},
        {{"a", "b"}, Action::BadUsage, "a", "b"},
    };
    for (const auto& c : cases) {
        const StartOptions options = ParseStartOptions(c.arguments);
        EXPECT_EQ(options.action, c.action) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(options.folder, c.folder);
        EXPECT_EQ(options.argument, c.argument);
    }
}

TEST(StartOptionsText, TranslatedHelpTheVersionAndTheProblem) {
    test::TestCatalogs catalogs;
    localisation::Translator& translator = catalogs.translator;
    EXPECT_EQ(StartOptionsText({Action::PrintVersion, {}, nullptr, {}}, translator),
              "quillpack 1.0\n");
    // Searching backwards from position 0 can only match at the very start, so this checks how the
    // help begins and leaves the rest of its text free.
    EXPECT_EQ(StartOptionsText({Action::PrintHelp, {}, nullptr, {}}, translator)
                  .rfind("Usage: quillpack", 0),
              0u);
    // Parsed instead of built by hand, because the message repeats the argument that the parser
    // stored with the refusal.
    StartOptions bad = ParseStartOptions({"--bogus"});
    EXPECT_EQ(StartOptionsText(bad, translator),
              "quillpack: unknown option --bogus\nTry 'quillpack --help' for more information.\n");
    // Opening the window prints nothing, so its text is empty.
    EXPECT_EQ(StartOptionsText({Action::OpenWindow, {}, nullptr, {}}, translator), "");
}

TEST(AbsoluteFolderText, TheFolderChoosersForm) {
    // The separator and the current folder are passed in, so the Windows rows run on any system. A
    // trailing separator goes except at a root: "C:\\web\\" loses it, "C:\\" keeps it. "\\site"
    // takes only the drive from "D:\\x", which gives "D:\\site", and ".." at the root stays there.
    const struct {
        std::string path;
        std::string current;
        char separator;
        std::string folder;
    } cases[] = {
        {"/srv/web/", "/home", '/', "/srv/web"},
        {"web", "/srv", '/', "/srv/web"},
        {"./web/../www//", "/srv", '/', "/srv/www"},
        {"/", "/home", '/', "/"},
        {"..", "/", '/', "/"},
        {"C:\\web\\", "D:\\x", '\\', "C:\\web"},
        {"C:/web/sub", "D:\\x", '\\', "C:\\web\\sub"},
        {"C:\\", "D:\\x", '\\', "C:\\"},
        {"site", "D:\\x", '\\', "D:\\x\\site"},
        {"\\site", "D:\\x", '\\', "D:\\site"},
        {"\\\\server\\share\\web\\..", "D:\\x", '\\', "\\\\server\\share\\"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AbsoluteFolderText(c.path, c.current, c.separator), c.folder) << c.path;
}

}  // namespace
}  // namespace quillpack::forms
