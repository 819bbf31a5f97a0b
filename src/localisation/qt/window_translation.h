#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "localisation/translator.h"

namespace quillpack::localisation {

// Text that a window keeps as plain data rather than in a widget (the script buffer, the
// code block, a dialog's filter text), made reachable to the window translation.
struct TextStore {
    enum class Form {
        Lines,     // each non-empty line is a key of its own; line ends are kept
        WholeText  // the whole text is one key
    };
    Form form = Form::Lines;
    std::function<QString()> get;
    std::function<void(const QString&)> set;
};

// Registers a store of `window`; do it before the window is translated. The store's
// callbacks must stay valid as long as the window lives.
void RegisterTextStore(QObject* window, TextStore store);
// A store of lines, such as the script buffer.
void RegisterLineStore(QObject* window, std::function<QString()> get,
                       std::function<void(const QString&)> set);

// Translates a window: the window, the objects it owns and the objects reached through
// their object-valued properties, each once. Every settable non-empty text property (the
// object name, style sheets and the user's data of editable controls excepted) is looked up
// as one key, a string list property element by element, a widget's font by its family name,
// a line store line by line. A property is set only where its translation differs, a string
// list and a line store are written back whole. What each held is recorded, and the active
// language noted as applied. Qt's own dialogs and parts (object names "qt_...") are left to
// Qt, which asks the CatalogTranslator. A window translated before is retranslated.
void TranslateComponent(QObject* window, Translator& translator = DefaultTranslator());

// Unless the active language is the one last applied (letter case counting): sets every
// recorded text again from what was recorded, each text to its translation, string lists and
// line stores to their recorded text with each non-empty line translated; then notes the
// active language as applied. A window never translated is translated.
void RetranslateComponent(QObject* window, Translator& translator = DefaultTranslator());

// The language last applied to `window`; empty when it was never translated.
std::string AppliedLanguage(const QObject* window);

// The lookup on Qt text: UTF-8 in and out.
QString TranslateText(const QString& text, Translator& translator = DefaultTranslator());
// Each non-empty line translated, the line ends (CR LF, LF or CR) kept.
QString TranslateLines(const QString& text, Translator& translator = DefaultTranslator());

}  // namespace quillpack::localisation
