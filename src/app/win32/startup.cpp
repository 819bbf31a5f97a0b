#include "app/win32/startup.h"

#include <commctrl.h>

#include "app/win32/single_copy.h"
#include "platform/wide_text.h"

namespace quillpack::app::win32 {

ProgramWindows::ProgramWindows(localisation::Translator& translator,
                               platform::SettingsStore& settings, ui::win32::Desktop& desktop)
    : form1(translator, settings, desktop) {}

int Run(int showCommand) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);

    SingleCopy copy(platform::WideFromUtf8(ui::win32::kApplicationTitle));
    if (!copy.IsFirstCopy()) {
        copy.AskFirstCopyForward(ui::win32::TForm1::kClassName);
        return 0;
    }

    platform::SettingsStore settings;
    ui::win32::SystemDesktop desktop;
    ProgramWindows windows(localisation::DefaultTranslator(), settings, desktop);
    ui::win32::TForm1& main = windows.form1;
    main.SetForwardHandler([&main] { SingleCopy::BringForward(main.Handle()); },
                           SingleCopy::ForwardMessage());
    ::ShowWindow(main.Handle(), showCommand);
    ::UpdateWindow(main.Handle());
    return main.Pump().Run();
}

}  // namespace quillpack::app::win32
