#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "forms/layouts.h"
#include "platform/text_encoding.h"
#include "ui/win32/form_window.h"
#include "win32_window_support.h"
#include "windows_test_support.h"

namespace quillpack::wintest {
namespace {

// quillpack.exe beside this test.
std::wstring ProgramPath() {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path = self;
    // Without a backslash find_last_of gives npos, and npos + 1 is 0, which leaves the bare file
    // name.
    return path.substr(0, path.find_last_of(L'\\') + 1) + L"quillpack.exe";
}

// A copy of the program, ended with the test whatever its outcome: a copy left running would
// hold the test run's output open, and the run would wait on it for ever.
class Copy {
  public:
    // Standard output and error go to `output` (a pipe's end the child inherits), else
    // nowhere: never to the test's own, which the test run reads.
    explicit Copy(const std::wstring& arguments = {}, HANDLE output = nullptr) {
        std::wstring command = L"\"" + ProgramPath() + L"\"" + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = output;
        startup.hStdError = output;
        EXPECT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr,
                                     output != nullptr ? TRUE : FALSE, 0, nullptr, nullptr,
                                     &startup, &process_))
            << ::GetLastError();
    }
    ~Copy() {
        if (process_.hProcess == nullptr)
            return;
        if (::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
            ::TerminateProcess(process_.hProcess, 9);
            ::WaitForSingleObject(process_.hProcess, 30000);
        }
        ::CloseHandle(process_.hThread);
        ::CloseHandle(process_.hProcess);
    }
    Copy(const Copy&) = delete;
    Copy& operator=(const Copy&) = delete;

    DWORD Id() const { return process_.dwProcessId; }

    // The exit status once the copy has ended; STILL_ACTIVE when it is still running after
    // 30 s.
    DWORD WaitForExit() const {
        ::WaitForSingleObject(process_.hProcess, 30000);
        DWORD code = STILL_ACTIVE;
        ::GetExitCodeProcess(process_.hProcess, &code);
        return code;
    }

    void Kill() const {
        ::TerminateProcess(process_.hProcess, 9);
        ::WaitForSingleObject(process_.hProcess, 30000);
    }

  private:
    PROCESS_INFORMATION process_{};
};

// The main windows of running copies, each with its process.
std::vector<std::pair<HWND, DWORD>> MainWindows() {
    std::vector<std::pair<HWND, DWORD>> found;
    ::EnumWindows(
        [](HWND window, LPARAM list) -> BOOL {
            if (ClassOf(window) == ui::win32::TForm1::kClassName && ::IsWindowVisible(window)) {
                DWORD process = 0;
                ::GetWindowThreadProcessId(window, &process);
                reinterpret_cast<std::vector<std::pair<HWND, DWORD>>*>(list)->push_back(
                    {window, process});
            }
            // Going on after a match lets a second copy's window be found and counted too.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Tries 20 ms apart for what the copies do on their own: a guard of half a minute against a
// hang, never a measure of speed.
constexpr int kPatientTries = 1500;

HWND WaitForWindowOf(const Copy& copy) {
    for (int tries = 0; tries < 600; ++tries) {
        for (const auto& [window, owner] : MainWindows()) {
            if (owner == copy.Id())
                return window;
        }
        ::Sleep(50);
    }
    return nullptr;
}

TEST(Win32SingleCopy, ASecondStartBringsTheFirstForwardAndEndsAndACrashBlocksNothing) {
    RemoveSettingsKey();
    Copy first;
    HWND window = WaitForWindowOf(first);
    ASSERT_NE(window, nullptr) << "the first copy showed no window";
    ::ShowWindow(window, SW_MINIMIZE);
    for (int tries = 0; tries < kPatientTries && !::IsIconic(window); ++tries)
        ::Sleep(20);
    ASSERT_TRUE(::IsIconic(window));

    EXPECT_EQ(Copy().WaitForExit(), 0u);
    // Restored, and the only window: the second copy showed none of its own.
    for (int tries = 0; tries < kPatientTries && ::IsIconic(window); ++tries)
        ::Sleep(20);
    EXPECT_FALSE(::IsIconic(window));
    EXPECT_EQ(MainWindows().size(), 1u);
    EXPECT_EQ(::GetForegroundWindow(), window);

    // A copy that dies leaves nothing behind that blocks the next start.
    first.Kill();
    Copy next;
    HWND again = WaitForWindowOf(next);
    ASSERT_NE(again, nullptr) << "the start after a crash showed no window";
    ::PostMessageW(again, WM_CLOSE, 0, 0);
    EXPECT_EQ(next.WaitForExit(), 0u);
}

// The text of a running copy's project-folder field, once it reads `expected`; what it read
// last otherwise.
std::wstring WaitForProjectDir(HWND window, const std::wstring& expected) {
    HWND field = ::GetDlgItem(window, ui::win32::FormWindow::Win32Id(forms::form1::ProjectDir));
    std::wstring text;
    for (int tries = 0; tries < 600; ++tries) {
        text = TextOf(field);
        if (text == expected)
            break;
        ::Sleep(50);
    }
    return text;
}

TEST(Win32SingleCopy, AFolderNamedAtTheStartOrByALaterStartBecomesTheProjectFolder) {
    RemoveSettingsKey();
    TempFolder dir;
    const std::wstring a = platform::WideFromUtf8(dir / "a");
    const std::wstring b = platform::WideFromUtf8(dir / "b");
    ASSERT_TRUE(::CreateDirectoryW(a.c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW(b.c_str(), nullptr));
    // "\\" before the closing quote stands for one backslash.
    Copy first(L" \"" + a + L"\\\\\"");
    HWND window = WaitForWindowOf(first);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(WaitForProjectDir(window, a), a);

    EXPECT_EQ(Copy(L" \"" + b + L"\"").WaitForExit(), 0u);
    EXPECT_EQ(WaitForProjectDir(window, b), b);
    EXPECT_EQ(MainWindows().size(), 1u);
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(first.WaitForExit(), 0u);
    RemoveSettingsKey();
}

// What the program writes into a pipe before it ends, and its exit status.
std::pair<std::string, DWORD> OutputOf(const std::wstring& arguments) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    // Room for the whole text, so that the program never waits for the test to read.
    EXPECT_TRUE(::CreatePipe(&read, &write, &inherit, 1 << 16));
    ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    DWORD status = STILL_ACTIVE;
    {
        Copy copy(arguments, write);
        ::CloseHandle(write);
        status = copy.WaitForExit();
    }
    // Only what is there: a process that still held the pipe's other end would make a read
    // to its end wait for ever.
    std::string output;
    DWORD waiting = 0;
    while (::PeekNamedPipe(read, nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0) {
        std::string piece(waiting, '\0');
        DWORD got = 0;
        if (!::ReadFile(read, piece.data(), waiting, &got, nullptr) || got == 0)
            break;
        output.append(piece, 0, got);
    }
    ::CloseHandle(read);
    return {output, status};
}

TEST(Win32SingleCopy, VersionAndHelpPrintIntoAPipeAndEndWithoutAWindow) {
    const auto [version, versionStatus] = OutputOf(L" --version");
    EXPECT_EQ(versionStatus, 0u);
    EXPECT_EQ(version, "quillpack 1.0\n");
    const auto [help, helpStatus] = OutputOf(L" --help");
    EXPECT_EQ(helpStatus, 0u);
    EXPECT_EQ(help.rfind("Usage: quillpack", 0), 0u) << help;
    EXPECT_NE(help.find("--version"), std::string::npos) << help;
    EXPECT_TRUE(MainWindows().empty());
}

}  // namespace
}  // namespace quillpack::wintest
