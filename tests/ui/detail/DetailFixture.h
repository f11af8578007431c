#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QString>

#include "model/support/ModelFixture.h"
#include "ui/window/TextLabel.h"

namespace tessora::test {

// The model fixture with what the detail column's tests add: columns of a document the add helper
// leaves at their defaults, the stored file's bytes, the selection, and the turn of the event loop on
// which the column shows the model's changes.
struct DetailFixture : ModelFixture {
    // Sets one column of a document's row (a name of the test's own, never input).
    void setColumn(qint64 id, const char* column, const SQLValue& value) {
        library->db().run(
            QStringLiteral("UPDATE documents SET %1 = ? WHERE id = ?").arg(QLatin1String(column)),
            {value, id});
    }

    // Replaces the document's stored file with `bytes`; the stored file's path.
    QString storeFile(qint64 id, const QByteArray& bytes) {
        const LibraryDocument document = *library->document(id);
        const QString source = dir.write(QStringLiteral("sources/new-") + document.uuid, bytes);
        return library->files().store(source, document.uuid, document.filename);
    }

    LibraryDocument document(qint64 id) { return *library->document(id); }

    void select(const QSet<qint64>& ids) {
        model->setSelectedDocumentIDs(ids);
        settle();
    }

    static void settle() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // The entries of a menu as it opens: titles, "—" for a divider, a submenu's title followed by " ›".
    static QStringList entries(QMenu& menu) {
        emit menu.aboutToShow();
        QStringList result;
        for (const QAction* action : menu.actions())
            result << (action->isSeparator() ? QStringLiteral("—")
                       : action->menu()      ? action->text() + QStringLiteral(" ›")
                                             : action->text());
        return result;
    }

    // The entry of a menu as it opens; null when it has none of that title.
    static QAction* entry(QMenu& menu, const QString& title) {
        emit menu.aboutToShow();
        for (QAction* action : menu.actions())
            if (action->text() == title) return action;
        return nullptr;
    }

    // The text of the label with the object name inside `widget` (a clamped label's whole text);
    // "<none>" when there is none.
    static QString labelText(const QWidget& widget, const char* name) {
        const auto* label = widget.findChild<QLabel*>(QLatin1String(name));
        if (const auto* text = qobject_cast<const TextLabel*>(label)) return text->fullText();
        return label ? label->text() : QStringLiteral("<none>");
    }
};

}  // namespace tessora::test
