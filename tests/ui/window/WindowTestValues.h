#pragma once

#include <QAction>
#include <QMenu>
#include <QPalette>
#include <QStringList>

#include "storage/ClassificationRecords.h"

namespace tessora::test {

// A proposal of the nested group "Finanzen › Rechnungen" (id 7).
inline FilingSuggestion suggestion(double confidence) {
    FilingSuggestion s;
    s.folderID = 7;
    s.folderName = "Rechnungen";
    s.folderPath = "Finanzen › Rechnungen";
    s.confidence = confidence;
    return s;
}

// Breeze Dark's main colours: a dark window and base, light text, its light blue accent with white
// text on it. Made from the button and window colours, so that the shades of frames are dark too.
inline QPalette darkPalette() {
    QPalette palette(QColor(49, 54, 59), QColor(42, 46, 50));
    palette.setColor(QPalette::WindowText, QColor(232, 232, 232));
    palette.setColor(QPalette::Base, QColor(27, 30, 32));
    palette.setColor(QPalette::AlternateBase, QColor(35, 38, 41));
    palette.setColor(QPalette::Text, QColor(232, 232, 232));
    palette.setColor(QPalette::ButtonText, QColor(232, 232, 232));
    palette.setColor(QPalette::Highlight, QColor(61, 174, 233));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, QColor(150, 154, 158));
    palette.setColor(QPalette::ToolTipBase, QColor(49, 54, 59));
    palette.setColor(QPalette::ToolTipText, QColor(232, 232, 232));
    palette.setColor(QPalette::Link, QColor(61, 174, 233));
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor(110, 114, 118));
    return palette;
}

// The titles of a menu's entries in order, "—" for a divider.
inline QStringList menuTitles(const QMenu& menu) {
    QStringList result;
    for (const QAction* action : menu.actions()) result << (action->isSeparator() ? "—" : action->text());
    return result;
}

// The menu's entry of the title; null when it has none.
inline QAction* menuAction(const QMenu& menu, const QString& title) {
    for (QAction* action : menu.actions())
        if (action->text() == title) return action;
    return nullptr;
}

}  // namespace tessora::test
