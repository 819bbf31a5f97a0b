#pragma once

#include <functional>
#include <string>
#include <vector>

#include "forms/commands.h"
#include "forms/folder_browser.h"
#include "forms/layouts.h"
#include "forms/services.h"
#include "forms/view.h"
#include "forms/window_texts.h"

namespace quillpack::forms {

// The folder chooser's rules (TForm2): the drive box and the folder list coupled by the
// drive change, Choose and Cancel. Created once and only hidden between uses, so it keeps its
// drive and current folder.
class FolderChooser {
  public:
    // Where Choose puts the folder: the main window's ProjectDir (8-bit folder text).
    using Chosen = std::function<void(const std::string& folder)>;

    // The view must have built its controls from FolderChooserLayout(); `browser` is the
    // folder list's model, which the view shows.
    FolderChooser(FormView& view, Services services, Volumes& volumes, FolderBrowser& browser,
                  Chosen chosen = {});
    FolderChooser(const FolderChooser&) = delete;
    FolderChooser& operator=(const FolderChooser&) = delete;

    void SetChosen(Chosen chosen) { chosen_ = std::move(chosen); }

    // Creation: the drives listed, the folder list's drive shown, the dialog translated.
    void FormCreate();
    // Each showing: folders made or removed since the last use show up; the caption fits.
    void FormShow();
    void Retranslate();
    void FitCaptions();

    // Every event of every control; see MainWindow::OnCommand.
    void OnCommand(ControlId control, Event event);
    static std::span<const Command<FolderChooser>> Commands();

    // The drive box's change: the folder list is given the drive shown. A drive that cannot
    // be entered leaves the list where it was; the box keeps the new drive.
    void DriveComboBox1Change();
    void TntButton1Click();  // Cancel: nothing changes
    void TntButton2Click();  // Choose: the current folder, not a row only highlighted

    // The drive box's drives (the volumes' at creation); the folder list's drive is shown.
    void SetDrives(std::vector<Drive> drives);
    const std::vector<Drive>& Drives() const { return drives_; }

  private:
    FormView& view_;
    Services services_;
    Volumes& volumes_;
    FolderBrowser& browser_;
    Chosen chosen_;
    WindowTexts texts_;
    std::vector<Drive> drives_;
};

}  // namespace quillpack::forms
