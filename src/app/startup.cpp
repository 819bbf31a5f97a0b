#include "app/startup.h"

#include <QApplication>

#include "app/single_instance.h"
#include "localisation/qt/catalog_translator.h"
#include "localisation/translator.h"
#include "platform/settings_store.h"
#include "ui/Unit1.h"
#include "ui/desktop.h"

namespace quillpack::app {

void BringForward(QWidget& window) {
    if (window.isMinimized())
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

int Run(QApplication& application) {
    // The title keys the single running copy, so it comes before the test.
    const QString title = QString::fromUtf8(ui::kApplicationTitle);
    QApplication::setApplicationName(title);

    SingleInstanceGuard guard(title);
    if (!guard.IsFirstCopy()) {
        guard.AskFirstCopyForward();
        return 0;
    }

    // Qt's own texts (the dialogs' buttons) through the same catalog as ours.
    localisation::CatalogTranslator qtTexts;
    QApplication::installTranslator(&qtTexts);

    localisation::Translator& translator = localisation::DefaultTranslator();
    platform::SettingsStore settings;
    ui::SystemDesktop desktop;
    ui::TForm1 form1(translator, settings, desktop);
    QObject::connect(&guard, &SingleInstanceGuard::ForwardRequested, &form1,
                     [&form1] { BringForward(form1); });

    // The two dialogs come here, after TForm1, so that they translate themselves in the
    // language its creation made active:
    //   TForm2 (folder chooser) and TForm3 (language chooser), each created once, then
    //   form1.SetDialogs({chooseFolder, chooseFirstFile, chooseLanguage}).

    form1.show();
    return application.exec();
}

}  // namespace quillpack::app
