/*
 * Uses a named mutex to tell whether this is the user's first copy within the logon, and lets a
 * later copy call up the first. The constructor makes the test, and mutex_ stays null in a later
 * copy. That copy then looks for the first one's window by class, sends it the folder if there is
 * one, and then the registered message.
 */
#include "app/win32/single_copy.h"

namespace quillpack::app::win32 {

namespace {

// The user's name keeps two users of one session (runas) apart; "Local\" keeps the rule
// within one logon.
std::wstring UserName() {
    wchar_t name[257] = {};
    DWORD size = 257;
    if (!::GetUserNameW(name, &size))
        return L"unknown";
    return name;
}

}  // namespace

SingleCopy::SingleCopy(const std::wstring& title)
    : name_(L"Local\\" + title + L".SingleCopy." + UserName()) {
    // The name's existence is the test, so the mutex is never owned. Windows drops the name with
    // its last handle, even when the process is killed.
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name_.c_str());
    if (mutex != nullptr && ::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mutex);
        mutex = nullptr;
    }
    mutex_ = mutex;
}

SingleCopy::~SingleCopy() {
    if (mutex_ != nullptr)
        ::CloseHandle(mutex_);
}

UINT SingleCopy::ForwardMessage() {
    // The same string yields the same number in both processes, which is how they agree on the
    // message.
    static const UINT message = ::RegisterWindowMessageW(L"Quillpack.ComeForward");
    return message;
}

void SingleCopy::BringForward(HWND window) {
    if (::IsIconic(window))
        ::ShowWindow(window, SW_RESTORE);
    else
        ::ShowWindow(window, SW_SHOW);
    ::SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    ::SetForegroundWindow(window);
}

bool SingleCopy::AskFirstCopyForward(const wchar_t* windowClass, DWORD timeoutMs,
                                     const std::wstring& folder, ULONG_PTR folderTag) const {
    // The first copy may hold the mutex before its window exists, so the search repeats every 50
    // ms until the time is up; a timeout of 0 still looks once.
    const ULONGLONG until = ::GetTickCount64() + timeoutMs;
    for (;;) {
        if (HWND first = ::FindWindowW(windowClass, nullptr)) {
            DWORD process = 0;
            ::GetWindowThreadProcessId(first, &process);
            // This start came from the user, so it may hand the foreground on.
            ::AllowSetForegroundWindow(process);
            DWORD_PTR answer = 0;
            if (!folder.empty()) {
                // The size is in bytes and leaves out the terminator: 6 characters give 12.
                COPYDATASTRUCT data{folderTag, static_cast<DWORD>(folder.size() * sizeof(wchar_t)),
                                    const_cast<wchar_t*>(folder.data())};
                ::SendMessageTimeoutW(first, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                                      SMTO_ABORTIFHUNG, timeoutMs, &answer);
            }
            if (::SendMessageTimeoutW(first, ForwardMessage(), 0, 0, SMTO_ABORTIFHUNG, timeoutMs,
                                      &answer) != 0) {
                ::SetForegroundWindow(first);
                return true;
            }
            return false;
        }
        if (::GetTickCount64() >= until)
            return false;
        ::Sleep(50);
    }
}

}  // namespace quillpack::app::win32
