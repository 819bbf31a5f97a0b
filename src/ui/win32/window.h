#pragma once

#include <windows.h>

#include <string>

namespace quillpack::ui::win32 {

// A top-level window of ours: the object lives in the window's GWLP_USERDATA and each
// message goes to its OnMessage. Pixel places are those of a 96-dpi screen, scaled to the
// window's own dots per inch, which follow the monitor it stands on.
class Window {
  public:
    Window() = default;
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    HWND Handle() const { return hwnd_; }
    // The window's dots per inch; 96 before it exists.
    UINT Dpi() const;
    // A 96-dpi length at the window's dots per inch.
    int Scale(int pixels) const;

  protected:
    // Registers `className` once and creates the window, `clientWidth` by `clientHeight`
    // 96-dpi pixels of client area, centred on the screen of `owner` (or the primary one).
    bool Create(const wchar_t* className, DWORD style, DWORD exStyle, int clientWidth,
                int clientHeight, HWND owner, HMENU menu = nullptr, HICON icon = nullptr);
    // The outer size for a client area, menu bar included.
    void FitClientArea(int clientWidth, int clientHeight);
    // Centres the window on the screen of `owner`, or the one it came up on.
    void CentreOn(HWND owner);

    // Everything not handled here goes to DefWindowProc.
    virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

  private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND hwnd_ = nullptr;
    DWORD style_ = 0;
    DWORD exStyle_ = 0;
};

// GetDpiForWindow where the system has it (Windows 10 and Wine), else the screen's; the
// screen's for no window.
UINT DpiOf(HWND window);

// A call of user32 looked up at run time, null where the system lacks it: the program still
// starts on systems older than the call.
template <typename Function>
Function UserCall(const char* name) {
    HMODULE user = ::GetModuleHandleW(L"user32.dll");
    return user == nullptr
               ? nullptr
               : reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(user, name)));
}

}  // namespace quillpack::ui::win32
