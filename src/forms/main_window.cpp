#include "forms/main_window.h"

#include <random>
#include <utility>

#include "forms/compile_log.h"
#include "forms/compile_progress.h"
#include "forms/first_file.h"
#include "localisation/interface_texts.h"
#include "localisation/language_step.h"
#include "localisation/script_texts.h"
#include "packaging/installer_format.h"
#include "packaging/large_layout.h"
#include "packaging/packing_job.h"
#include "packaging/paths.h"
#include "packaging/run_texts.h"
#include "packaging/settings.h"

namespace quillpack::forms {

namespace texts = localisation::texts;
using namespace form1;
using packaging::ScriptLayoutKind;

namespace {

// The entries of Program, Installer layout, and the value each stores.
struct LayoutEntry {
    ControlId entry;
    const char* stored;
    ScriptLayoutKind layout;
};
constexpr LayoutEntry kLayoutEntries[] = {
    {LayoutOrdinary1, "ordinary", ScriptLayoutKind::Ordinary},
    {LayoutStepped1, "stepped", ScriptLayoutKind::Large},
    {LayoutDataFile1, "data-file", ScriptLayoutKind::DataFile},
};

// The layout stored last; the ordinary one when none is, or one not known, or no text.
ScriptLayoutKind StoredLayout(platform::SettingsStore& store) {
    ScriptLayoutKind layout = ScriptLayoutKind::Ordinary;
    if (!store.KeyExists() || !store.Open(false))
        return layout;
    try {
        const std::optional<std::string> value =
            store.ReadText(platform::kInstallerLayoutValueName);
        for (const LayoutEntry& entry : kLayoutEntries) {
            if (value == entry.stored)
                layout = entry.layout;
        }
    } catch (const platform::SettingsError&) {
    }
    store.Close();
    return layout;
}

// Nothing when the value is stored; else what failed, as the language's failure reads.
std::optional<platform::SettingsError> StoreLayout(platform::SettingsStore& store,
                                                   const char* value) {
    if (!store.Open(true)) {
        return platform::SettingsError(platform::SettingsError::Kind::CannotSet,
                                       platform::kInstallerLayoutValueName);
    }
    std::optional<platform::SettingsError> failure;
    try {
        store.WriteText(platform::kInstallerLayoutValueName, value);
    } catch (const platform::SettingsError& error) {
        failure = error;
    }
    store.Close();
    return failure;
}

std::size_t RandomDraw(std::size_t count) {
    std::random_device seed;
    std::mt19937 generator(seed());
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(generator);
}

// Marks the end of a Compile whichever way the run leaves.
class RunningScope {
  public:
    RunningScope(bool& running, FormView& view) : running_(running), view_(view) {
        running_ = true;
        view_.SetReadOnly(ProjectName, true);
        view_.SetEnabled(StopCompile1, true);
    }
    ~RunningScope() {
        view_.SetEnabled(StopCompile1, false);
        view_.SetReadOnly(ProjectName, false);
        running_ = false;
    }
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;

