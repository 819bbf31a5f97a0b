#include "forms/main_window.h"

#include <algorithm>
#include <iterator>
#include <random>
#include <utility>

#include "forms/compile_log.h"
#include "forms/compile_progress.h"
#include "forms/first_file.h"
#include "forms/start_options.h"
#include "localisation/interface_texts.h"
#include "localisation/language_step.h"
#include "localisation/script_texts.h"
#include "packaging/code_block.h"
#include "packaging/compile_run.h"
#include "packaging/fill_in.h"
#include "packaging/installer_format.h"
#include "packaging/large_layout.h"
#include "packaging/packing_job.h"
#include "packaging/paths.h"
#include "packaging/run_texts.h"
#include "packaging/settings.h"
#include "platform/native_file_system.h"
#include "platform/text_encoding.h"

namespace quillpack::forms {

namespace texts = localisation::texts;
using namespace form1;
using packaging::ScriptLayoutKind;

namespace {

// The entries of Program, Installer layout, and the value each stores.
struct LayoutEntry {
    ControlId entry;
    // Written to the settings and compared letter for letter at a later start, so a respelled
    // value makes choices stored earlier read as unknown and fall back to the ordinary layout.
    const char* stored;
    ScriptLayoutKind layout;
};
// One table serves each direction: stored text to layout, clicked entry to layout and text, and
// layout to check mark. A layout must stand here exactly once, or the menu would show no check
// mark or two.
constexpr LayoutEntry kLayoutEntries[] = {
    {LayoutOrdinary1, "ordinary", ScriptLayoutKind::Ordinary},
    {LayoutStepped1, "stepped", ScriptLayoutKind::Large},
    {LayoutDataFile1, "data-file", ScriptLayoutKind::DataFile},
};

// The layout stored last; the ordinary one when none is, or one not known, or no text.
ScriptLayoutKind StoredLayout(platform::SettingsStore& store) {
    const std::optional<std::string> value =
        platform::ReadStoredText(store, platform::kInstallerLayoutValueName).value;
    for (const LayoutEntry& entry : kLayoutEntries) {
        if (value == entry.stored)
            return entry.layout;
    }
    return ScriptLayoutKind::Ordinary;
}

// Both bounds of the distribution are inclusive, hence count - 1: a count of 3 gives 0, 1 or 2.
// The count must be at least 1, because 0 - 1 wraps round to the largest size_t.
std::size_t RandomDraw(std::size_t count) {
    std::random_device seed;
    std::mt19937 generator(seed());
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(generator);
}

// After the memory_limit warning: the next layout, by its place in the menu, as the command
// line names its option.
std::string MemoryLimitAdvice(std::uint64_t scriptSize, std::uint64_t entries,
                              ScriptLayoutKind layout, localisation::Translator& translator,
                              std::uint64_t largestDeflated) {
    if (packaging::EstimatedPhpNeed(scriptSize, entries, layout, largestDeflated) <=
        packaging::kPhpDefaultMemoryLimit)
        return {};
    const auto menuPath = [&translator](const char* entry) {
        return translator.Translate(texts::kMenuProgram) + " > " +
               translator.Translate(texts::kMenuInstallerLayout) + " > " +
               translator.Translate(entry);
    };
    const std::uint64_t stepped = packaging::EstimatedLargePhpPeakBytes(scriptSize);
    if (layout == ScriptLayoutKind::Ordinary && stepped <= packaging::kPhpDefaultMemoryLimit) {
        return packaging::FillInBoth(translator.Translate(texts::kMemoryLimitChooseStepped),
                                     menuPath(texts::kMenuLayoutStepped),
                                     std::to_string(stepped / (1024 * 1024)));
    }
    if (layout == ScriptLayoutKind::DataFile)
        return {};
    return packaging::FillIn(translator.Translate(texts::kMemoryLimitChooseDataFile),
                             menuPath(texts::kMenuLayoutDataFile));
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

constexpr Command<MainWindow> kCommands[] = {
    {TntButton1, Event::Click, &MainWindow::TntButton1Click},
    {TntButton2, Event::Click, &MainWindow::TntButton2Click},
    {TntButton3, Event::Click, &MainWindow::TntButton3Click},
    {acURLLabel1, Event::Click, &MainWindow::acURLLabel1Click},
    {New1, Event::Click, &MainWindow::New1Click},
    {Exit1, Event::Click, &MainWindow::Exit1Click},
    {Compile1, Event::Click, &MainWindow::Compile1Click},
    {StopCompile1, Event::Click, &MainWindow::StopCompile1Click},
    {Settings1, Event::Click, &MainWindow::Settings1Click},
    {LayoutOrdinary1, Event::Click, &MainWindow::InstallerLayoutClick},
    {LayoutStepped1, Event::Click, &MainWindow::InstallerLayoutClick},
    {LayoutDataFile1, Event::Click, &MainWindow::InstallerLayoutClick},
    {CompressFiles1, Event::Click, &MainWindow::CompressFiles1Click},
    {InstallerPassword1, Event::Click, &MainWindow::InstallerPassword1Click},
    {OpenProjectFolder1, Event::Click, &MainWindow::OpenProjectFolder1Click},
    {Recent1, Event::Click, &MainWindow::RecentProjectClick},
    {Recent2, Event::Click, &MainWindow::RecentProjectClick},
    {Recent3, Event::Click, &MainWindow::RecentProjectClick},
    {Recent4, Event::Click, &MainWindow::RecentProjectClick},
    {Recent5, Event::Click, &MainWindow::RecentProjectClick},
    {Recent6, Event::Click, &MainWindow::RecentProjectClick},
    {Recent7, Event::Click, &MainWindow::RecentProjectClick},
    {Recent8, Event::Click, &MainWindow::RecentProjectClick},
    {OnlineHelp1, Event::Click, &MainWindow::OnlineHelpClick},
    {About1, Event::Click, &MainWindow::About1Click},
};

}  // namespace

std::span<const Command<MainWindow>> MainWindow::Commands() {
    return kCommands;
}

void MainWindow::OnCommand(ControlId control, Event event) {
    RunCommand(Commands(), *this, control, event);
}

// The English texts are in place from construction on, so the header and the code block are usable
// before any translation. An empty draw is replaced by RandomDraw, which spares FormCreate a
// check.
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
    // The last project comes back while its folder is still there.
    stored_ = ReadStoredProjects(services_.settings);
    if (!stored_.last.folder.empty() && services_.files.IsFolder(stored_.last.folder))
        FillFields(stored_.last);
    ShowRecentProjects();
    compress_ =
        platform::ReadStoredText(services_.settings, platform::kCompressFilesValueName).value ==
        "yes";
    view_.SetChecked(CompressFiles1, compress_);
    view_.SetEnabled(StopCompile1, false);
    return step.message;
}

// Each text is looked up from its English original, not from what is on screen, so one change of
// language after another still finds its keys. The link is set after the window's texts because
// its table row names the first address, not the drawn one.
void MainWindow::TranslateTexts() {
    localisation::Translator& translator = services_.translator;
    texts_.Translate(view_, translator);
    view_.SetText(acURLLabel1, translator.Translate(sponsoredAddress_));
    dialogTitle_ = translator.Translate(texts::kOpenDialogTitle);
    dialogFilter_ = translator.Translate(texts::kOpenDialogFilter);
    SetScriptHeader(localisation::TranslatedScriptHeader(translator));
    SetCodeBlock(localisation::TranslatedCodeBlock(translator));
}

// Does nothing when the active language is already applied. The version is not put into the
// caption here: the caller runs ApplyVersionStep afterwards.
void MainWindow::Retranslate() {
    if (texts_.IsTranslated() && texts_.AppliedLanguage() == services_.translator.ActiveLanguage())
        return;
    TranslateTexts();
}

void MainWindow::FitCaptions() {
    // The qualification is needed, since inside the class the plain name finds this member and not
    // the free function.
    forms::FitCaptions(MainWindowLayout(), view_);
}

void MainWindow::ApplyVersionStep() {
    // Stands before the search so that the captions are fitted even when the title has no
    // placeholder and the function returns early.
    FitCaptions();
    std::string caption = view_.Text(kWindow);
    const std::size_t at = caption.find(texts::kVersionPlaceholder);
    if (at == std::string::npos)
        return;
    caption.replace(at, std::string_view(texts::kVersionPlaceholder).size(),
                    packaging::kVersionText);
    view_.SetText(kWindow, caption);
}

// A run builds its script in scriptBuffer_, and setting the header refills that buffer, so during
// a run the text is only put aside. A second change of language replaces the first one waiting.
// With no run going on, the buffer is reset to the header alone, which drops the script of the
// last Compile.
void MainWindow::SetScriptHeader(std::string header) {
    if (compileRunning_) {
        pendingHeader_ = std::move(header);
        return;
    }
    scriptHeader_ = std::move(header);
    scriptBuffer_.SetText(scriptHeader_);
}

// Held back like the header, but the buffer is left alone, as it starts out with the header only.
void MainWindow::SetCodeBlock(std::string code) {
    if (compileRunning_) {
        pendingCode_ = std::move(code);
        return;
    }
    codeBlock_ = std::move(code);
}

void MainWindow::TntButton1Click() {
    // Calling an empty std::function throws, so the test makes the button do nothing until the
    // dialogs are set.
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
    // A name outside the project folder would open the dialog elsewhere: it opens in the
    // folder instead.
    const std::string projectDir = view_.Text(ProjectDir);
    const bool inside =
        projectDir.empty() || FirstFileFits(lastFileName_, projectDir, services_.files.Separator());
    return {dialogTitle_, std::move(filters), filter, inside ? lastFileName_ : std::string(),
            projectDir};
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

bool MainWindow::TakeFolder(const std::string& folder) {
    if (compileRunning_)
        return false;
    packaging::FileSystem& fs = services_.files;
    const std::string text = AbsoluteFolderText(folder, {}, fs.Separator());
    if (!fs.IsFolder(text)) {
        view_.ShowMessage(packaging::FillIn(services_.translator.Translate(texts::kNotAFolder),
                                            platform::NativeToUtf8(folder)));
        return false;
    }
    SetProjectFolder(text);
    return true;
}

void MainWindow::FillFields(const Project& project) {
    view_.SetText(ProjectDir, project.folder);
    view_.SetText(ProjectName, project.name);
    const std::string firstFile =
        FirstFileAfterFolderChange(project.firstFile, project.folder, services_.files.Separator());
    view_.SetText(IndexFile, firstFile);
    // The file-open dialog opens at the first file.
    if (!firstFile.empty())
        lastFileName_ = firstFile;
}

void MainWindow::ShowRecentProjects() {
    const std::vector<Project>& recent = stored_.recent;
    for (std::size_t i = 0; i < std::size(kRecentEntries); ++i) {
        const bool shown = i < recent.size();
        if (shown)
            view_.SetText(kRecentEntries[i], platform::NativeToUtf8(RecentCaption(recent[i])));
        view_.SetVisible(kRecentEntries[i], shown);
    }
    view_.SetEnabled(RecentProjects1, !recent.empty());
}

void MainWindow::RememberProject(bool compiled) {
    const Project project{view_.Text(ProjectDir), view_.Text(ProjectName), view_.Text(IndexFile)};
    StoredProjects projects = stored_;
    projects.last = project;
    if (compiled)
        projects.recent = WithRecent(projects.recent, project);
    if (projects == stored_)
        return;
    // Kept for this session whatever the store does; a store that refuses costs the next
    // start its fields, nothing else.
    stored_ = std::move(projects);
    StoreProjects(services_.settings, stored_);
    ShowRecentProjects();
}

void MainWindow::RecentProjectClick(ControlId entry) {
    if (compileRunning_)
        return;
    const auto at = std::find(std::begin(kRecentEntries), std::end(kRecentEntries), entry);
    const auto index = static_cast<std::size_t>(at - std::begin(kRecentEntries));
    if (index >= stored_.recent.size())
        return;
    const Project project = stored_.recent[index];
    if (!services_.files.IsFolder(project.folder)) {
        view_.ShowMessage(
            packaging::FillIn(services_.translator.Translate(texts::kRecentFolderGone),
                              platform::NativeToUtf8(project.folder)));
        stored_.recent.erase(stored_.recent.begin() + static_cast<std::ptrdiff_t>(index));
        StoreProjects(services_.settings, stored_);
        ShowRecentProjects();
        return;
    }
    FillFields(project);
}

void MainWindow::OpenProjectFolder1Click() {
    const std::string projectDir = view_.Text(ProjectDir);
    if (projectDir.empty()) {
        view_.ShowMessage(services_.translator.Translate(texts::kNoProjectFolder));
        return;
    }
    packaging::FileSystem& fs = services_.files;
    std::string selected;
    if (!lastInstaller_.empty() && FirstFileFits(lastInstaller_, projectDir, fs.Separator()) &&
        fs.IsFile(lastInstaller_))
        selected = lastInstaller_;
    services_.desktop.OpenFolder(projectDir, selected);
}

void MainWindow::ReportEnd(const packaging::CompileResult& result,
                           const std::vector<std::string>& sideFiles, CompileLog& log) {
    localisation::Translator& translator = services_.translator;
    if (result.outcome == packaging::CompileOutcome::Rejected)
        return;
    const std::string installer = platform::NativeToUtf8(result.outputPath);
    if (result.outcome == packaging::CompileOutcome::Written) {
        log.AddLine(packaging::FillIn(translator.Translate(texts::kCliInstaller), installer));
        for (const std::string& side : sideFiles) {
            log.AddLine(packaging::FillIn(translator.Translate(texts::kCliDataFile),
                                          platform::NativeToUtf8(side)));
        }
    }
    if (exitRequested_ || view_.IsActive())
        return;
    switch (result.outcome) {
        case packaging::CompileOutcome::Written:
            services_.desktop.Notify(translator.Translate(texts::kNoticeWritten), installer);
            break;
        case packaging::CompileOutcome::Stopped:
            services_.desktop.Notify(translator.Translate(texts::kNoticeStopped),
                                     translator.Translate(texts::kLogStopped));
            break;
        case packaging::CompileOutcome::Failed:
            services_.desktop.Notify(translator.Translate(texts::kNoticeFailed), result.message);
            break;
        case packaging::CompileOutcome::Rejected:
            break;
    }
}

// Sets each entry, on or off, so the marks do not depend on the menu clearing the others by
// itself.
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
        StoreChoice(platform::kInstallerLayoutValueName, known.stored);
        return;
    }
}

