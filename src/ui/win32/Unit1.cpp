#include "ui/win32/Unit1.h"

#include <commctrl.h>

#include <chrono>
#include <random>

#include "localisation/interface_texts.h"
#include "localisation/language_step.h"
#include "localisation/script_texts.h"
#include "packaging/compile_run.h"
#include "packaging/settings.h"
#include "platform/native_file_system.h"
#include "platform/text_encoding.h"
#include "platform/wide_text.h"
#include "ui/win32/fonts.h"
#include "ui/win32/link_label.h"
#include "ui/win32/resource_ids.h"

namespace quillpack::ui::win32 {

namespace texts = localisation::texts;

namespace {

std::wstring Wide(const std::string& utf8) {
    return platform::WideFromUtf8(utf8);
}

std::vector<ControlPlace> MainWindowPlaces() {
    using K = ControlKind;
    return {
        {kImage1, K::Picture, 0, 0, 546, 200, "", ""},
        {kTntLabel1, K::Label, 8, 208, 84, 13, texts::kProjectDirectory,
         texts::kProjectDirectoryHint},
        {kProjectDir, K::ReadOnlyEdit, 8, 224, 121, 21, "", ""},
        {kTntButton1, K::Button, 136, 224, 33, 25, texts::kBrowseButton, texts::kBrowseHint},
        {kTntLabel2, K::Label, 8, 256, 67, 13, texts::kProjectName, texts::kProjectNameHint},
        {kProjectName, K::Edit, 8, 272, 161, 21, "", ""},
        {kTntLabel3, K::Label, 8, 304, 103, 13, texts::kFirstFile, texts::kFirstFileHint},
        {kIndexFile, K::ReadOnlyEdit, 8, 320, 121, 21, "", ""},
        {kTntButton2, K::Button, 136, 320, 33, 25, texts::kBrowseButton, texts::kBrowseHint},
        {kTntButton3, K::Button, 48, 384, 97, 25, texts::kCompileButton, texts::kCompileHint},
        {kTntLabel4, K::Label, 192, 208, 46, 13, texts::kProgress, ""},
        {kTntMemo1, K::Memo, 192, 224, 337, 185, "", ""},
        {kTntLabel5, K::RightLabel, 8, 424, 73, 13, texts::kSponsoredLink, ""},
        {kAcUrlLabel1, K::Link, 88, 424, 137, 13, texts::kSponsoredAddresses[0], ""},
    };
}

// A compile run as the window shows it: each stage a line of the log, messages let through
// at the openings the run offers, no more often than every 15 ms.
class Win32CompileObserver final : public packaging::CompileObserver {
  public:
    Win32CompileObserver(TForm1& form, Desktop& desktop, localisation::Translator& translator)
        : form_(form), desktop_(desktop), translator_(translator) {}
    ~Win32CompileObserver() override { Flush(); }

    std::string Translate(std::string_view english) override {
        return translator_.Translate(english);
    }
    std::string ToDisplay(std::string_view native) override {
        return platform::NativeToUtf8(native);
    }
    void OnEvent(const packaging::CompileEvent& event) override {
        pending_ += Wide(event.logLine);
        pending_ += L"\r\n";
    }
    void LetEventsThrough() override {
        const auto now = std::chrono::steady_clock::now();
        if (now - last_ < std::chrono::milliseconds(15))
            return;
        Flush();
        form_.Pump().LetMessagesThrough();
        last_ = std::chrono::steady_clock::now();
    }
    void ShowMessage(const std::string& text) override {
        Flush();
        desktop_.ShowMessage(form_.Handle(), Wide(text));
    }
    void ShowError(const std::string& text) override {
        Flush();
        desktop_.ShowError(form_.Handle(), Wide(text));
    }
    void SetCompileAvailable(bool available) override {
        Flush();
        ::EnableWindow(::GetDlgItem(form_.Handle(), kTntButton3), available ? TRUE : FALSE);
    }

  private:
    void Flush() {
        if (pending_.empty())
            return;
        HWND log = ::GetDlgItem(form_.Handle(), kTntMemo1);
        const int end = ::GetWindowTextLengthW(log);
        ::SendMessageW(log, EM_SETSEL, end, end);
        ::SendMessageW(log, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(pending_.c_str()));
        pending_.clear();
    }