  private:
    bool& running_;
    FormView& view_;
};

}  // namespace

MainWindow::MainWindow(FormView& view, Services services, Draw draw)
    : view_(view),
      services_(std::move(services)),
      draw_(draw ? std::move(draw) : Draw(RandomDraw)),
      texts_(MainWindowLayout()),
      sponsoredAddress_(texts::kSponsoredAddresses[0]),
      dialogTitle_(texts::kOpenDialogTitle),
      dialogFilter_(texts::kOpenDialogFilter),
      scriptHeader_(packaging::JoinLines(packaging::ScriptHeaderLines())),
      codeBlock_(packaging::JoinLines(packaging::CodeBlockLines())) {
    scriptBuffer_.SetText(scriptHeader_);
}

std::string MainWindow::FormCreate() {
    const std::size_t drawn = draw_(texts::kSponsoredAddresses.size());
    sponsoredAddress_ =
        texts::kSponsoredAddresses[drawn < texts::kSponsoredAddresses.size() ? drawn : 0];
    view_.SetText(acURLLabel1, sponsoredAddress_);

    // The step selects the first start's language when the stored value is unusable; the
    // window is translated all the same, so it comes up usable.
    const localisation::LanguageStepResult step =
        localisation::RunLanguageStep(services_.translator, services_.settings);
    TranslateTexts();
    ApplyVersionStep();
    layout_ = StoredLayout(services_.settings);
    ShowInstallerLayout();
    view_.SetEnabled(StopCompile1, false);
    return step.message;
}

void MainWindow::TranslateTexts() {
    localisation::Translator& translator = services_.translator;
    texts_.Translate(view_, translator);
    view_.SetText(acURLLabel1, translator.Translate(sponsoredAddress_));
    dialogTitle_ = translator.Translate(texts::kOpenDialogTitle);
    dialogFilter_ = translator.Translate(texts::kOpenDialogFilter);
    SetScriptHeader(localisation::TranslatedScriptHeader(translator));
    SetCodeBlock(localisation::TranslatedCodeBlock(translator));
}

void MainWindow::Retranslate() {
    if (texts_.IsTranslated() && texts_.AppliedLanguage() == services_.translator.ActiveLanguage())
        return;
    TranslateTexts();
}

void MainWindow::FitCaptions() {
    forms::FitCaptions(MainWindowLayout(), view_);
}

void MainWindow::ApplyVersionStep() {
    FitCaptions();
    std::string caption = view_.Text(kWindow);
    const std::size_t at = caption.find(texts::kVersionPlaceholder);
    if (at == std::string::npos)
        return;
    caption.replace(at, std::string_view(texts::kVersionPlaceholder).size(),
                    packaging::kVersionText);
    view_.SetText(kWindow, caption);
}

void MainWindow::SetScriptHeader(std::string header) {
    if (compileRunning_) {
        pendingHeader_ = std::move(header);
        return;
    }
    scriptHeader_ = std::move(header);
    scriptBuffer_.SetText(scriptHeader_);
}

void MainWindow::SetCodeBlock(std::string code) {
    if (compileRunning_) {
        pendingCode_ = std::move(code);
        return;
    }
    codeBlock_ = std::move(code);
}

void MainWindow::TntButton1Click() {
    if (!compileRunning_ && dialogs_.chooseFolder)
        dialogs_.chooseFolder();
}

void MainWindow::Settings1Click() {
    if (!compileRunning_ && dialogs_.chooseLanguage)
        dialogs_.chooseLanguage();
}

void MainWindow::InstallerPassword1Click() {
    if (!compileRunning_ && dialogs_.choosePassword)
        dialogs_.choosePassword();
}

void MainWindow::SetPasswordGate(const std::optional<packaging::PasswordGate>& gate) {
    gate_ = gate;
}

FileDialogSettings MainWindow::FirstFileDialogSettings() const {
    std::vector<FileFilter> filters = ParseFilters(dialogFilter_);
    // A translation that lost the "label|patterns" form must not leave the dialog without
    // filters.
    if (filters.empty())
        filters = ParseFilters(texts::kOpenDialogFilter);
    const int filter = lastFilter_ < static_cast<int>(filters.size()) ? lastFilter_ : 0;
    return {dialogTitle_, std::move(filters), filter, lastFileName_};
}

void MainWindow::TntButton2Click() {
    if (compileRunning_)
        return;
    localisation::Translator& translator = services_.translator;
    const std::string projectDir = view_.Text(ProjectDir);
    if (projectDir.empty()) {
        view_.ShowMessage(translator.Translate(texts::kNoProjectFolder));
        return;
    }
    const std::optional<FileChoice> choice = view_.ChooseFile(FirstFileDialogSettings());
    if (!choice)
        return;
    lastFileName_ = choice->path;
    lastFilter_ = choice->filter;
    const std::string first =
        packaging::FirstFileInFolder(services_.files, choice->path, projectDir);
    if (FirstFileFits(first, projectDir, services_.files.Separator())) {
        view_.SetText(IndexFile, first);
    } else {
        view_.ShowWarning(translator.Translate(texts::kWarningCaption),
                          translator.Translate(texts::kFirstFileOutside));
    }
}

void MainWindow::SetProjectFolder(const std::string& folder) {
    if (compileRunning_)
        return;
    view_.SetText(ProjectDir, folder);
    view_.SetText(IndexFile, FirstFileAfterFolderChange(view_.Text(IndexFile), folder,
                                                        services_.files.Separator()));
}

void MainWindow::ShowInstallerLayout() {
    for (const LayoutEntry& entry : kLayoutEntries)
        view_.SetChecked(entry.entry, entry.layout == layout_);
}

void MainWindow::InstallerLayoutClick(ControlId entry) {
    for (const LayoutEntry& known : kLayoutEntries) {
        if (known.entry != entry)
            continue;
        layout_ = known.layout;
        ShowInstallerLayout();
        // The window keeps the choice for this session whatever the store does.
        if (const std::optional<platform::SettingsError> failure =
                StoreLayout(services_.settings, known.stored))
            view_.ShowError(packaging::ErrorBoxText(
                localisation::TranslatedMessage(*failure, services_.translator)));
        return;
    }
}

void MainWindow::TntButton3Click() {
    // Events let through during a run may bring a queued click or the menu's entry here.
    if (compileRunning_)
        return;
    localisation::Translator& translator = services_.translator;
    const ScriptLayoutKind layout = layout_;
    if (layout == ScriptLayoutKind::DataFile &&
        !packaging::DataFileLayout::TakesProjectName(view_.Text(ProjectName))) {
        view_.ShowMessage(translator.Translate(packaging::texts::kNameNotAFileName));
        return;
    }
    stopRequested_ = false;
    {
        RunningScope running(compileRunning_, view_);
        packaging::CompileInputs inputs;
        inputs.projectDir = view_.Text(ProjectDir);
        inputs.projectName = view_.Text(ProjectName);
        inputs.indexFile = view_.Text(IndexFile);
        packaging::PackingOptions options;
        options.layout = layout;
        options.gate = gate_;
        packaging::PackingJob job(std::move(inputs), options,
                                  localisation::InstallerLinesIn(translator));
        // The run fills stores of its own: the last run's go now, not after it.
        scriptBuffer_.Clear();
        fileList_.clear();
        CountingFileSystem counted(services_.files);
        CompileProgress progress(view_, {ProgressBar1, ProgressText1}, translator, services_.clock,
                                 counted, job.FileList());
        CompileLog log(view_, TntMemo1, TntButton3, translator, services_.clock);
        log.ShowProgress(progress, counted);
        log.WatchStop([this] {
            if (endAsked_ && endAsked_())
                EndSession();
            return stopRequested_;
        });
        const packaging::PackingResult result = job.Run(counted, log);
        if (result.outcome == packaging::CompileOutcome::Stopped)
            log.AddLine(translator.Translate(texts::kLogStopped));
        // PHP would stop on loading the script: the log says so, as the command line does.
        if (!result.memoryWarning.empty())
            log.OnEvent({packaging::CompileStep::MemoryWarning, result.memoryWarning, {}, 0, 0});
        if (result.outcome == packaging::CompileOutcome::Written && gate_)
            log.OnEvent({packaging::CompileStep::PasswordNote,
                         translator.Translate(texts::kPasswordNote),
                         {},
                         0,
                         0});
        scriptBuffer_ = job.TakeScript();
        fileList_ = job.TakeFileList();
        content_.clear();
    }
    if (pendingHeader_)
        SetScriptHeader(*std::exchange(pendingHeader_, std::nullopt));
    if (pendingCode_)
        SetCodeBlock(*std::exchange(pendingCode_, std::nullopt));
    if (exitRequested_)
        view_.Close(DialogOutcome::Accepted);
}

void MainWindow::Compile1Click() {
    TntButton3Click();
}

void MainWindow::StopCompile1Click() {
    if (compileRunning_)
        stopRequested_ = true;
}

void MainWindow::EndSession() {
    if (!compileRunning_) {
        view_.Close(DialogOutcome::Accepted);
        return;
    }
    stopRequested_ = true;
    exitRequested_ = true;
}

void MainWindow::New1Click() {
    if (compileRunning_)
        return;
    view_.SetText(ProjectDir, {});
    view_.SetText(ProjectName, {});
    view_.SetText(IndexFile, {});
    scriptBuffer_.SetText(scriptHeader_);
    fileList_.clear();
    content_.clear();
    view_.SetText(TntMemo1, {});
}

void MainWindow::Exit1Click() {
    if (CloseQuery())
        view_.Close(DialogOutcome::Accepted);
}

bool MainWindow::CloseQuery() {
    if (compileRunning_) {
        // Either way the run removes its temporary files before the window closes.
        if (!exitRequested_ && !stopRequested_ &&
            view_.AskYesNo(services_.translator.Translate(texts::kStopQuestion)))
            stopRequested_ = true;
        exitRequested_ = true;
        return false;
    }
    return true;
}

void MainWindow::OnlineHelpClick() {
    services_.desktop.OpenAddress(packaging::kOnlineHelpAddress);
}

void MainWindow::acURLLabel1Click() {
    services_.desktop.OpenAddress(view_.Text(acURLLabel1));
}

void MainWindow::About1Click() {
    // The message doubles each "&" of the address for a dialog that would read it as a
    // mnemonic; our boxes show text as it stands, so the pairs become one again.
    std::string message = services_.translator.Translate(localisation::AboutMessage());
    for (std::size_t at = message.find("&&"); at != std::string::npos;
         at = message.find("&&", at + 1))
        message.erase(at, 1);
    view_.ShowMessage(message);
}

}  // namespace quillpack::forms
