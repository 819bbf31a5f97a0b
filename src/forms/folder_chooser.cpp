#include "forms/folder_chooser.h"

#include <algorithm>

namespace quillpack::forms {

using namespace form2;

namespace {

constexpr Command<FolderChooser> kCommands[] = {
    {DriveComboBox1, Event::Change, &FolderChooser::DriveComboBox1Change},
    {TntButton1, Event::Click, &FolderChooser::TntButton1Click},
    {TntButton2, Event::Click, &FolderChooser::TntButton2Click},
};

}  // namespace

std::span<const Command<FolderChooser>> FolderChooser::Commands() {
    return kCommands;
}

void FolderChooser::OnCommand(ControlId control, Event event) {
    RunCommand(Commands(), *this, control, event);
}

FolderChooser::FolderChooser(FormView& view, Services services, Volumes& volumes,
                             FolderBrowser& browser, Chosen chosen)
    : view_(view),
      services_(std::move(services)),
      volumes_(volumes),
      browser_(browser),
      chosen_(std::move(chosen)),
      texts_(FolderChooserLayout()) {}

void FolderChooser::FormCreate() {
    SetDrives(volumes_.Drives());
    texts_.Translate(view_, services_.translator);
    FitCaptions();
}

void FolderChooser::SetDrives(std::vector<Drive> drives) {
    drives_ = std::move(drives);
    std::vector<ListRow> rows;
    rows.reserve(drives_.size());
    int shown = -1;
    for (const Drive& drive : drives_) {
        // The first matching drive is kept; -1 is left when none matches.
        if (shown < 0 && SameDrive(drive.root, browser_.Drive()))
            shown = static_cast<int>(rows.size());
        rows.push_back({DriveText(drive)});
    }
    // A folder on no listed drive (a network path, say) shows no drive.
    view_.SetRows(DriveComboBox1, rows, shown);
}

void FolderChooser::FormShow() {
    browser_.Refresh();
    FitCaptions();
}

void FolderChooser::Retranslate() {
    texts_.Retranslate(view_, services_.translator);
    FitCaptions();
}

void FolderChooser::FitCaptions() {
    // The qualifier is needed: inside the class the bare name finds this method, which takes no
    // arguments.
    forms::FitCaptions(FolderChooserLayout(), view_);
}

void FolderChooser::DriveComboBox1Change() {
    const int row = view_.CurrentRow(DriveComboBox1);
    if (row < 0 || row >= static_cast<int>(drives_.size()))
        return;
    browser_.SetDrive(drives_[static_cast<std::size_t>(row)].root);
}

void FolderChooser::TntButton1Click() {
    view_.Close(DialogOutcome::Cancelled);
}

void FolderChooser::TntButton2Click() {
    // The folder is handed over before the dialog closes, so it has been passed on by the time the
    // outcome is Accepted.
    if (chosen_)
        chosen_(browser_.CurrentFolder());
    view_.Close(DialogOutcome::Accepted);
}

}  // namespace quillpack::forms
