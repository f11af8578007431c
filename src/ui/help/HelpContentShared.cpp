#include "ui/help/HelpContentShared.h"

#include <QHash>
#include <QKeySequence>

namespace tessora::helpcontent {

namespace {

const QString separator = QStringLiteral(" › ");

QString quoted(const QString& text) { return QStringLiteral("„") + text + QStringLiteral("“"); }

HelpSpan commandSpan(const QString& text, const HelpMenuCommand& command) {
    HelpSpan span;
    span.kind = HelpSpan::Kind::menuCommand;
    span.text = text;
    span.command = command;
    return span;
}

HelpSpan settingSpan(const QString& text, const QString& tab, const QStringList& path) {
    HelpSpan span;
    span.kind = HelpSpan::Kind::settingsLabel;
    span.text = text;
    span.setting = {tab, path};
    return span;
}

QString withShortcut(const QString& text, const HelpMenuCommand& command) {
    if (command.shortcut.isEmpty()) return text;
    return text + QStringLiteral(" (") + germanShortcut(command.shortcut) + QLatin1Char(')');
}

}  // namespace

QString germanShortcut(const QString& portable) {
    // The names German keyboards and KDE's German texts use; other keys keep Qt's name.
    static const QHash<QString, QString> names = {
        {"Ctrl", "Strg"}, {"Shift", "Umschalt"},  {"Backspace", "Rücktaste"}, {"Del", "Entf"},
        {"Ins", "Einfg"}, {"Space", "Leertaste"}, {"PgUp", "Bild auf"},       {"PgDown", "Bild ab"},
        {"Home", "Pos1"}, {"End", "Ende"},
    };
    const QString canonical =
        QKeySequence::fromString(portable, QKeySequence::PortableText).toString(QKeySequence::PortableText);
    QStringList parts = canonical.split(QLatin1Char('+'));
    for (QString& part : parts) part = names.value(part, part);
    return parts.join(QLatin1Char('+'));
}

HelpSpan menu(const HelpMenuCommand& command) {
    const QString path = command.item.isEmpty() ? command.menu : command.menu + separator + command.item;
    return commandSpan(withShortcut(quoted(path), command), command);
}

HelpSpan item(const HelpMenuCommand& command) {
    return commandSpan(quoted(command.item), {command.menu, command.item, {}});
}

HelpSpan keys(const HelpMenuCommand& command) {
    return commandSpan(germanShortcut(command.shortcut), command);
}

HelpSpan labelled(const QString& label, const HelpMenuCommand& command) {
    return commandSpan(withShortcut(label, command), command);
}

HelpSpan settings(const QString& tab, const QStringList& path) {
    return settingSpan(quoted((QStringList{QStringLiteral("Einstellungen"), tab} + path).join(separator)),
                       tab, path);
}

HelpSpan setting(const QString& tab, const QStringList& path) {
    return settingSpan(quoted(path.last()), tab, path);
}

HelpSpan settingName(const QString& tab, const QStringList& path) {
    return settingSpan(path.isEmpty() ? tab : path.last(), tab, path);
}

}  // namespace tessora::helpcontent
