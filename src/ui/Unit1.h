#pragma once

#include <QMainWindow>
#include <memory>
#include <string>
#include <vector>

#include "forms/main_window.h"
#include "localisation/translator.h"
#include "platform/settings_store.h"
#include "ui/desktop.h"
#include "ui/file_dialog.h"
#include "ui/qt_view.h"

class QLineEdit;
class QMimeData;
class QMenu;

namespace quillpack::ui {

// The main window's view: the widgets of MainWindowLayout() (the banner, the three fields of a
// packing job, the Compile button, the progress log, the sponsored link and the main menu),
// their events handed to the window's rules (forms::MainWindow), and the Help entry at the
// right edge of the menu bar.
class TForm1 final : public QMainWindow {
    Q_OBJECT

  public:
    using Dialogs = forms::MainWindow::Dialogs;

    // Builds the controls, then runs window creation (the sponsored link drawn, the language
    // step, the version step) and moves the Help entry to the right edge. A fault of the
    // stored language is shown once the window is on screen.
    // `clock` paces how often a Compile lets events through; tests move one by hand.
    TForm1(localisation::Translator& translator, platform::SettingsStore& settings,
           Desktop& desktop, QWidget* parent = nullptr, forms::Clock clock = forms::SteadyClock());
    ~TForm1() override;

    forms::MainWindow& Presenter() { return *presenter_; }
    QtFormView& View() { return view_; }
    void SetDialogs(Dialogs dialogs) { presenter_->SetDialogs(std::move(dialogs)); }
    // Puts another file dialog in place of Qt's, as tests do.
    void SetFileDialogs(std::unique_ptr<FileDialogs> dialogs);
    void ApplyVersionStep() { presenter_->ApplyVersionStep(); }
    bool IsCompileRunning() const { return presenter_->IsCompileRunning(); }

    QLineEdit* ProjectDir() const;
    QLineEdit* IndexFile() const;
    QLineEdit* ProjectName() const;

    // The stores, for reading.
    const packaging::ScriptBuffer& ScriptBuffer() const { return presenter_->ScriptBuffer(); }
    const std::vector<std::string>& FileList() const { return presenter_->FileList(); }
    const packaging::TextBlock& Content() const { return presenter_->Content(); }
    const std::string& ScriptHeader() const { return presenter_->ScriptHeader(); }
    const std::string& CodeBlock() const { return presenter_->CodeBlock(); }

    // The folder a drag would bring: one local folder, and no Compile running; empty else.
    QString DraggedFolder(const QMimeData* data) const;

  protected:
    void closeEvent(QCloseEvent* event) override;
    // A folder dropped on the window or on the project-folder field.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void PlaceHelpAtRightEdge();

    QtFormView view_;
    std::unique_ptr<forms::MainWindow> presenter_;
};

}  // namespace quillpack::ui
