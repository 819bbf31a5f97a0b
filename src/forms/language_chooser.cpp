#include "forms/language_chooser.h"

#include <optional>

#include "localisation/language_choice.h"
#include "localisation/language_list.h"
#include "packaging/file_error.h"
#include "packaging/fill_in.h"
#include "platform/text_encoding.h"

namespace quillpack::forms {

using namespace form3;

namespace {

// Message boxes show 8-bit text: what the code page cannot hold shows as it would there.
std::string AsShown(const std::string& message) {
    return platform::NativeToUtf8(platform::Utf8ToNative(message));
}

constexpr Command<LanguageChooser> kCommands[] = {
    {TntButton1, Event::Click, &LanguageChooser::TntButton1Click},
};

}  // namespace

std::span<const Command<LanguageChooser>> LanguageChooser::Commands() {
    return kCommands;
}

void LanguageChooser::OnCommand(ControlId control, Event event) {
    RunCommand(Commands(), *this, control, event);
}

LanguageChooser::LanguageChooser(FormView& view, Services services, std::string listPath)
    : view_(view),
      services_(std::move(services)),
      listPath_(std::move(listPath)),
      texts_(LanguageChooserLayout()) {}

void LanguageChooser::FormCreate() {
    texts_.Translate(view_, services_.translator);
    FitCaptions();
}

void LanguageChooser::FitCaptions() {
    forms::FitCaptions(LanguageChooserLayout(), view_);
}

void LanguageChooser::FormShow() {
    try {
        // An exception skips the assignment, so entries_ keeps the languages of the last
        // successful read, or none at the first showing.
        entries_ = localisation::ReadLanguageList(listPath_);
    } catch (const packaging::FileError& error) {
        // The list stays as it was, with nothing selected; the dialog is shown all the same.
        ShowEntries();
        view_.ShowError(AsShown(packaging::ErrorBoxText(
            packaging::FillIn(services_.translator.Translate(error.messageTemplate()),
                              platform::NativeToUtf8(error.path())))));
        return;
    }
    ShowEntries();
}

void LanguageChooser::ShowEntries() {
    std::vector<ListRow> rows;
    rows.reserve(entries_.size());
    for (const std::string& entry : entries_)
        rows.push_back({entry});
    // With -1 no row is current, so an earlier choice does not carry over to the next showing.
    view_.SetRows(TntListBox1, rows, -1);
}

void LanguageChooser::TntButton1Click() {
    std::optional<std::size_t> selected;
    // When several rows are selected the last valid one counts: rows 1 and 3 give 3. With none,
    // the empty value is still passed on, and the outcome decides what happens.
    for (int row : view_.SelectedRows(TntListBox1)) {
        if (row >= 0 && static_cast<std::size_t>(row) < entries_.size())
            selected = static_cast<std::size_t>(row);
    }
    const localisation::LanguageChoiceResult result =
        localisation::ApplyLanguageChoice(entries_, selected, services_.translator,
                                          services_.settings, [this] { RetranslateWindows(); });
    if (result.outcome != localisation::LanguageChoiceResult::Outcome::Stored) {
        view_.ShowError(AsShown(result.message));
        return;
    }
    view_.Close(DialogOutcome::Accepted);
}

void LanguageChooser::Retranslate() {
    texts_.Retranslate(view_, services_.translator);
    FitCaptions();
}

// This dialog's texts and those of the two other windows are renewed before languageChanged and
// versionStep run. A callback that is not set is passed over.
void LanguageChooser::RetranslateWindows() {
    if (retranslated_.mainWindow)
        retranslated_.mainWindow();
    if (retranslated_.folderChooser)
        retranslated_.folderChooser();
    Retranslate();
    if (retranslated_.languageChanged)
        retranslated_.languageChanged();
    if (retranslated_.versionStep)
        retranslated_.versionStep();
}

}  // namespace quillpack::forms
