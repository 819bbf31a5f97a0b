#include "ui/win32/frame_fit.h"

#include <algorithm>

#include "ui/win32/fonts.h"
#include "ui/win32/window.h"

namespace quillpack::ui::win32 {

namespace {

using SystemMetricForDpi = int(WINAPI*)(int, UINT);

// The title bar's font at `dpi`; the caller deletes it.
HFONT CaptionFont(UINT dpi) {
    NONCLIENTMETRICSW metrics{};
    if (!NonClientMetricsAt(dpi, metrics))
        return nullptr;
    return ::CreateFontIndirectW(&metrics.lfCaptionFont);
}

int MetricAt(int metric, UINT dpi) {
    static const auto metricForDpi = UserCall<SystemMetricForDpi>("GetSystemMetricsForDpi");
    if (metricForDpi != nullptr)
        return metricForDpi(metric, dpi);
    return ::MulDiv(::GetSystemMetrics(metric), static_cast<int>(dpi),
                    static_cast<int>(DpiOf(nullptr)));
}

thread_local int hookDepth = 0;
thread_local HHOOK activeHook = nullptr;

// Widens a message box whose caption does not fit, once its dialog has laid it out.
LRESULT CALLBACK AfterBoxMessage(int code, WPARAM wParam, LPARAM lParam) {
    const auto* message = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    wchar_t className[16] = {};
    if (code == HC_ACTION && message->message == WM_INITDIALOG &&
        ::GetClassNameW(message->hwnd, className, 16) > 0 && std::wstring(className) == L"#32770") {
        HWND box = message->hwnd;
        const int length = ::GetWindowTextLengthW(box);
        std::wstring caption(static_cast<std::size_t>(length) + 1, L'\0');
        caption.resize(static_cast<std::size_t>(::GetWindowTextW(box, caption.data(), length + 1)));
        RECT client{};
        RECT outer{};
        ::GetClientRect(box, &client);
        ::GetWindowRect(box, &outer);
        const int grow = CaptionClientWidth(caption, DpiOf(box)) - (client.right - client.left);
        if (grow > 0) {
            ::SetWindowPos(box, nullptr, outer.left - grow / 2, outer.top,
                           outer.right - outer.left + grow, outer.bottom - outer.top,
                           SWP_NOZORDER | SWP_NOACTIVATE);
            // The buttons stand centred under the text: they move by half the growth.
            for (HWND child = ::GetWindow(box, GW_CHILD); child != nullptr;
                 child = ::GetWindow(child, GW_HWNDNEXT)) {
                wchar_t kind[16] = {};
                ::GetClassNameW(child, kind, 16);
                if (::lstrcmpiW(kind, L"Button") != 0)
                    continue;
                RECT place{};
                ::GetWindowRect(child, &place);
                ::MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&place), 2);
                ::SetWindowPos(child, nullptr, place.left + grow / 2, place.top, 0, 0,
                               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
        }
    }
    return ::CallNextHookEx(activeHook, code, wParam, lParam);
}

}  // namespace

int CaptionClientWidth(const std::wstring& caption, UINT dpi) {
    HFONT font = CaptionFont(dpi);
    if (font == nullptr)
        return 0;
    const SIZE text = TextExtent(font, caption);
    const SIZE average = TextExtent(font, L"x");
    ::DeleteObject(font);
    return text.cx + MetricAt(SM_CXSIZE, dpi) + 2 * MetricAt(SM_CXEDGE, dpi) + 2 * average.cx;
}

CaptionFittingBoxes::CaptionFittingBoxes() : hook_(nullptr) {
    if (hookDepth++ == 0) {
        hook_ = ::SetWindowsHookExW(WH_CALLWNDPROCRET, &AfterBoxMessage, nullptr,
                                    ::GetCurrentThreadId());
        activeHook = hook_;
    }
}

CaptionFittingBoxes::~CaptionFittingBoxes() {
    if (--hookDepth == 0) {
        if (hook_ != nullptr)
            ::UnhookWindowsHookEx(hook_);
        activeHook = nullptr;
    }
}

HBITMAP ScaledPicture(HBITMAP picture, UINT dpi) {
    BITMAP size{};
    if (picture == nullptr || ::GetObjectW(picture, sizeof size, &size) == 0)
        return nullptr;
    const int width = ::MulDiv(size.bmWidth, static_cast<int>(dpi), 96);
    const int height = ::MulDiv(size.bmHeight, static_cast<int>(dpi), 96);
    HDC screen = ::GetDC(nullptr);
    HDC from = ::CreateCompatibleDC(screen);
    HDC to = ::CreateCompatibleDC(screen);
    HBITMAP scaled = ::CreateCompatibleBitmap(screen, width, height);
    if (scaled != nullptr && from != nullptr && to != nullptr) {
        HGDIOBJ fromBefore = ::SelectObject(from, picture);
        HGDIOBJ toBefore = ::SelectObject(to, scaled);
        // Each pixel of the copy averages the ones it covers: no blocks, no lost lines.
        ::SetStretchBltMode(to, HALFTONE);
        ::SetBrushOrgEx(to, 0, 0, nullptr);
        ::StretchBlt(to, 0, 0, width, height, from, 0, 0, size.bmWidth, size.bmHeight, SRCCOPY);
        ::SelectObject(from, fromBefore);
        ::SelectObject(to, toBefore);
    }
    if (from != nullptr)
        ::DeleteDC(from);
    if (to != nullptr)
        ::DeleteDC(to);
    ::ReleaseDC(nullptr, screen);
    return scaled;
}

}  // namespace quillpack::ui::win32
