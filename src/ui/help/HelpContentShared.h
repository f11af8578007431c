#pragma once

// What the files of the manual share: the commands it quotes, as the menu bar and the views hold them
// (Commands.h), and the spans that quote commands and settings labels in the manual's style.

#include <QKeySequence>
#include <QString>
#include <QStringList>

#include "ui/help/HelpContent.h"
#include "ui/help/HelpModel.h"
#include "ui/window/Commands.h"

namespace tessora::helpcontent {

// The commands the manual quotes, with the titles and keys the menus and views are built from.
using MenuCommand = Command;
using namespace commands;

// „Datei › Dateien importieren …“ (Strg+O); a command without item quotes the menu: „Sicherung“.
HelpSpan menu(const MenuCommand& command);
// „Dateien importieren …“, without its shortcut.
HelpSpan item(const MenuCommand& command);
// Strg+O; for a view's own command (no menu) a span that the menu bar's check leaves alone.
HelpSpan keys(const MenuCommand& command);
// The given label and the command's shortcut: "Dateien importieren (Strg+O)".
HelpSpan labelled(const QString& label, const MenuCommand& command);

// „Einstellungen › Allgemein › Automatische Ablage“
HelpSpan settings(const QString& tab, const QStringList& path = {});
// „Automatische Ablage“: the last label of the path, quoted.
HelpSpan setting(const QString& tab, const QStringList& path);
// Automatische Ablage: the last label of the path (the tab without a path), as a heading or table key.
HelpSpan settingName(const QString& tab, const QStringList& path = {});

// The groups in order.
HelpGroup startGroup(const HelpFacts& facts);
HelpGroup workGroup(const HelpFacts& facts);
HelpGroup dataGroup(const HelpFacts& facts);
HelpGroup referenceGroup(const HelpFacts& facts);

}  // namespace tessora::helpcontent
