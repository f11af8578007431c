#pragma once

// What the manual quotes of the rest of the program, and the checks that the menu bar and the settings
// window really hold it, so that the help cannot drift from the program. GUI thread only for the checks.

#include <QList>
#include <QStringList>

#include "ui/help/HelpModel.h"

class QMenuBar;
class QTabWidget;
class QWidget;

namespace tessora {

struct HelpQuotes {
    // Each distinct quote once, in the order the manual first makes it. A command whose shortcut the
    // manual gives and the same command quoted without it are two entries.
    QList<HelpMenuCommand> menuCommands;
    QList<HelpSettingsLabel> settingsLabels;
};

HelpQuotes helpQuotes(const QList<HelpGroup>& groups);

// The quoted commands the menu bar lacks: there must be a menu of that title holding an item of that
// title (an access key marked with "&" does not count) one of whose shortcuts reads as the quote writes
// it (both as shortcutText renders them, so a quote in another notation or language is missing). A quote
// without an item needs only the menu. Empty when everything is there.
QList<HelpMenuCommand> missingMenuCommands(const QList<HelpMenuCommand>& quotes, const QMenuBar& menuBar);

// The quoted labels the settings window lacks: there must be a tab of that label whose page shows every
// label of the path (see widgetTexts). Empty when everything is there.
QList<HelpSettingsLabel> missingSettingsLabels(const QList<HelpSettingsLabel>& quotes,
                                               const QTabWidget& tabs);

// The texts a widget and everything inside it show: labels (rich text as plain text), buttons, group box
// titles, tab labels, the entries of combo boxes and the placeholders of line edits; access-key marks
// removed and a trailing colon dropped.
QStringList widgetTexts(const QWidget& root);

}  // namespace tessora
