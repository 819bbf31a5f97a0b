#pragma once

#include <functional>
#include <optional>
#include <string>

#include "forms/layouts.h"
#include "forms/services.h"
#include "forms/view.h"
#include "forms/window_texts.h"
#include "packaging/password_gate.h"

namespace quillpack::forms {

// The installer password dialog's rules (TForm4): the password typed twice, kept for the
// session as the salted hash the next Compile writes, never stored and never logged. OK takes
// a password that both fields agree on, "No password" drops it, Cancel changes nothing; each
// empties both fields.
class PasswordDialog {
  public:
    // The salt of each password taken: random bytes from the system where none is given.
    using SaltSource = std::function<std::string()>;
    // Told the gate after OK or "No password": the hash of the password, or none.
    using Chosen = std::function<void(const std::optional<packaging::PasswordGate>&)>;

    // The view must have built its controls from PasswordDialogLayout().
    PasswordDialog(FormView& view, Services services, SaltSource salt = {});
    PasswordDialog(const PasswordDialog&) = delete;
    PasswordDialog& operator=(const PasswordDialog&) = delete;

    void SetChosen(Chosen chosen) { chosen_ = std::move(chosen); }

    void FormCreate();
    // Each showing: both fields empty.
    void FormShow();
    void TntButton1Click();  // OK
    void TntButton2Click();  // Cancel
    void TntButton3Click();  // No password
    void Retranslate();
    void FitCaptions();

    const std::optional<packaging::PasswordGate>& Gate() const { return gate_; }

  private:
    void EmptyFields();
    void Choose(std::optional<packaging::PasswordGate> gate);

    FormView& view_;
    Services services_;
    SaltSource salt_;
    WindowTexts texts_;
    Chosen chosen_;
    std::optional<packaging::PasswordGate> gate_;
};

}  // namespace quillpack::forms