void MainWindow::CompressFiles1Click() {
    compress_ = !compress_;
    view_.SetChecked(CompressFiles1, compress_);
    StoreChoice(platform::kCompressFilesValueName, compress_ ? "yes" : "no");
}

void MainWindow::StoreChoice(const char* name, const char* value) {
    // The window keeps the choice for this session whatever the store does.
    if (const std::optional<platform::SettingsError> failure =
            platform::StoreText(services_.settings, name, value))
        view_.ShowError(packaging::ErrorBoxText(
            localisation::TranslatedMessage(*failure, services_.translator)));
}

void MainWindow::TntButton3Click() {
    // Events let through during a run may bring a queued click or the menu's entry here.
    if (compileRunning_)
        return;
    localisation::Translator& translator = services_.translator;
    const ScriptLayoutKind layout = layout_;
    const bool compress = compress_;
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
        inputs.compress = compress;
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
                                 counted, job.FileList(), job.ListedSizes());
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
        scriptBuffer_ = job.TakeScript();
        fileList_ = job.TakeFileList();
        content_.clear();
        if (result.outcome == packaging::CompileOutcome::Written)
            lastInstaller_ = result.outputPath;
        ReportEnd(result, result.sideFiles, log);
        // PHP would stop on loading the script: the log says so, and which layout would load.
        if (!result.memoryWarning.empty()) {
            std::string warning = result.memoryWarning;
            if (const std::string advice =
                    MemoryLimitAdvice(scriptBuffer_.Size(), fileList_.size(), layout, translator,
                                      result.largestDeflated);
                !advice.empty())
                warning += " " + advice;
            log.OnEvent({packaging::CompileStep::MemoryWarning, warning, {}, 0, 0});
        }
        if (result.outcome == packaging::CompileOutcome::Written && gate_)
            log.OnEvent({packaging::CompileStep::PasswordNote,
                         translator.Translate(texts::kPasswordNote),
                         {},
                         0,
                         0});
        if (result.outcome == packaging::CompileOutcome::Written)
            RememberProject(true);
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
        RememberProject(false);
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
    // An empty job still begins with the header in the current language, the state the constructor
    // sets up. The file dialog's memory and the installer layout are kept.
    scriptBuffer_.SetText(scriptHeader_);
    fileList_.clear();
    content_.clear();
    view_.SetText(TntMemo1, {});
}

void MainWindow::Exit1Click() {
    // Goes through CloseQuery so that an Exit during a run is remembered and not lost.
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
    RememberProject(false);
    return true;
}

void MainWindow::OnlineHelpClick() {
    services_.desktop.OpenAddress(packaging::kOnlineHelpAddress);
}

void MainWindow::acURLLabel1Click() {
    // Taken from the view because sponsoredAddress_ holds the English address, which a translation
    // may have replaced on screen.
    services_.desktop.OpenAddress(view_.Text(acURLLabel1));
}

void MainWindow::About1Click() {
    // The message doubles each "&" of the address for a dialog that would read it as a
    // mnemonic; our boxes show text as it stands, so the pairs become one again.
    std::string message = services_.translator.Translate(localisation::AboutMessage());
    // The search goes on behind the "&" that was kept, so each pair loses one: "a&&b" becomes
    // "a&b", and "&&&&" becomes "&&", not a single "&".
    for (std::size_t at = message.find("&&"); at != std::string::npos;
         at = message.find("&&", at + 1))
        message.erase(at, 1);
    view_.ShowMessage(message);
}

}  // namespace quillpack::forms
