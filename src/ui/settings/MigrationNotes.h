#pragma once

#include <QStringList>
#include <QWidget>

// The per-document notes of a take-over's report, one wrapping line each in the caption font and the
// secondary colour, in their order, 3 pixels apart; the migration sheet and the migration tab show them
// alike. Empty without lines. GUI thread only.
namespace tessora {

class MigrationNotes : public QWidget {
    Q_OBJECT

public:
    explicit MigrationNotes(QWidget* parent = nullptr);

    // Replaces the lines shown.
    void setLines(const QStringList& lines);
    QStringList lines() const;
};

}  // namespace tessora
