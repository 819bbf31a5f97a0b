#include "ui/win32/Unit1.h"

#include "forms/layouts.h"
#include "localisation/interface_texts.h"
#include "platform/text_encoding.h"
#include "ui/win32/frame_fit.h"
#include "ui/win32/resource_ids.h"

namespace quillpack::ui::win32 {

using namespace forms::form1;

namespace {

// LR_SHARED makes the system keep one copy of the icon, so the handle must not be destroyed here.
HICON ProgramIcon() {
    return static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr),
                                           MAKEINTRESOURCEW(QUILLPACK_ICON), IMAGE_ICON, 0, 0,
                                           LR_DEFAULTSIZE | LR_SHARED));
}

// Shown once the message loop runs, so the window is up before the box.
constexpr UINT kShowStartError = WM_APP + 1;

}  // namespace

TForm1::TForm1(forms::Services services, SystemDialogs& dialogs, MessagePump& pump)
    : FormWindow(forms::MainWindowLayout(), dialogs, pump),
      translator_(services.translator),
      built_(Build(kClassName, nullptr, ProgramIcon(), Help1)),
      presenter_(*this, std::move(services)) {
    pump.SetWindow(Handle(), Accelerators());
    banner_ = static_cast<HBITMAP>(::LoadImageW(
        ::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(QUILLPACK_BANNER), IMAGE_BITMAP, 0, 0, 0));
    ShowBanner();
    startError_ = presenter_.FormCreate();
    if (!startError_.empty())
        ::PostMessageW(Handle(), kShowStartError, 0, 0);
}

TForm1::~TForm1() {
    if (shownBanner_ != nullptr)
        ::DeleteObject(shownBanner_);
}

void TForm1::ShowBanner() {
    // The bitmap is drawn for 96 dpi: at more it grows with the frame around it.
    HBITMAP scaled = ScaledPicture(banner_, Dpi());
    HBITMAP shown = scaled != nullptr ? scaled : banner_;
    ::SendMessageW(Control(Image1), STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(shown));
    if (shownBanner_ != nullptr)
        ::DeleteObject(shownBanner_);
    shownBanner_ = scaled;
    // The picture keeps its place whatever size the bitmap has.
    SetPlace(Image1, forms::MainWindowLayout().Find(Image1)->place);
}

void TForm1::OnCommand(forms::ControlId id, int code) {
    const bool clicked = code == BN_CLICKED || code == kMenuCode;
    switch (id) {
        case TntButton1:
            if (clicked)
                presenter_.TntButton1Click();
            break;
        case TntButton2:
            if (clicked)
                presenter_.TntButton2Click();
            break;
        case TntButton3:
            if (clicked)
                presenter_.TntButton3Click();
            break;
        case acURLLabel1:
            if (code == kLinkClicked)
                presenter_.acURLLabel1Click();
            break;
        case New1:
            presenter_.New1Click();
            break;
        case Exit1:
            presenter_.Exit1Click();
            break;
        case Compile1:
            presenter_.Compile1Click();
            break;
        case StopCompile1:
            presenter_.StopCompile1Click();
            break;
        case Settings1:
            presenter_.Settings1Click();
            break;
        case OnlineHelp1:
            presenter_.OnlineHelpClick();
            break;
        case About1:
            presenter_.About1Click();
            break;
        case InstallerPassword1:
            presenter_.InstallerPassword1Click();
            break;
        case LayoutOrdinary1:
        case LayoutStepped1:
        case LayoutDataFile1:
            presenter_.InstallerLayoutClick(id);
            break;
        default:
            break;
    }
}

void TForm1::OnCloseBox() {
    if (presenter_.CloseQuery())
        Close(forms::DialogOutcome::Accepted);
}

LRESULT TForm1::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (forwardMessage_ != 0 && message == forwardMessage_) {
        if (forward_)
            forward_();
        return 1;
    }
    if (message == WM_QUERYENDSESSION) {
        if (!presenter_.IsCompileRunning())
            return TRUE;
        // The run stops and removes its temporary files first; the session goes on ending
        // once the window has closed.
        ::ShutdownBlockReasonCreate(
            Handle(), platform::WideFromUtf8(
                          translator_.Translate(localisation::texts::kStoppingForSessionEnd))
                          .c_str());
        presenter_.EndSession();
        return FALSE;
    }
    if (message == WM_ENDSESSION) {
        // Ended all the same: the run stops as far as it can before the process goes.
        if (wParam != FALSE && presenter_.IsCompileRunning())
            presenter_.EndSession();
        return 0;
    }
    if (message == WM_DESTROY)
        ::ShutdownBlockReasonDestroy(Handle());
    if (message == kShowStartError) {
        if (!startError_.empty())
            ShowError(std::exchange(startError_, std::string()));
        return 0;
    }
    if (message == WM_DPICHANGED) {
        const LRESULT result = FormWindow::OnMessage(message, wParam, lParam);
        ShowBanner();
        return result;
    }
    return FormWindow::OnMessage(message, wParam, lParam);
}

}  // namespace quillpack::ui::win32
