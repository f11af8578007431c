/*
 * Turns commands and settings paths into spans of the manual, each with its printed text and the
 * command or path it stands for. The public functions differ in how they word that text;
 * commandSpan and settingSpan then build the span, so the data stays complete even where the text
 * shows just a part of it.
 */
#include "ui/help/HelpContentShared.h"

#include "ui/window/ShortcutText.h"

namespace tessora::helpcontent {

namespace {

const QString separator = QStringLiteral(" › ");

QString quoted(const QString& text) { return QStringLiteral("„") + text + QStringLiteral("“"); }

// The quote of a command, its shortcut written as the menu shows it.
HelpMenuCommand quoteOf(const MenuCommand& command) {
    return {command.menu, command.item, shortcutText(command.shortcut())};
}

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

QString withShortcut(const QString& text, const HelpMenuCommand& quote) {
    // A command without keys keeps its bare text, so no empty brackets appear.
    if (quote.shortcut.isEmpty()) return text;
    return text + QStringLiteral(" (") + quote.shortcut + QLatin1Char(')');
}

}  // namespace

HelpSpan menu(const MenuCommand& command) {
    const QString path = command.item.isEmpty() ? command.menu : command.menu + separator + command.item;
    const HelpMenuCommand quote = quoteOf(command);
    return commandSpan(withShortcut(quoted(path), quote), quote);
}

HelpSpan item(const MenuCommand& command) {
    // The shortcut is left empty in the quote as well, to match the printed text.
    return commandSpan(quoted(command.item), {command.menu, command.item, {}});
}

HelpSpan keys(const MenuCommand& command) {
    const HelpMenuCommand quote = quoteOf(command);
    HelpSpan span = commandSpan(quote.shortcut, quote);
    if (command.menu.isEmpty()) span.kind = HelpSpan::Kind::viewCommand;
    return span;
}

HelpSpan labelled(const QString& label, const MenuCommand& command) {
    const HelpMenuCommand quote = quoteOf(command);
    return commandSpan(withShortcut(label, quote), quote);
}

HelpSpan settings(const QString& tab, const QStringList& path) {
    return settingSpan(quoted((QStringList{QStringLiteral("Einstellungen"), tab} + path).join(separator)),
                       tab, path);
}

HelpSpan setting(const QString& tab, const QStringList& path) {
    // The path needs at least one label, because last() must not be called on an empty list.
    // settingName accepts an empty path and prints the tab.
    return settingSpan(quoted(path.last()), tab, path);
}

HelpSpan settingName(const QString& tab, const QStringList& path) {
    return settingSpan(path.isEmpty() ? tab : path.last(), tab, path);
}

}  // namespace tessora::helpcontent
