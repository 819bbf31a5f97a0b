#include "ui/win32/window.h"

namespace quillpack::ui::win32 {

namespace {

using DpiForWindow = UINT(WINAPI*)(HWND);
using AdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

}  // namespace

UINT DpiOf(HWND window) {
    static const auto dpiForWindow = UserCall<DpiForWindow>("GetDpiForWindow");
    if (window != nullptr && dpiForWindow != nullptr) {
        if (const UINT dpi = dpiForWindow(window))
            return dpi;
    }
    // Reached for a null window, on a system without the call, or when the call answers 0.
    HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

Window::~Window() {
    // The derived part of the object is gone by now. With the pointer cleared first, the messages
    // DestroyWindow sends go to DefWindowProcW and not to a half-destroyed object.
    if (hwnd_ != nullptr) {
        ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        ::DestroyWindow(hwnd_);
    }
}

UINT Window::Dpi() const {
    return hwnd_ == nullptr ? 96 : DpiOf(hwnd_);
}

int Window::Scale(int pixels) const {
    // MulDiv rounds to the nearest whole number: 13 pixels at 120 dpi are 16.25 and give 16.
    return ::MulDiv(pixels, static_cast<int>(Dpi()), 96);
}

bool Window::Create(const wchar_t* className, DWORD style, DWORD exStyle, int clientWidth,
                    int clientHeight, HWND owner, HMENU menu, HICON icon) {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW known{};
    known.cbSize = sizeof known;
    if (!::GetClassInfoExW(instance, className, &known)) {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_DBLCLKS;
        windowClass.lpfnWndProc = &Window::Procedure;
        windowClass.hInstance = instance;
        windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
        windowClass.lpszClassName = className;
        windowClass.hIcon = icon;
        windowClass.hIconSm = icon;
        if (!::RegisterClassExW(&windowClass))
            return false;
    }
    style_ = style;
    exStyle_ = exStyle;
    hwnd_ = ::CreateWindowExW(exStyle, className, L"", style, CW_USEDEFAULT, CW_USEDEFAULT,
                              clientWidth, clientHeight, owner, menu, instance, this);
    if (hwnd_ == nullptr)
        return false;
    FitClientArea(clientWidth, clientHeight);
    CentreOn(owner);
    return true;
}

void Window::CentreOn(HWND owner) {
    RECT outer{};
    ::GetWindowRect(hwnd_, &outer);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(
        ::MonitorFromWindow(owner != nullptr ? owner : hwnd_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    ::SetWindowPos(hwnd_, nullptr, work.left + (work.right - work.left - width) / 2,
                   work.top + (work.bottom - work.top - height) / 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Window::FitClientArea(int clientWidth, int clientHeight) {
    static const auto adjustForDpi = UserCall<AdjustForDpi>("AdjustWindowRectExForDpi");
    // A client area of 400 by 300 at 144 dpi is 600 by 450 here, before the frame is added.
    RECT outer{0, 0, Scale(clientWidth), Scale(clientHeight)};
    const BOOL hasMenu = ::GetMenu(hwnd_) != nullptr;
    if (adjustForDpi != nullptr)
        adjustForDpi(&outer, style_, hasMenu, exStyle_, Dpi());
    else
        ::AdjustWindowRectEx(&outer, style_, hasMenu, exStyle_);
    ::SetWindowPos(hwnd_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // A menu bar that wraps onto a second line takes client area: grow by what is missing.
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    // The calls above allow for a menu of one line. If 450 pixels are wanted and 430 are left, the
    // window grows by 20.
    const int missing = Scale(clientHeight) - (client.bottom - client.top);
    if (missing > 0) {
        ::GetWindowRect(hwnd_, &outer);
        ::SetWindowPos(hwnd_, nullptr, 0, 0, outer.right - outer.left,
                       outer.bottom - outer.top + missing,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

LRESULT Window::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcW(hwnd_, message, wParam, lParam);
}

LRESULT CALLBACK Window::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The earliest message that carries the object. Handle() works from here on, even before
    // CreateWindowExW has returned; a message that comes sooner finds no pointer and gets the
    // default handling.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* self = static_cast<Window*>(create->lpCreateParams);
        self->hwnd_ = hwnd;
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Window*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self == nullptr)
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    // The last message of a window. The object sees it while the link still holds; then hwnd_ is
    // cleared, so the destructor does not destroy the window again. OnMessage must not delete the
    // object here, since it is written to afterwards.
    if (message == WM_NCDESTROY) {
        const LRESULT result = self->OnMessage(message, wParam, lParam);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
        return result;
    }
    return self->OnMessage(message, wParam, lParam);
}

}  // namespace quillpack::ui::win32
