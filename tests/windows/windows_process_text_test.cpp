#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/text_encoding.h"
#include "platform/windows_process_text.h"
#include "windows_test_support.h"

namespace quillpack::wintest {
namespace {

using platform::ArgumentsOf;
using platform::EndProcessOnCrash;
using platform::WideTextBuffer;

TEST(WindowsProcessText, ArgumentsComeFromTheWideCommandLineAsUtf8) {
    struct Case {
        std::wstring commandLine;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {L"quillpack-cli.exe", {}},
        {L"\"C:\\Program Files\\q.exe\" site --name caf\u00E9", {"site", "--name", "caf\xC3\xA9"}},
        {L"q \"\u041F\u0440\u0438 \u0432\u0435\u0442\" \u65E5\u672C\\\u7D22.php \xD83D\xDE42",
         {"\xD0\x9F\xD1\x80\xD0\xB8 \xD0\xB2\xD0\xB5\xD1\x82",
          "\xE6\x97\xA5\xE6\x9C\xAC\\\xE7\xB4\xA2.php", "\xF0\x9F\x99\x82"}},
        {L"q C:\\web\\ \"a\\\"b\" \"\"", {"C:\\web\\", "a\"b", ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ArgumentsOf(c.commandLine), c.arguments) << Utf8(c.commandLine);
}

// What a console is given: whole characters only, each line as soon as it ends.
TEST(WindowsProcessText, AConsoleGetsWholeCharactersAtEachLineEnd) {
    std::vector<std::wstring> written;
    {
        WideTextBuffer buffer([&](std::wstring_view text) { written.emplace_back(text); });
        std::ostream out(&buffer);
        out << "Encoding file: caf\xC3";  // the "é" cut after its first byte
        EXPECT_TRUE(written.empty());
        out << "\xA9.txt\n";
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0], L"Encoding file: caf\u00E9.txt\n");

        // A flush passes what is whole and keeps the start of a character.
        out << "\r42 % \xF0\x9F\x99" << std::flush;
        ASSERT_EQ(written.size(), 2u);
        EXPECT_EQ(written[1], L"\r42 % ");
        out << "\x82" << std::flush;
        ASSERT_EQ(written.size(), 3u);
        EXPECT_EQ(written[2], L"\xD83D\xDE42");

        // Bytes that are no text are shown as U+FFFD, never held back for good.
        out << "bad \xFF and \xE6\x97";
    }
    ASSERT_EQ(written.size(), 4u);
    EXPECT_EQ(written[3], L"bad \uFFFD and \uFFFD");
}

TEST(WindowsProcessText, EnvironmentValuesAreReadInFull) {
    const std::wstring name = L"QUILLPACK_TEST_\u0422\u0415\u041A\u0421\u0422";
    const std::string utf8Name = Utf8(name);
    for (const std::string& value :
         {std::string("C:\\locale"), std::string(),
          std::string("C:\\\xD0\x9F\xE6\x97\xA5\xF0\x9F\x99\x82"), std::string(5000, 'v')}) {
        ASSERT_TRUE(::SetEnvironmentVariableW(name.c_str(), Wide(value).c_str()));
        EXPECT_EQ(platform::EnvironmentText(utf8Name.c_str()), value);
    }
    ASSERT_TRUE(::SetEnvironmentVariableW(name.c_str(), nullptr));
    EXPECT_EQ(platform::EnvironmentText(utf8Name.c_str()), std::nullopt);
}

// A crash on a worker thread ends the process with the exception's code, never 0, and says
// where temporaries may be left; no debugger is waited for.
TEST(WindowsProcessTextDeathTest, ACrashOnAWorkerEndsTheProcessWithItsCode) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto crash = [] {
        EndProcessOnCrash("quillpack-cli");
        std::thread([] { *static_cast<volatile int*>(nullptr) = 1; }).join();
    };
    EXPECT_EXIT(crash(), ::testing::ExitedWithCode(static_cast<int>(EXCEPTION_ACCESS_VIOLATION)),
                "^quillpack-cli: crashed \\(exception C0000005\\); files ending in \\.~tmp may be "
                "left in the project folder");
}

}  // namespace
}  // namespace quillpack::wintest
