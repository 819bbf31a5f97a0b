#include "ui/Unit1.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "localisation/interface_texts.h"
#include "localisation/language_step.h"
#include "localisation/qt/window_translation.h"
#include "localisation/script_texts.h"
#include "packaging/code_block.h"
#include "packaging/compile_run.h"
#include "packaging/installer_format.h"
#include "packaging/large_layout.h"
#include "packaging/memory_estimate.h"
#include "packaging/settings.h"
#include "platform/native_file_system.h"
#include "ui/compile_observer.h"
#include "ui/link_label.h"
#include "ui/native_text.h"

namespace quillpack::ui {

namespace texts = localisation::texts;

namespace {

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

struct LayoutEntry {
    const char* name;     // of the menu entry
    const char* caption;  // English
    const char* value;    // as the settings store keeps it
    packaging::ScriptLayoutKind layout;
};
constexpr LayoutEntry kLayoutEntries[] = {
    {"LayoutOrdinary1", texts::kMenuLayoutOrdinary, "ordinary",
     packaging::ScriptLayoutKind::Ordinary},
    {"LayoutStepped1", texts::kMenuLayoutStepped, "stepped", packaging::ScriptLayoutKind::Large},
    {"LayoutDataFile1", texts::kMenuLayoutDataFile, "data-file",
     packaging::ScriptLayoutKind::DataFile},
};

const LayoutEntry& LayoutEntryOf(packaging::ScriptLayoutKind layout) {
    for (const LayoutEntry& entry : kLayoutEntries) {
        if (entry.layout == layout)
            return entry;
    }
    return kLayoutEntries[0];
}

// The layout stored last; the ordinary one when none is, or what is stored is not known.
packaging::ScriptLayoutKind StoredLayout(platform::SettingsStore& store) {
    packaging::ScriptLayoutKind layout = packaging::ScriptLayoutKind::Ordinary;
    if (!store.KeyExists() || !store.Open(false))
        return layout;
    try {
        const std::optional<std::string> value =
            store.ReadText(platform::kInstallerLayoutValueName);
        for (const LayoutEntry& entry : kLayoutEntries) {
            if (value && *value == entry.value)
                layout = entry.layout;
        }
    } catch (const platform::SettingsError&) {
    }
    store.Close();
    return layout;
}

template <typename Widget>
Widget* Place(Widget* widget, const char* name, int left, int top, int width, int height) {
    widget->setObjectName(Text(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

// The place a label was drawn at, before it fitted itself to its text.
constexpr char kDrawnPlace[] = "quillpackDrawnPlace";
// The place a label's buddy was drawn at, before a wide label moved it.
constexpr char kBuddyDrawnPlace[] = "quillpackBuddyDrawnPlace";

QLabel* FieldLabel(QWidget* client, const char* name, int left, int top, int width,
                   const char* caption, const char* hint) {
    auto* label = Place(new QLabel(Text(caption), client), name, left, top, width, 13);
    label->setProperty(kDrawnPlace, QRect(left, top, width, 13));
    if (hint != nullptr)
        label->setToolTip(Text(hint));
    return label;
}

QLineEdit* Field(QWidget* client, const char* name, int top, int width, QLabel* label) {
    auto* field = Place(new QLineEdit(client), name, 8, top, width, 21);
    // Screen readers name the field after its label.
    label->setBuddy(field);
    return field;
}

QPushButton* Button(QWidget* client, const char* name, int left, int top, int width,
                    const char* caption, const char* hint) {
    auto* button = Place(new QPushButton(Text(caption), client), name, left, top, width, 25);
    button->setToolTip(Text(hint));
    return button;
}

// Where Tahoma and MS Sans Serif are missing, the closest faces in width come first, so the
// captions keep to the places drawn for them.
void PreferNarrowSubstitutes() {
    static const bool done = [] {
        const QStringList narrow = {QStringLiteral("DejaVu Sans Condensed"),
                                    QStringLiteral("Liberation Sans Narrow"),
                                    QStringLiteral("Arial Narrow"),
                                    QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")};
        QFont::insertSubstitutions(Text(texts::kWindowFont), narrow);
        QFont::insertSubstitutions(Text(texts::kLinkFont),
                                   QStringList{QStringLiteral("Microsoft Sans Serif")} + narrow);
        return true;
    }();
    (void)done;
}

// Marks the end of a Compile whichever way the run leaves.
class RunningScope {
  public:
    RunningScope(bool& running, QLineEdit& projectName) : running_(running), name_(projectName) {
        running_ = true;
        name_.setReadOnly(true);
    }
    ~RunningScope() {
        name_.setReadOnly(false);
        running_ = false;
    }
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;

  private:
    bool& running_;
    QLineEdit& name_;
};

}  // namespace

TForm1::TForm1(localisation::Translator& translator, platform::SettingsStore& settings,
               Desktop& desktop, QWidget* parent)
    : QMainWindow(parent), translator_(translator), desktop_(desktop), settings_(settings) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(Text(texts::kMainCaption));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    PreferNarrowSubstitutes();
    setFont(QFont(Text(texts::kWindowFont), 8));
    scriptHeader_ = packaging::JoinLines(packaging::ScriptHeaderLines());
    codeBlock_ = packaging::JoinLines(packaging::CodeBlockLines());
    scriptBuffer_.SetText(scriptHeader_);
    CreateControls();
    layout_ = StoredLayout(settings);
    CreateMenu();
    RegisterStores();
    // The client area is fixed; the menu bar adds its own height above it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    FormCreate(settings);
    ensurePolished();
    layout()->activate();
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TForm1::~TForm1() = default;

void TForm1::CreateControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setFixedSize(546, 442);
    client->setAutoFillBackground(true);
    QPalette white = client->palette();
    white.setColor(QPalette::Window, Qt::white);
    client->setPalette(white);
    setCentralWidget(client);

    banner_ = Place(new QLabel(client), "Image1", 0, 0, 546, 200);
    banner_->setPixmap(QPixmap(QStringLiteral(":/quillpack/banner.jpg")));
    banner_->setAlignment(Qt::AlignCenter);

    QLabel* dirLabel = FieldLabel(client, "TntLabel1", 8, 208, 84, texts::kProjectDirectory,
                                  texts::kProjectDirectoryHint);
    projectDir_ = Field(client, "ProjectDir", 224, 121, dirLabel);
    projectDir_->setReadOnly(true);
    browseFolder_ =
        Button(client, "TntButton1", 136, 224, 33, texts::kBrowseButton, texts::kBrowseHint);
    QLabel* nameLabel =
        FieldLabel(client, "TntLabel2", 8, 256, 67, texts::kProjectName, texts::kProjectNameHint);
    projectName_ = Field(client, "ProjectName", 272, 161, nameLabel);
    QLabel* firstLabel =
        FieldLabel(client, "TntLabel3", 8, 304, 103, texts::kFirstFile, texts::kFirstFileHint);
    indexFile_ = Field(client, "IndexFile", 320, 121, firstLabel);
    indexFile_->setReadOnly(true);
    browseFirstFile_ =
        Button(client, "TntButton2", 136, 320, 33, texts::kBrowseButton, texts::kBrowseHint);
    // "..." tells a screen reader nothing: the buttons go by their hint and their field.
    browseFolder_->setAccessibleName(Text(texts::kBrowseHint));
    browseFolder_->setAccessibleDescription(Text(texts::kProjectDirectory));
    browseFirstFile_->setAccessibleName(Text(texts::kBrowseHint));
    browseFirstFile_->setAccessibleDescription(Text(texts::kFirstFile));
    compile_ =
        Button(client, "TntButton3", 48, 384, 97, texts::kCompileButton, texts::kCompileHint);

    QLabel* logLabel = FieldLabel(client, "TntLabel4", 192, 208, 46, texts::kProgress, nullptr);
    log_ = Place(new QPlainTextEdit(client), "TntMemo1", 192, 224, 337, 185);
    log_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    log_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    log_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on, so the window is usable from the keyboard alone.
    log_->setTabChangesFocus(true);
    logLabel->setBuddy(log_);

    QLabel* linkLabel = FieldLabel(client, "TntLabel5", 8, 424, 73, texts::kSponsoredLink, nullptr);
    linkLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    link_ = Place(new LinkLabel(client), "acURLLabel1", 88, 424, 137, 13);
    link_->setProperty(kBuddyDrawnPlace, QRect(88, 424, 137, 13));
    link_->setText(Text(texts::kSponsoredAddresses[0]));
    link_->SetOpener([this](const QUrl& address) { desktop_.OpenAddress(address); });
    linkLabel->setBuddy(link_);

    setTabOrder(projectDir_, browseFolder_);
    setTabOrder(browseFolder_, projectName_);
    setTabOrder(projectName_, indexFile_);
    setTabOrder(indexFile_, browseFirstFile_);
    setTabOrder(browseFirstFile_, compile_);
    setTabOrder(compile_, log_);
    setTabOrder(log_, link_);

    // Its title and filter are texts of this window: made before the window is translated.
    firstFile_ =
        std::make_unique<FirstFileChoice>(this, projectDir_, indexFile_, nullptr, translator_);

    connect(browseFolder_, &QPushButton::clicked, this, &TForm1::TntButton1Click);
    connect(browseFirstFile_, &QPushButton::clicked, this, &TForm1::TntButton2Click);
    connect(compile_, &QPushButton::clicked, this, &TForm1::TntButton3Click);
}

void TForm1::CreateMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("TntMainMenu1"));
    auto addMenu = [&](const char* name, const char* title) {
        QMenu* menu = bar->addMenu(Text(title));
        menu->setObjectName(Text(name));
        return menu;
    };
    auto addEntry = [&](QMenu* menu, const char* name, const char* caption, auto slot) {
        QAction* action = menu->addAction(Text(caption));
        action->setObjectName(Text(name));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    QMenu* file = addMenu("File1", texts::kMenuFile);
    addEntry(file, "New1", texts::kMenuNew, &TForm1::New1Click);
    addEntry(file, "Exit1", texts::kMenuExit, &TForm1::Exit1Click);
    QMenu* program = addMenu("Program1", texts::kMenuProgram);
    addEntry(program, "Compile1", texts::kMenuCompile, &TForm1::Compile1Click);
    addEntry(program, "Settings1", texts::kMenuLanguage, &TForm1::Settings1Click);
    // The three layouts, one of them chosen; the stored one is checked at creation.
    QMenu* layouts = program->addMenu(Text(texts::kMenuInstallerLayout));
    layouts->setObjectName(QStringLiteral("InstallerLayout1"));
    auto* group = new QActionGroup(layouts);
    group->setExclusive(true);
    for (const LayoutEntry& entry : kLayoutEntries) {
        QAction* action = layouts->addAction(Text(entry.caption));
        action->setObjectName(Text(entry.name));
        action->setCheckable(true);
        action->setChecked(entry.layout == layout_);
        group->addAction(action);
        connect(action, &QAction::triggered, this,
                [this, layout = entry.layout] { ChooseLayout(layout); });
    }
    helpMenu_ = addMenu("Help1", texts::kMenuHelp);
    QAction* onlineHelp =
        addEntry(helpMenu_, "OnlineHelp1", texts::kMenuOnlineHelp, &TForm1::OnlineHelpClick);
    onlineHelp->setShortcut(QKeySequence(Qt::Key_F1));
    // F1 works wherever the focus is in the window, the menu closed.
    addAction(onlineHelp);
    addEntry(helpMenu_, "About1", texts::kMenuAbout, &TForm1::About1Click);
}

void TForm1::ChooseLayout(packaging::ScriptLayoutKind layout) {
    layout_ = layout;
    // Best effort, as the window keeps the choice for this session whatever the store does.
    if (!settings_.Open(true))
        return;
    try {
        settings_.WriteText(platform::kInstallerLayoutValueName, LayoutEntryOf(layout).value);
    } catch (const platform::SettingsError&) {
    }
    settings_.Close();
}

void TForm1::RegisterStores() {
    localisation::RegisterLineStore(
        this, [this] { return FromNative(scriptHeader_); },
        [this](const QString& text) { SetScriptHeader(ToNative(text)); });
    localisation::RegisterLineStore(
        this, [this] { return FromNative(codeBlock_); },
        [this](const QString& text) { SetCodeBlock(ToNative(text)); });
}

void TForm1::FormCreate(platform::SettingsStore& settings) {
    const auto drawn = QRandomGenerator::global()->bounded(
        static_cast<quint32>(texts::kSponsoredAddresses.size()));
    link_->setText(Text(texts::kSponsoredAddresses[drawn]));

    const localisation::LanguageStepResult step =
        localisation::RunLanguageStep(translator_, settings);
    if (!step.message.empty()) {
        // The step has selected the first start's language; the window is still translated
        // in it, so it comes up usable, and the fault is shown once it is on screen.
        QTimer::singleShot(0, this, [this, message = QString::fromStdString(step.message)] {
            desktop_.ShowError(this, message);
        });
    }
    localisation::TranslateComponent(this, translator_);
    ApplyVersionStep();
    PlaceHelpAtRightEdge();
}

void TForm1::FitCaptions() {
    // Labels size themselves to their text, as the designer's did: the drawn width is the
    // least, a wider font or a longer translation widens them, a right-aligned one leftwards.
    for (QLabel* label : centralWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        const QVariant drawn = label->property(kDrawnPlace);
        if (!drawn.isValid())
            continue;
        QRect place = drawn.toRect();
        const int wanted = std::max(place.width(), label->sizeHint().width());
        if (label->alignment() & Qt::AlignRight) {
            // One too wide for the room on its left starts at the edge and moves what it
            // names to the right, keeping the gap between them.
            const int left = std::max(0, place.right() + 1 - wanted);
            const int pushed = left + wanted - (place.right() + 1);
            place.setLeft(left);
            place.setWidth(wanted);
            if (QWidget* buddy = label->buddy()) {
                const QRect buddyDrawn = buddy->property(kBuddyDrawnPlace).toRect();
                if (buddyDrawn.isValid())
                    buddy->move(buddyDrawn.x() + pushed, buddyDrawn.y());
            }
        } else {
            place.setWidth(wanted);
        }
        label->setGeometry(place);
    }
}

void TForm1::ApplyVersionStep() {
    FitCaptions();
    QString caption = windowTitle();
    const QString placeholder = Text(texts::kVersionPlaceholder);
    const qsizetype at = caption.indexOf(placeholder, 0, Qt::CaseSensitive);
    if (at < 0)
        return;
    caption.replace(at, placeholder.size(), Text(packaging::kVersionText));
    setWindowTitle(caption);
}

void TForm1::PlaceHelpAtRightEdge() {
    // A menu bar of its own in the main bar's right corner; the entry keeps its translated
    // caption and its place there after a change of language.
    menuBar()->removeAction(helpMenu_->menuAction());
    helpBar_ = new QMenuBar(menuBar());
    helpBar_->setObjectName(QStringLiteral("HelpBar"));
    helpBar_->addMenu(helpMenu_);
    menuBar()->setCornerWidget(helpBar_, Qt::TopRightCorner);
}

void TForm1::SetScriptHeader(std::string header) {
    if (compileRunning_) {
        pendingHeader_ = std::move(header);
        return;
    }
    scriptHeader_ = std::move(header);
    scriptBuffer_.SetText(scriptHeader_);
}

void TForm1::SetCodeBlock(std::string code) {
    if (compileRunning_) {
        pendingCode_ = std::move(code);
        return;
    }
    codeBlock_ = std::move(code);
}

void TForm1::TntButton1Click() {
    if (compileRunning_ || !dialogs_.chooseFolder)
        return;
    dialogs_.chooseFolder();
    // A first file of the folder chosen before would send the browser out of the project.
    const std::string first = ToNative(indexFile_->text());
    if (!first.empty() && !packaging::LiesInFolder(first, ToNative(projectDir_->text()),
                                                   platform::NativeFileSystem().Separator()))
        indexFile_->clear();
}

void TForm1::TntButton2Click() {
    if (!compileRunning_)
        firstFile_->Run();
}

void TForm1::Settings1Click() {
    if (!compileRunning_ && dialogs_.chooseLanguage)
        dialogs_.chooseLanguage();
}

void TForm1::TntButton3Click() {
    // Events let through during a run may bring a queued click or the menu's entry here.
    if (compileRunning_)
        return;
    {
        RunningScope running(compileRunning_, *projectName_);
        packaging::CompileInputs inputs;
        inputs.projectDir = ToNative(projectDir_->text());
        inputs.projectName = ToNative(projectName_->text());
        inputs.indexFile = ToNative(indexFile_->text());
        platform::NativeFileSystem fs;
        // The stepped layouts: their program after the header, their entries, a file system
        // that learns each file's checksum.
        std::optional<packaging::SteppedRun> stepped;
        std::string header = scriptHeader_;
        if (layout_ != packaging::ScriptLayoutKind::Ordinary) {
            stepped.emplace(fs, inputs.projectName,
                            layout_ == packaging::ScriptLayoutKind::DataFile);
            header = packaging::SteppedRun::ScriptStart(
                inputs, fs.Separator(), scriptHeader_,
                localisation::TranslatedLines(packaging::LargeProgramLines(), translator_),
                packaging::AfterInstall::DeleteInstaller);
        }
        packaging::CompileStores stores{scriptBuffer_, fileList_,
                                        content_,      header,
                                        codeBlock_,    stepped ? &stepped->Layout() : nullptr};
        WindowCompileObserver observer(*this, *log_, *compile_, desktop_, translator_);
        const packaging::CompileResult result = packaging::RunCompile(
            inputs, stores, observer,
            stepped ? stepped->Files() : static_cast<packaging::FileSystem&>(fs));
        // PHP would stop on loading the script: the log says so, as the command line does.
        if (result.outcome == packaging::CompileOutcome::Written) {
            const std::string warning = packaging::MemoryLimitWarning(
                scriptBuffer_.Size(), fileList_.size(), layout_,
                [this](std::string_view english) { return translator_.Translate(english); });
            if (!warning.empty())
                observer.OnEvent({packaging::CompileStep::MemoryWarning, warning, {}, 0, 0});
        }
    }
    if (pendingHeader_)
        SetScriptHeader(*std::exchange(pendingHeader_, std::nullopt));
    if (pendingCode_)
        SetCodeBlock(*std::exchange(pendingCode_, std::nullopt));
    if (exitRequested_)
        close();
}

void TForm1::Compile1Click() {
    TntButton3Click();
}

void TForm1::New1Click() {
    if (compileRunning_)
        return;
    projectDir_->clear();
    projectName_->clear();
    indexFile_->clear();
    scriptBuffer_.SetText(scriptHeader_);
    fileList_.clear();
    content_.clear();
    log_->clear();
}

void TForm1::Exit1Click() {
    close();
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (compileRunning_) {
        // The run goes on to write the installer and remove its temporary files; the window
        // closes when it has.
        exitRequested_ = true;
        event->ignore();
        return;
    }
    event->accept();
}

void TForm1::OnlineHelpClick() {
    desktop_.OpenAddress(QUrl(Text(packaging::kOnlineHelpAddress)));
}

void TForm1::About1Click() {
    // The message doubles each "&" of the address for a dialog that would read it as a
    // mnemonic; Qt's message box shows text as it stands, so the pairs become one again.
    QString message = QString::fromStdString(translator_.Translate(localisation::AboutMessage()));
    message.replace(QStringLiteral("&&"), QStringLiteral("&"));
    desktop_.ShowMessage(this, message);
}

}  // namespace quillpack::ui