    TForm1& form_;
    Desktop& desktop_;
    localisation::Translator& translator_;
    std::wstring pending_;
    std::chrono::steady_clock::time_point last_{};
};

// The end of a Compile, whichever way the run leaves.
class RunningScope {
  public:
    RunningScope(bool& running, HWND projectName) : running_(running), name_(projectName) {
        running_ = true;
        ::SendMessageW(name_, EM_SETREADONLY, TRUE, 0);
    }
    ~RunningScope() {
        ::SendMessageW(name_, EM_SETREADONLY, FALSE, 0);
        running_ = false;
    }
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;

  private:
    bool& running_;
    HWND name_;
};

}  // namespace

void SystemDesktop::ShowMessage(HWND owner, const std::wstring& text) {
    ShowPlainMessage(owner, Wide(kApplicationTitle), text);
}

void SystemDesktop::ShowError(HWND owner, const std::wstring& text) {
    ShowErrorMessage(owner, Wide(kApplicationTitle), text);
}

void SystemDesktop::OpenAddress(HWND owner, const std::wstring& address) {
    OpenInBrowser(owner, address);
}

std::optional<std::wstring> SystemDesktop::ChooseFile(HWND owner, OpenFileDialog& dialog) {
    return dialog.Run(owner);
}

void SystemDesktop::Warn(HWND owner, const std::wstring& caption, const std::wstring& text) {
    ShowErrorMessage(owner, caption, text);
}

TForm1::TForm1(localisation::Translator& translator, platform::SettingsStore& settings,
               Desktop& desktop)
    : translator_(translator), desktop_(desktop), places_(MainWindowPlaces()) {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    auto* icon = static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(QUILLPACK_ICON),
                                                 IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
    CreateMenuBar();
    Create(kClassName, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN,
           WS_EX_CONTROLPARENT, 546, 442, nullptr, menu_, icon);
    pump_ = MessagePump(Handle(), accelerators_);
    CreateControls(Handle(), places_);
    banner_ = static_cast<HBITMAP>(
        ::LoadImageW(instance, MAKEINTRESOURCEW(QUILLPACK_BANNER), IMAGE_BITMAP, 0, 0, 0));
    ::SendDlgItemMessageW(Handle(), kImage1, STM_SETIMAGE, IMAGE_BITMAP,
                          reinterpret_cast<LPARAM>(banner_));
    // The picture keeps its drawn place whatever size the bitmap has.
    ::SetWindowPos(::GetDlgItem(Handle(), kImage1), nullptr, 0, 0, Scale(546), Scale(200),
                   SWP_NOZORDER | SWP_NOACTIVATE);
    MakeLinkLabel(
        ::GetDlgItem(Handle(), kAcUrlLabel1),
        [this](HWND owner, const std::wstring& address) { desktop_.OpenAddress(owner, address); });
    scriptHeader_ = localisation::TranslatedScriptHeader(translator_);
    codeBlock_ = localisation::TranslatedCodeBlock(translator_);

    // Window creation: the link drawn, the language step, the texts, the version step.
    std::mt19937 random(
        static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
    const std::size_t drawn = std::uniform_int_distribution<std::size_t>(
        0, texts::kSponsoredAddresses.size() - 1)(random);
    places_[13].caption = texts::kSponsoredAddresses[drawn];
    const localisation::LanguageStepResult step =
        localisation::RunLanguageStep(translator_, settings);
    TranslateTexts();
    ApplyVersionStep();
    if (!step.message.empty()) {
        // Shown once the window is on screen, so it comes up usable in the first start's
        // language.
        const std::wstring message = Wide(step.message);
        ::PostMessageW(Handle(), WM_APP, 0, 0);
        pendingError_ = message;
    }
}

void TForm1::CreateMenuBar() {
    HMENU file = ::CreatePopupMenu();
    ::AppendMenuW(file, MF_STRING, kNew1, L"");
    ::AppendMenuW(file, MF_STRING, kExit1, L"");
    HMENU program = ::CreatePopupMenu();
    ::AppendMenuW(program, MF_STRING, kCompile1, L"");
    ::AppendMenuW(program, MF_STRING, kSettings1, L"");
    HMENU help = ::CreatePopupMenu();
    ::AppendMenuW(help, MF_STRING, kOnlineHelp1, L"");
    ::AppendMenuW(help, MF_STRING, kAbout1, L"");
    menu_ = ::CreateMenu();
    ::AppendMenuW(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"");
    ::AppendMenuW(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(program), L"");
    // Help stands at the right edge of the bar, as the system draws a right-justified entry.
    ::AppendMenuW(menu_, MF_POPUP | MFT_RIGHTJUSTIFY, reinterpret_cast<UINT_PTR>(help), L"");
    ACCEL f1{FVIRTKEY, VK_F1, kOnlineHelp1};
    accelerators_ = ::CreateAcceleratorTableW(&f1, 1);
}

void TForm1::TranslateTexts() {
    HWND window = Handle();
    for (const ControlPlace& place : places_) {
        if (!place.caption.empty())
            SetControlText(window, place.id, translator_.Translate(place.caption));
        if (!place.hint.empty())
            SetHint(window, place.id, translator_.Translate(place.hint));
    }
    ::SetWindowTextW(window, Wide(translator_.Translate(texts::kMainCaption)).c_str());
    // The bar's entries by place, the drop-down entries by command.
    const char* bar[] = {texts::kMenuFile, texts::kMenuProgram, texts::kMenuHelp};
    for (UINT at = 0; at < 3; ++at) {
        std::wstring caption = Wide(translator_.Translate(bar[at]));
        MENUITEMINFOW item{};
        item.cbSize = sizeof item;
        item.fMask = MIIM_STRING;
        item.dwTypeData = caption.data();
        ::SetMenuItemInfoW(menu_, at, TRUE, &item);
    }
    const std::pair<int, const char*> entries[] = {{kNew1, texts::kMenuNew},
                                                   {kExit1, texts::kMenuExit},
                                                   {kCompile1, texts::kMenuCompile},
                                                   {kSettings1, texts::kMenuLanguage},
                                                   {kOnlineHelp1, texts::kMenuOnlineHelp},
                                                   {kAbout1, texts::kMenuAbout}};
    for (const auto& [id, key] : entries) {
        std::wstring caption = Wide(translator_.Translate(key));
        if (id == kOnlineHelp1)
            caption += L"\tF1";
        MENUITEMINFOW item{};
        item.cbSize = sizeof item;
        item.fMask = MIIM_STRING;
        item.dwTypeData = caption.data();
        ::SetMenuItemInfoW(menu_, static_cast<UINT>(id), FALSE, &item);
    }
    ::DrawMenuBar(window);
    openDialog_.SetTitle(Wide(translator_.Translate(texts::kOpenDialogTitle)));
    openDialog_.SetFilterText(Wide(translator_.Translate(texts::kOpenDialogFilter)));
    FitLabels(window, places_);
    FitClientArea(546, 442);
    appliedLanguage_ = translator_.ActiveLanguage();
}

void TForm1::Retranslate() {
    if (appliedLanguage_ == translator_.ActiveLanguage())
        return;
    TranslateTexts();
    scriptHeader_ = localisation::TranslatedScriptHeader(translator_);
    codeBlock_ = localisation::TranslatedCodeBlock(translator_);
    scriptBuffer_.SetText(scriptHeader_);
    ApplyVersionStep();
}

void TForm1::ApplyVersionStep() {
    std::string caption = platform::Utf8FromWide(WindowTextOf(Handle()));
    const std::size_t at = caption.find(texts::kVersionPlaceholder);
    if (at == std::string::npos)
        return;
    caption.replace(at, std::char_traits<char>::length(texts::kVersionPlaceholder),
                    packaging::kVersionText);
    ::SetWindowTextW(Handle(), Wide(caption).c_str());
}

std::string TForm1::ProjectDirText() const {
    return platform::Utf8ToNative(ControlText(Handle(), kProjectDir));
}

void TForm1::SetProjectDirText(const std::string& native) {
    SetControlText(Handle(), kProjectDir, platform::NativeToUtf8(native));
}

std::string TForm1::IndexFileText() const {
    return platform::Utf8ToNative(ControlText(Handle(), kIndexFile));
}

void TForm1::TntButton1Click() {
    if (!compileRunning_ && dialogs_.chooseFolder)
        dialogs_.chooseFolder();
}

void TForm1::TntButton2Click() {
    if (compileRunning_)
        return;
    const std::string projectDir = ProjectDirText();
    if (projectDir.empty()) {
        // Any path holds a lone separator: ask for the folder first.
        desktop_.ShowMessage(Handle(), Wide(translator_.Translate(texts::kNoProjectFolder)));
        return;
    }
    const std::optional<std::wstring> chosen = desktop_.ChooseFile(Handle(), openDialog_);
    if (!chosen)
        return;
    const std::string path = platform::Utf8ToNative(platform::Utf8FromWide(*chosen));
    const char separator = platform::NativeFileSystem().Separator();
    if (packaging::LiesInFolder(path, projectDir, separator)) {
        SetControlText(Handle(), kIndexFile, platform::NativeToUtf8(path));
        return;
    }
    desktop_.Warn(Handle(), Wide(translator_.Translate(texts::kWarningCaption)),
                  Wide(translator_.Translate(texts::kFirstFileOutside)));
}

void TForm1::TntButton3Click() {
    // Messages let through during a run may bring a queued click or the menu's entry here.
    if (compileRunning_)
        return;
    {
        RunningScope running(compileRunning_, ::GetDlgItem(Handle(), kProjectName));
        packaging::CompileInputs inputs;
        inputs.projectDir = ProjectDirText();
        inputs.projectName = platform::Utf8ToNative(ControlText(Handle(), kProjectName));
        inputs.indexFile = IndexFileText();
        packaging::CompileStores stores{scriptBuffer_, fileList_, content_, scriptHeader_,
                                        codeBlock_};
        Win32CompileObserver observer(*this, desktop_, translator_);
        platform::NativeFileSystem fs;
        packaging::RunCompile(inputs, stores, observer, fs);
    }
    if (exitRequested_)
        ::DestroyWindow(Handle());
}

void TForm1::Compile1Click() {
    TntButton3Click();
}

void TForm1::New1Click() {
    if (compileRunning_)
        return;
    for (int id : {kProjectDir, kProjectName, kIndexFile, kTntMemo1})
        ::SetDlgItemTextW(Handle(), id, L"");
    scriptBuffer_.SetText(scriptHeader_);
    fileList_.clear();
    content_.clear();
}

void TForm1::Exit1Click() {
    ::SendMessageW(Handle(), WM_CLOSE, 0, 0);
}

void TForm1::Settings1Click() {
    if (!compileRunning_ && dialogs_.chooseLanguage)
        dialogs_.chooseLanguage();
}

void TForm1::OnlineHelpClick() {
    desktop_.OpenAddress(Handle(), Wide(packaging::kOnlineHelpAddress));
}

void TForm1::About1Click() {
    // The message doubles each "&" for a dialog that reads it as a mnemonic; MessageBoxW
    // shows text as it stands, so the pairs become one again.
    std::wstring message = Wide(translator_.Translate(localisation::AboutMessage()));
    for (std::size_t at = message.find(L"&&"); at != std::wstring::npos;
         at = message.find(L"&&", at + 1))
        message.erase(at, 1);
    desktop_.ShowMessage(Handle(), message);
}

void TForm1::OnCommand(int id, int code) {
    switch (id) {
        case kTntButton1:
            if (code == BN_CLICKED)
                TntButton1Click();
            break;
        case kTntButton2:
            if (code == BN_CLICKED)
                TntButton2Click();
            break;
        case kTntButton3:
            if (code == BN_CLICKED)
                TntButton3Click();
            break;
        case kNew1:
            New1Click();
            break;
        case kExit1:
            Exit1Click();
            break;
        case kCompile1:
            Compile1Click();
            break;
        case kSettings1:
            Settings1Click();
            break;
        case kOnlineHelp1:
            OnlineHelpClick();
            break;
        case kAbout1:
            About1Click();
            break;
        default:
            break;
    }
}

LRESULT TForm1::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (forwardMessage_ != 0 && message == forwardMessage_) {
        if (forward_)
            forward_();
        return 1;
    }
    switch (message) {
        case WM_COMMAND:
            OnCommand(LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_CTLCOLORSTATIC:
            // Labels on the window's white; the read-only fields too, as the designer drew them.
            ::SetBkColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
            return reinterpret_cast<LRESULT>(::GetStockObject(WHITE_BRUSH));
        case WM_APP:
            if (!pendingError_.empty())
                desktop_.ShowError(Handle(), std::exchange(pendingError_, std::wstring()));
            return 0;
        case WM_DPICHANGED: {
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            ::SetWindowPos(Handle(), nullptr, suggested->left, suggested->top,
                           suggested->right - suggested->left, suggested->bottom - suggested->top,
                           SWP_NOZORDER | SWP_NOACTIVATE);
            PlaceControls(Handle(), places_);
            FitClientArea(546, 442);
            return 0;
        }
        case WM_CLOSE:
            if (compileRunning_) {
                // The run goes on to write the installer and remove its temporaries first.
                exitRequested_ = true;
                return 0;
            }
            ::DestroyWindow(Handle());
            return 0;
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return Window::OnMessage(message, wParam, lParam);
}

}  // namespace quillpack::ui::win32
