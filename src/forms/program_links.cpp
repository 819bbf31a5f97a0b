#include "forms/program_links.h"

namespace quillpack::forms {

void LinkWindows(MainWindow& main, FolderChooser& folder, LanguageChooser& language,
                 ProgramLinks links) {
    main.SetDialogs({std::move(links.showFolderChooser), std::move(links.showLanguageChooser), {}});
    folder.SetChosen([&main](const std::string& chosen) { main.SetProjectFolder(chosen); });
    language.SetRetranslated({[&main] { main.Retranslate(); }, [&folder] { folder.Retranslate(); },
                              [&main] { main.ApplyVersionStep(); },
                              std::move(links.languageChanged)});
}

void LinkPasswordDialog(MainWindow& main, PasswordDialog& password, std::function<void()> show) {
    MainWindow::Dialogs dialogs = main.CurrentDialogs();
    dialogs.choosePassword = std::move(show);
    main.SetDialogs(std::move(dialogs));
    password.SetChosen([&main](const std::optional<packaging::PasswordGate>& gate) {
        main.SetPasswordGate(gate);
    });
}

}  // namespace quillpack::forms
