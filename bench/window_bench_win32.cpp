// The Win32 window's Compile of one tree, under Wine: the run's time, and the log it leaves
// (its lines, its last line). Made by the Windows build; bench/window_bench_win32.sh runs it.
//   quillpack-window-bench-win32 FOLDER FIRST-FILE [RUNS]     default: 1 run
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/win32/startup.h"
#include "forms/layouts.h"
#include "localisation/translator.h"
#include "platform/settings_store.h"
#include "platform/text_encoding.h"

namespace {

using namespace quillpack;

// Answers the window's dialogs without showing one, since a modal box would hold up the timed
// click until someone closed it. The texts go to stderr, apart from the table on stdout.
class SilentDialogs final : public ui::win32::SystemDialogs {
  public:
    void ShowMessage(HWND, const std::string& text) override { Report(text); }
    void ShowError(HWND, const std::string& text) override { Report(text); }
    void ShowWarning(HWND, const std::string&, const std::string& text) override { Report(text); }
    bool AskYesNo(HWND, const std::string& text) override {
        Report(text);
        return false;
    }
    // No file is ever chosen; the paths are typed into the fields instead.
    std::optional<forms::FileChoice> ChooseFile(HWND, const forms::FileDialogSettings&) override {
        return std::nullopt;
    }

  private:
    static void Report(const std::string& text) {
        std::fprintf(stderr, "unexpected message: %s\n", text.c_str());
    }
};

// Does nothing with an address or folder, so a run starts no other program that would disturb the
// timing.
class NoDesktop final : public forms::Desktop {
  public:
    void OpenAddress(const std::string&) override {}
    void OpenFolder(const std::string&, const std::string&) override {}
};

// Ticks divided by ticks per second, as doubles to keep the fraction: 25,000,000 ticks at
// 10,000,000 a second are 2.5. Only the difference of two calls has a meaning.
double Seconds() {
    LARGE_INTEGER frequency, now;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The converted string is a temporary that lives to the end of the statement; SendMessageW returns
// only after the field has handled the text, so the pointer stays valid long enough.
void Type(HWND field, const std::string& utf8) {
    ::SendMessageW(field, WM_SETTEXT, 0,
                   reinterpret_cast<LPARAM>(platform::WideFromUtf8(utf8).c_str()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FOLDER FIRST-FILE [RUNS]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 3 ? std::atoi(argv[3]) : 1;
    // The control classes must be registered before the windows that may create such controls.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&controls);
    platform::SettingsStore settings;
    NoDesktop desktop;
    SilentDialogs dialogs;
    localisation::Translator translator;
    // Declared after the objects it is given, so it is destroyed before them.
    app::win32::ProgramWindows windows(forms::Services{translator, settings, desktop}, dialogs);
    ::ShowWindow(windows.form1.Handle(), SW_SHOW);
    namespace form1 = forms::form1;
    std::printf("| run | Compile (s) | log lines | last line |\n|---|---|---|---|\n");
    for (int run = 1; run <= runs; ++run) {
        Type(windows.form1.Control(form1::ProjectDir), argv[1]);
        Type(windows.form1.Control(form1::ProjectName), "bench");
        Type(windows.form1.Control(form1::IndexFile), argv[2]);
        // BM_CLICK is sent, not posted: the call returns after the click's handler has, so the
        // time covers a Compile that runs within it.
        const double start = Seconds();
        ::SendMessageW(windows.form1.Control(form1::TntButton3), BM_CLICK, 0, 0);
        const double took = Seconds() - start;
        HWND memo = windows.form1.Control(form1::TntMemo1);
        // An empty edit control still counts one line, so the index of the last line below is
        // never negative.
        const LRESULT lines = ::SendMessageW(memo, EM_GETLINECOUNT, 0, 0);
        // EM_GETLINE reads the buffer's capacity from its first word and writes no terminator. 255
        // of the 256 characters are offered, which leaves room for the zero put at the returned
        // length; a longer line is cut.
        wchar_t last[256] = {};
        *reinterpret_cast<WORD*>(last) = 255;
        const LRESULT got = ::SendMessageW(memo, EM_GETLINE, static_cast<WPARAM>(lines - 1),
                                           reinterpret_cast<LPARAM>(last));
        last[got] = L'\0';
        std::printf("| %d | %.2f | %ld | %s |\n", run, took, static_cast<long>(lines),
                    platform::Utf8FromWide(last).c_str());
        // Shows each row as its run ends, even when the output goes to a file.
        std::fflush(stdout);
    }
    return 0;
}
