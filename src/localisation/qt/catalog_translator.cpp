/*
 * Lets Qt look up its texts in the Translator by source text alone, and tells the application when
 * the language has changed.
 */
#include "localisation/qt/catalog_translator.h"

#include <QCoreApplication>
#include <QEvent>

namespace quillpack::localisation {

CatalogTranslator::CatalogTranslator(Translator& translator, QObject* parent)
    : QTranslator(parent), translator_(translator) {}

QString CatalogTranslator::translate(const char* /*context*/, const char* sourceText,
                                     const char* /*disambiguation*/, int /*n*/) const {
    if (sourceText == nullptr || sourceText[0] == '\0')
        return {};
    const std::optional<std::string> found = translator_.Find(sourceText);
    // A null string tells Qt that there is no translation here, so it goes on to other translators
    // or the source text.
    if (!found)
        return {};
    return QString::fromUtf8(found->data(), static_cast<qsizetype>(found->size()));
}

void CatalogTranslator::AnnounceLanguageChange() {
    // Does nothing while no application object exists.
    if (QCoreApplication* application = QCoreApplication::instance()) {
        QEvent event(QEvent::LanguageChange);
        QCoreApplication::sendEvent(application, &event);
    }
}

}  // namespace quillpack::localisation
