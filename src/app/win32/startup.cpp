#include "app/win32/startup.h"

#include <commctrl.h>

#include "app/win32/single_copy.h"
#include "platform/text_encoding.h"
#include "platform/wide_text.h"

namespace quillpack::app::win32 {

ProgramWindows::ProgramWindows(localisation::Translator& translator,
                               platform::SettingsStore& settings, ui::win32::Desktop& desktop)
    : form1(translator, settings, desktop),
      form2(form1.Handle(), translator,
            [this](const std::string& folder) {
                form1.SetProjectDirText(platform::Utf8ToNative(folder));
            }),
      form3(form1.Handle(), translator, settings, desktop) {
    form3.SetRetranslation([this] {
        form1.Retranslate();
        form2.Retranslate();
        form3.Retranslate();
    });
    // The main window asks only while no Compile runs.
    form1.SetDialogs(
        {[this] { form2.ShowModal(form1.Handle()); }, [this] { form3.ShowModal(form1.Handle()); }});
}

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
