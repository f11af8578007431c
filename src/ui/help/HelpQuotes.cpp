/*
 * Checks the manual against the real user interface. helpQuotes() walks through every text of the
 * groups and gathers the quoted menu commands and settings labels, each once and in reading order.
 * The two "missing" functions take those lists and return the quotes for which no counterpart is
 * found in the given menu bar or tab widget, so an empty result means that all were found. Quotes
 * and widgets are compared as the reader sees them, which is why widget texts first lose their
 * mnemonic marks and closing colon.
 */
#include "ui/help/HelpQuotes.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTextDocumentFragment>

#include "ui/window/ShortcutText.h"

namespace tessora {

namespace {

// "&Datei" -> "Datei", "&&" -> "&"; "Schwellwert:" -> "Schwellwert".
QString shownText(QString text) {
    static const QChar marker = QLatin1Char('&');
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skips the marker and lets the next character through unseen, so "&&" leaves one "&"
        // instead of vanishing. A marker at the very end has nothing to mark and stays.
        if (text[i] == marker && i + 1 < text.size()) ++i;
        result.append(text[i]);
    }
    result = result.trimmed();
    if (result.endsWith(QLatin1Char(':'))) result.chop(1);
    return result;
}

template <typename T>
void appendUnique(QList<T>& list, const T& value) {
    if (!list.contains(value)) list.append(value);
}

void collect(const HelpText& text, HelpQuotes& quotes) {
    for (const HelpSpan& span : text.spans()) {
        // View commands match neither test, since no menu bar could hold them.
        if (span.kind == HelpSpan::Kind::menuCommand) appendUnique(quotes.menuCommands, span.command);
        if (span.kind == HelpSpan::Kind::settingsLabel) appendUnique(quotes.settingsLabels, span.setting);
    }
}

QMenu* menuTitled(const QMenuBar& menuBar, const QString& title) {
    for (QAction* action : menuBar.actions())
        if (action->menu() && shownText(action->text()) == title) return action->menu();
    return nullptr;
}

// Compared as the reader sees them: the quote's shortcut must read as the menu shows one of the item's.
bool holds(const QMenu& menu, const HelpMenuCommand& command) {
    // Looks at the menu's direct entries only, not into submenus. An entry with the right title
    // but another shortcut does not end the search, because a later entry may carry the same
    // title.
    for (QAction* action : menu.actions()) {
        if (action->isSeparator() || shownText(action->text()) != command.item) continue;
        if (command.shortcut.isEmpty()) return true;
        const QList<QKeySequence> shortcuts = action->shortcuts();
        if (std::any_of(shortcuts.cbegin(), shortcuts.cend(),
                        [&](const QKeySequence& keys) { return shortcutText(keys) == command.shortcut; }))
            return true;
    }
    return false;
}

}  // namespace

HelpQuotes helpQuotes(const QList<HelpGroup>& groups) {
    HelpQuotes quotes;
    for (const HelpGroup& group : groups) {
        for (const HelpTopic& topic : group.topics) {
            collect(topic.intro, quotes);
            for (const HelpSection& section : topic.sections) {
                collect(section.heading, quotes);
                for (const HelpBlock& block : section.blocks) {
                    for (const HelpText& item : block.items) collect(item, quotes);
                    for (const HelpRow& row : block.rows) {
                        collect(row.key, quotes);
                        collect(row.value, quotes);
                    }
                }
            }
        }
    }
    return quotes;
}

QList<HelpMenuCommand> missingMenuCommands(const QList<HelpMenuCommand>& quotes, const QMenuBar& menuBar) {
    QList<HelpMenuCommand> missing;
    for (const HelpMenuCommand& command : quotes) {
        const QMenu* menu = menuTitled(menuBar, command.menu);
        // A quote without an item names the menu itself, so finding the menu is enough and its
        // shortcut is not compared.
        if (!menu || (!command.item.isEmpty() && !holds(*menu, command))) missing.append(command);
    }
    return missing;
}

QList<HelpSettingsLabel> missingSettingsLabels(const QList<HelpSettingsLabel>& quotes,
                                               const QTabWidget& tabs) {
    QList<HelpSettingsLabel> missing;
    for (const HelpSettingsLabel& label : quotes) {
        const QWidget* page = nullptr;
        // The first tab with a matching label wins, and the loop stops as soon as a page is set.
        for (int i = 0; i < tabs.count() && !page; ++i)
            if (shownText(tabs.tabText(i)) == label.tab) page = tabs.widget(i);
        const QStringList texts = page ? widgetTexts(*page) : QStringList();
        // Each part of the path must equal one whole text somewhere on the page; order and nesting
        // are not compared, so {"Import", "X"} passes even if X sits in another section. An empty
        // path passes as soon as the tab exists.
        const bool found = page && std::all_of(label.path.cbegin(), label.path.cend(),
                                               [&](const QString& part) { return texts.contains(part); });
        if (!found) missing.append(label);
    }
    return missing;
}

QStringList widgetTexts(const QWidget& root) {
    QStringList texts;
    auto add = [&texts](const QString& text) {
        if (!text.isEmpty()) texts.append(shownText(text));
    };
    // findChildren() searches all levels below the root but leaves out the root itself, so it is
    // put in first.
    QList<const QWidget*> widgets{&root};
    for (const QWidget* child : root.findChildren<QWidget*>()) widgets.append(child);
    for (const QWidget* widget : widgets) {
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            // Markup is turned into plain text, because a label such as "<b>Modell</b>" would
            // otherwise never equal the quoted "Modell". Automatic format is judged by the same Qt
            // function that guesses whether a text is rich.
            const bool rich = label->textFormat() == Qt::RichText ||
                              (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
            add(rich ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : label->text());
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            add(button->text());
        } else if (const auto* box = qobject_cast<const QGroupBox*>(widget)) {
            add(box->title());
        } else if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
            for (int i = 0; i < combo->count(); ++i) add(combo->itemText(i));
        } else if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
            add(edit->placeholderText());
        } else if (const auto* tabWidget = qobject_cast<const QTabWidget*>(widget)) {
            for (int i = 0; i < tabWidget->count(); ++i) add(tabWidget->tabText(i));
        }
    }
    return texts;
}

}  // namespace tessora
