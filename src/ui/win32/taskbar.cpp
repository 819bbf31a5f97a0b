#include "ui/win32/taskbar.h"

#include <shobjidl.h>

namespace quillpack::ui::win32 {

namespace {

// Made once, on the interface thread, and kept for the program's life.
ITaskbarList3* Taskbar() {
    static ITaskbarList3* const taskbar = [] {
        static const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        (void)com;
        ITaskbarList3* made = nullptr;
        if (FAILED(::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_ITaskbarList3, reinterpret_cast<void**>(&made))))
            return static_cast<ITaskbarList3*>(nullptr);
        if (FAILED(made->HrInit())) {
            made->Release();
            return static_cast<ITaskbarList3*>(nullptr);
        }
        return made;
    }();
    return taskbar;
}

}  // namespace

void ShowTaskbarProgress(HWND window, int permille) {
    ITaskbarList3* taskbar = Taskbar();
    if (taskbar == nullptr)
        return;
    if (permille < 0) {
        taskbar->SetProgressState(window, TBPF_NOPROGRESS);
        return;
    }
    taskbar->SetProgressState(window, TBPF_NORMAL);
    taskbar->SetProgressValue(window, static_cast<ULONGLONG>(permille), 1000);
}

}  // namespace quillpack::ui::win32
