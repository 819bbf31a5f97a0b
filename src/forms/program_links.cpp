/*
 * Joins the three windows by handing each one callbacks. These capture the other windows by
 * reference, so a window must outlive any call made through them.
 */
#include "forms/program_links.h"

namespace quillpack::forms {

void LinkWindows(MainWindow& main, FolderChooser& folder, LanguageChooser& language,
                 ProgramLinks links) {
    // Each callback is moved out of links once, so nothing is copied.
    main.SetDialogs({std::move(links.showFolderChooser), std::move(links.showLanguageChooser)});
    folder.SetChosen([&main](const std::string& chosen) { main.SetProjectFolder(chosen); });
    language.SetRetranslated({[&main] { main.Retranslate(); }, [&folder] { folder.Retranslate(); },
                              [&main] { main.ApplyVersionStep(); },
                              std::move(links.languageChanged)});
}

}  // namespace quillpack::forms
