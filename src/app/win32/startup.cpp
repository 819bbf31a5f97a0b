/*
 * Builds the windows and runs the program from start to exit status. Run() makes the single-copy
 * test before it creates settings, dialogs or windows, so a second copy ends without them. The
 * first copy then shows the main window and stays in the message pump that ProgramWindows owns and
 * its four forms share.
 */
#include "app/win32/startup.h"

#include <commctrl.h>

#include "app/win32/single_copy.h"
#include "forms/program_links.h"
#include "localisation/language_list.h"
#include "platform/settings_store.h"
#include "platform/text_encoding.h"

namespace quillpack::app::win32 {

// form1 must exist before the other forms, which take its handle as they are built; the order of
// the members in the class ensures that, not the order of this list.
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

int Run(int showCommand) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);

    // The title keys the single running copy.
    SingleCopy copy(platform::WideFromUtf8(ui::win32::kApplicationTitle));
    if (!copy.IsFirstCopy()) {
        copy.AskFirstCopyForward(ui::win32::TForm1::kClassName);
        return 0;
    }

    platform::SettingsStore settings;
    ui::win32::ShellDesktop desktop;
    ui::win32::WindowsDialogs dialogs;
    ProgramWindows windows({localisation::DefaultTranslator(), settings, desktop}, dialogs);
    ui::win32::TForm1& main = windows.form1;
    desktop.SetOwner(main.Handle());
    // The handler refers to main, which lives in windows and so outlasts the pump's run below.
    main.SetForwardHandler([&main] { SingleCopy::BringForward(main.Handle()); },
                           SingleCopy::ForwardMessage());
    ::ShowWindow(main.Handle(), showCommand);
    ::UpdateWindow(main.Handle());
    return windows.pump.Run();
}

}  // namespace quillpack::app::win32
