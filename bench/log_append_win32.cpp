// What appending to the log's edit control costs under Wine: LINES lines in batches of BATCH,
// appended as the window does (its length read, the selection set at the end, EM_REPLACESEL),
// with the messages let through after each batch. Ways to append that were measured:
//   0 as the window does; +1 the length kept rather than read; +2 WM_SETREDRAW off during the
//   append and one scroll to the caret after; +4 no wrapping (ES_AUTOHSCROLL)
//   quillpack-log-append-win32 WAY BATCH [LINES]     default: 100000 lines
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

double Seconds() {
    LARGE_INTEGER frequency, now;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void Pump() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s WAY BATCH [LINES]\n", argv[0]);
        return 2;
    }
    const int way = std::atoi(argv[1]);
    const int batch = std::atoi(argv[2]);
    const int total = argc > 3 ? std::atoi(argv[3]) : 100000;
    HWND top = ::CreateWindowExW(0, L"STATIC", L"log", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600,
                                 500, nullptr, nullptr, nullptr, nullptr);
    // The window's log: its styles and its size.
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL |
                  ES_WANTRETURN | ES_READONLY | WS_VSCROLL;
    if (way & 4)
        style |= ES_AUTOHSCROLL | WS_HSCROLL;
    HWND memo = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", style, 10, 10, 337, 185, top,
                                  nullptr, nullptr, nullptr);
    ::SendMessageW(memo, EM_SETLIMITTEXT, 0, 0);
    const double start = Seconds();
    double appending = 0, last = 0;
    int lines = 0, appends = 0;
    long long length = 0;
    while (lines < total) {
        std::wstring added;
        for (int i = 0; i < batch && lines < total; ++i, ++lines) {
            added += (lines > 0 ? L"\r\n" : L"") + std::wstring(L"Adding: d") +
                     std::to_wstring(lines % 100) + L"\\e" + std::to_wstring(lines / 100 % 10) +
                     L"\\file" + std::to_wstring(lines) + L".php";
        }
        const double before = Seconds();
        if (way & 2)
            ::SendMessageW(memo, WM_SETREDRAW, FALSE, 0);
        const int end = (way & 1) ? static_cast<int>(length) : ::GetWindowTextLengthW(memo);
        ::SendMessageW(memo, EM_SETSEL, end, end);
        ::SendMessageW(memo, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(added.c_str()));
        if (way & 2) {
            ::SendMessageW(memo, WM_SETREDRAW, TRUE, 0);
            ::SendMessageW(memo, EM_SCROLLCARET, 0, 0);
            ::InvalidateRect(memo, nullptr, TRUE);
        }
        length += static_cast<long long>(added.size());
        ++appends;
        last = Seconds() - before;
        appending += last;
        Pump();
    }
    const int kept = ::GetWindowTextLengthW(memo);
    std::printf("| %d | %d | %d | %d | %.2f | %.2f | %.1f | %s |\n", way, batch, total, appends,
                appending, Seconds() - start, last * 1000, kept == length ? "yes" : "NO");
    return 0;
}
