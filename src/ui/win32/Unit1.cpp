#include "ui/win32/Unit1.h"

#include "forms/layouts.h"
#include "localisation/interface_texts.h"
#include "platform/text_encoding.h"
#include "ui/win32/frame_fit.h"
#include "ui/win32/resource_ids.h"

#include <shellapi.h>

namespace quillpack::ui::win32 {

using namespace forms::form1;

namespace {

HICON ProgramIcon() {
    return static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr),
                                           MAKEINTRESOURCEW(QUILLPACK_ICON), IMAGE_ICON, 0, 0,
                                           LR_DEFAULTSIZE | LR_SHARED));
}

// Shown once the message loop runs, so the window is up before the box.
constexpr UINT kShowStartError = WM_APP + 1;
constexpr UINT kTakeHandedFolder = WM_APP + 2;

}  // namespace

TForm1::TForm1(forms::Services services, SystemDialogs& dialogs, MessagePump& pump)
    : FormWindow(forms::MainWindowLayout(), dialogs, pump),
      translator_(services.translator),
      built_(Build(kClassName, nullptr, ProgramIcon(), Help1)),
      presenter_(*this, std::move(services)) {
    SetCommandSink(forms::CommandsTo(presenter_));
    pump.SetWindow(Handle(), Accelerators());
    banner_ = static_cast<HBITMAP>(::LoadImageW(
        ::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(QUILLPACK_BANNER), IMAGE_BITMAP, 0, 0, 0));
    ShowBanner();
    startError_ = presenter_.FormCreate();
    // A folder dropped on the window or on any of its fields.
    ::DragAcceptFiles(Handle(), TRUE);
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

void TForm1::TakeFolderLater(std::string folder) {
    handedFolder_ = std::move(folder);
    ::PostMessageW(Handle(), kTakeHandedFolder, 0, 0);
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
    if (message == WM_DROPFILES) {
        auto* drop = reinterpret_cast<HDROP>(wParam);
        // One folder; the presenter says so when it is none.
        if (::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) == 1) {
            std::wstring path(::DragQueryFileW(drop, 0, nullptr, 0) + 1, L'\0');
            path.resize(::DragQueryFileW(drop, 0, path.data(), static_cast<UINT>(path.size())));
            ::DragFinish(drop);
            presenter_.TakeFolder(platform::Utf8ToNative(platform::Utf8FromWide(path)));
        } else {
            ::DragFinish(drop);
        }
        return 0;
    }
    if (message == WM_COPYDATA) {
        // A later start's folder, as UTF-16 text.
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (data == nullptr || data->dwData != kFolderCopyData || data->lpData == nullptr)
            return FALSE;
        const std::wstring folder(static_cast<const wchar_t*>(data->lpData),
                                  data->cbData / sizeof(wchar_t));
        TakeFolderLater(platform::Utf8ToNative(platform::Utf8FromWide(folder)));
        return TRUE;
    }
    if (message == kTakeHandedFolder) {
        if (!handedFolder_.empty())
            presenter_.TakeFolder(std::exchange(handedFolder_, std::string()));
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
