#pragma once

#include <QTranslator>

#include "localisation/translator.h"

namespace quillpack::localisation {

// Hands Qt's own texts (the buttons of message boxes, the file dialog) and any other text
// asked for through QCoreApplication::translate() to the catalog of the active language, at
// every use; the context is not part of the key. A text without an entry gets a null
// string, so Qt keeps its own.
class CatalogTranslator final : public QTranslator {
  public:
    explicit CatalogTranslator(Translator& translator = DefaultTranslator(),
                               QObject* parent = nullptr);

    QString translate(const char* context, const char* sourceText,
                      const char* disambiguation = nullptr, int n = -1) const override;
    bool isEmpty() const override { return false; }

    // Tells the open windows that the language changed, so that Qt's own widgets that
    // watch for it (button boxes, file dialogs) ask again.
    static void AnnounceLanguageChange();

  private:
    Translator& translator_;
};

}  // namespace quillpack::localisation
