#pragma once

#include <QAction>
#include <QMenu>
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
