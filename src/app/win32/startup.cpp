#include "app/win32/startup.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <vector>

#include "app/win32/single_copy.h"
#include "forms/program_links.h"
#include "forms/start_options.h"
#include "localisation/language_list.h"
#include "localisation/language_step.h"
#include "platform/settings_store.h"
#include "platform/text_encoding.h"

namespace quillpack::app::win32 {

ProgramWindows::ProgramWindows(forms::Services services, ui::win32::SystemDialogs& dialogs,
                               std::string listPath)
    : form1(services, dialogs, pump),
      form2(form1.Handle(), services, dialogs, pump),
      form3(form1.Handle(), services,
            listPath.empty() ? localisation::LanguageListPath() : std::move(listPath), dialogs,
            pump),
      form4(form1.Handle(), services, dialogs, pump) {
    forms::LinkWindows(
        form1.Presenter(), form2.Presenter(), form3.Presenter(),
        {[this] { form2.ShowModal(form1.Handle()); }, [this] { form3.ShowModal(form1.Handle()); },
         [this] { form4.Presenter().Retranslate(); }});
    forms::LinkPasswordDialog(form1.Presenter(), form4.Presenter(),
                              [this] { form4.ShowModal(form1.Handle()); });
}

namespace {

std::string Native(const std::wstring& wide) {
    return platform::Utf8ToNative(platform::Utf8FromWide(wide));
}

// The command line's arguments after the program's name, from the wide command line.
std::vector<std::string> Arguments() {
    std::vector<std::string> arguments;
    int count = 0;
    if (LPWSTR* list = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i)
            arguments.push_back(Native(list[i]));
        ::LocalFree(list);
    }
    return arguments;
}

// A GUI program has a console only when it inherits one, or its starter's: the text goes
// there, else into a message box.
void Print(const std::string& text, bool error) {
    const std::wstring wide = platform::WideFromUtf8(text);
    HANDLE out = ::GetStdHandle(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (out != nullptr && out != INVALID_HANDLE_VALUE && ::GetFileType(out) != FILE_TYPE_UNKNOWN) {
        DWORD written = 0;
        if (::GetFileType(out) == FILE_TYPE_CHAR &&
            ::WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr))
            return;
        ::WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    if (::AttachConsole(ATTACH_PARENT_PROCESS)) {
        HANDLE console = ::CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, 0, nullptr);
        DWORD written = 0;
        if (console != INVALID_HANDLE_VALUE) {
            ::WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written,
                            nullptr);
            ::CloseHandle(console);
            return;
        }
    }
    ::MessageBoxW(nullptr, wide.c_str(),
                  platform::WideFromUtf8(ui::win32::kApplicationTitle).c_str(),
                  MB_OK | (error ? MB_ICONERROR : 0));
}

}  // namespace

int Run(int showCommand) {
    const forms::StartOptions options = forms::ParseStartOptions(Arguments());
    if (options.action != forms::StartOptions::Action::OpenWindow) {
        // In the stored language, as the window would speak.
        platform::SettingsStore settings;
        localisation::RunLanguageStep(localisation::DefaultTranslator(), settings);
        const bool bad = options.action == forms::StartOptions::Action::BadUsage;
        Print(forms::StartOptionsText(options, localisation::DefaultTranslator()), bad);
        return bad ? 2 : 0;
    }
    std::string folder;
    if (!options.folder.empty()) {
        std::wstring current(::GetCurrentDirectoryW(0, nullptr), L'\0');
        current.resize(::GetCurrentDirectoryW(static_cast<DWORD>(current.size()), current.data()));
        folder = forms::AbsoluteFolderText(options.folder, Native(current), '\\');
    }

    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);

    // The title keys the single running copy.
    SingleCopy copy(platform::WideFromUtf8(ui::win32::kApplicationTitle));
    if (!copy.IsFirstCopy()) {
        copy.AskFirstCopyForward(ui::win32::TForm1::kClassName, 3000,
                                 platform::WideFromUtf8(platform::NativeToUtf8(folder)),
                                 ui::win32::TForm1::kFolderCopyData);
        return 0;
    }

    platform::SettingsStore settings;
    ui::win32::ShellDesktop desktop;
    ui::win32::WindowsDialogs dialogs;
    ProgramWindows windows({localisation::DefaultTranslator(), settings, desktop}, dialogs);
    ui::win32::TForm1& main = windows.form1;
    desktop.SetOwner(main.Handle());
    main.SetForwardHandler([&main] { SingleCopy::BringForward(main.Handle()); },
                           SingleCopy::ForwardMessage());
    ::ShowWindow(main.Handle(), showCommand);
    if (!folder.empty())
        main.TakeFolderLater(folder);
    ::UpdateWindow(main.Handle());
    return windows.pump.Run();
}

}  // namespace quillpack::app::win32
