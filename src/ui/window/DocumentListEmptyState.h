#pragma once

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

#include "model/AppState.h"
#include "ui/window/TextLabel.h"

namespace tessora {

// What the document list shows in place of an empty list: a search without hits, the first-run panel
// of a library without documents, an empty inbox, an empty trash, or an empty scope of another kind,
// each with its symbol, title, description and buttons. refresh() follows the model. GUI thread only.
class UnavailableView;

class DocumentListEmptyState : public QStackedWidget {
    Q_OBJECT

public:
    enum class Case { noHits, onboarding, emptyInbox, emptyTrash, noDocuments };

    explicit DocumentListEmptyState(AppState& state, QWidget* parent = nullptr);
    void refresh();

    // The first that holds: a search runs; no document lies outside the trash; the scope is the inbox
    // (or none), the trash, anything else.
    static Case caseFor(const AppState& state);
    // The import folder as a plain path, as the texts show it.
    static QString importFolder(const AppState& state);

private:
    AppState& state_;
    UnavailableView* unavailable_ = nullptr;
    QPushButton* resetSearch_ = nullptr;
    QPushButton* checkImportFolder_ = nullptr;
    QPushButton* importFiles_ = nullptr;
    QWidget* onboarding_ = nullptr;
    TextLabel* onboardingFolder_ = nullptr;
};

}  // namespace tessora
