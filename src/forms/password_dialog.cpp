#include "forms/password_dialog.h"

#include "localisation/interface_texts.h"
#include "platform/secure_random.h"
#include "platform/text_encoding.h"

namespace quillpack::forms {

namespace texts = localisation::texts;
using namespace form4;

PasswordDialog::PasswordDialog(FormView& view, Services services, SaltSource salt)
    : view_(view),
      services_(std::move(services)),
      salt_(salt ? std::move(salt) : SaltSource([] {
          return platform::SecureRandomBytes(packaging::kGateSaltBytes);
      })),
      texts_(PasswordDialogLayout()) {}

void PasswordDialog::FormCreate() {
    texts_.Translate(view_, services_.translator);
    FitCaptions();
}

void PasswordDialog::FitCaptions() {
    forms::FitCaptions(PasswordDialogLayout(), view_);
}

void PasswordDialog::Retranslate() {
    texts_.Retranslate(view_, services_.translator);
    FitCaptions();
}

void PasswordDialog::FormShow() {
    EmptyFields();
}

void PasswordDialog::EmptyFields() {
    view_.SetText(TntEdit1, {});
    view_.SetText(TntEdit2, {});
}

void PasswordDialog::Choose(std::optional<packaging::PasswordGate> gate) {
    gate_ = std::move(gate);
    EmptyFields();
    if (chosen_)
        chosen_(gate_);
    view_.Close(DialogOutcome::Accepted);
}

void PasswordDialog::TntButton1Click() {
    const std::string password = view_.Text(TntEdit1);
    if (password.empty()) {
        view_.ShowMessage(services_.translator.Translate(texts::kPasswordMissing));
        return;
    }
    if (view_.Text(TntEdit2) != password) {
        view_.SetText(TntEdit2, {});
        view_.ShowMessage(services_.translator.Translate(texts::kPasswordsDiffer));
        return;
    }
    // The installer's page sends the password in UTF-8.
    Choose(packaging::MakePasswordGate(platform::NativeToUtf8(password), salt_()));
}

void PasswordDialog::TntButton2Click() {
    EmptyFields();
    view_.Close(DialogOutcome::Cancelled);
}

void PasswordDialog::TntButton3Click() {
    Choose(std::nullopt);
}

}  // namespace quillpack::forms
