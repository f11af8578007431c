/*
 * Chooses a German locale and loads Qt's own texts to match it. The default locale is set first,
 * and the same locale then selects the catalogue files.
 */
#include "platform/ProgramLocale.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace tessora::programlocale {

QLocale forSystem(const QLocale& system) {
    if (system.language() == QLocale::German) return system;
    return QLocale(QLocale::German, QLocale::Germany);
}

QStringList install(QCoreApplication& application, const QString& folder) {
    const QLocale locale = forSystem(QLocale::system());
    QLocale::setDefault(locale);
    const QString from = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    // Core, Gui, Widgets, Network, DBus and Concurrent all keep their texts in qtbase; the SVG image
    // plug-in has none.
    static const QStringList catalogues = {QStringLiteral("qtbase")};
    QStringList loaded;
    for (const QString& catalogue : catalogues) {
        // The application owns each translator that stays installed; one that fails is deleted at
        // once.
        auto* translator = new QTranslator(&application);
        // For Austrian German the search tries the more specific qtbase_de_AT before it falls back
        // to qtbase_de.
        if (translator->load(locale, catalogue, QStringLiteral("_"), from) &&
            QCoreApplication::installTranslator(translator)) {
            loaded.append(catalogue);
        } else {
            delete translator;
        }
    }
    return loaded;
}

}  // namespace tessora::programlocale
