#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "win32_window_support.h"

namespace quillpack::wintest {
namespace {

// quillpack.exe beside this test.
std::wstring ProgramPath() {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path = self;
    return path.substr(0, path.find_last_of(L'\\') + 1) + L"quillpack.exe";
}

PROCESS_INFORMATION Start() {
    std::wstring command = L"\"" + ProgramPath() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    EXPECT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                 nullptr, &startup, &process))
        << ::GetLastError();
    return process;
}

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
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Tries 20 ms apart for what the copies do on their own: a guard of half a minute against a
// hang, never a measure of speed.
constexpr int kPatientTries = 1500;

HWND WaitForWindowOf(DWORD process) {
    for (int tries = 0; tries < 600; ++tries) {
        for (const auto& [window, owner] : MainWindows()) {
            if (owner == process)
                return window;
        }
        ::Sleep(50);
    }
    return nullptr;
}

DWORD WaitForExit(const PROCESS_INFORMATION& process) {
    EXPECT_EQ(::WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
    DWORD code = 0xFFFF;
    ::GetExitCodeProcess(process.hProcess, &code);
    return code;
}

void Release(PROCESS_INFORMATION& process) {
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
}

TEST(Win32SingleCopy, ASecondStartBringsTheFirstForwardAndEndsAndACrashBlocksNothing) {
    RemoveSettingsKey();
    PROCESS_INFORMATION first = Start();
    HWND window = WaitForWindowOf(first.dwProcessId);
    ASSERT_NE(window, nullptr) << "the first copy showed no window";
    ::ShowWindow(window, SW_MINIMIZE);
    for (int tries = 0; tries < kPatientTries && !::IsIconic(window); ++tries)
        ::Sleep(20);
    ASSERT_TRUE(::IsIconic(window));

    PROCESS_INFORMATION second = Start();
    EXPECT_EQ(WaitForExit(second), 0u);
    Release(second);
    // Restored, and the only window: the second copy showed none of its own.
    for (int tries = 0; tries < kPatientTries && ::IsIconic(window); ++tries)
        ::Sleep(20);
    EXPECT_FALSE(::IsIconic(window));
    EXPECT_EQ(MainWindows().size(), 1u);
    EXPECT_EQ(::GetForegroundWindow(), window);

    // A copy that dies leaves nothing behind that blocks the next start.
    ::TerminateProcess(first.hProcess, 9);
    WaitForExit(first);
    Release(first);
    PROCESS_INFORMATION next = Start();
    HWND again = WaitForWindowOf(next.dwProcessId);
    ASSERT_NE(again, nullptr) << "the start after a crash showed no window";
    ::PostMessageW(again, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForExit(next), 0u);
    Release(next);
}

}  // namespace
}  // namespace quillpack::wintest
