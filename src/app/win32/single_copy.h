#pragma once

#include <windows.h>

#include <string>

namespace quillpack::app::win32 {

// One running copy per user in a logon session, keyed by the application title. The first
// copy owns a named mutex; the system closes it with the process, however that ends, so a
// crashed copy never blocks the next start. A later copy finds the mutex taken, finds the
// first copy's main window by its window class and asks it to come forward.
class SingleCopy {
  public:
    // Makes the test. A mutex that exists, or that cannot be had at all, makes this a second
    // copy.
    explicit SingleCopy(const std::wstring& title);
    ~SingleCopy();
    SingleCopy(const SingleCopy&) = delete;
    SingleCopy& operator=(const SingleCopy&) = delete;

    bool IsFirstCopy() const { return mutex_ != nullptr; }

    // A second copy's request: the first copy's window of class `windowClass` is restored if
    // minimised and made the foreground window. Waits up to `timeoutMs` for a first copy
    // still starting to show its window; false when none answered.
    // `folder`, when given, goes to the window first (WM_COPYDATA tagged `folderTag`).
    bool AskFirstCopyForward(const wchar_t* windowClass, DWORD timeoutMs = 3000,
                             const std::wstring& folder = {}, ULONG_PTR folderTag = 0) const;

    // The message the first copy's window gets; its answer is BringForward().
    static UINT ForwardMessage();
    static void BringForward(HWND window);

    const std::wstring& MutexName() const { return name_; }

  private:
    std::wstring name_;
    HANDLE mutex_ = nullptr;
};

}  // namespace quillpack::app::win32
