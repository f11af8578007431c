#pragma once

#include <QWidget>
#include <optional>
#include <vector>

#include "model/AppState.h"
#include "storage/ClassificationRecords.h"
#include "storage/DocumentRecords.h"

class QPropertyAnimation;
class QPushButton;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace tessora {

class ConfidenceBadge;
class TextLabel;

// The strip above the preview of an inbox document: where the classifier would file it, with its
// confidence badge, "Ablegen" into that group, "Ablegen in …" through the group picker when there is no
// suggestion, the menu "Andere Gruppe" and the unfoldable reasons of the suggestion.
//
// The banner computes nothing: the document pane hands it the document and the suggestion result it
// holds for the document under the current model generation (absent while that is computed, before the
// first rebuild and when there is none). Only the result's first suggestion is shown. The unfolded
// reasons stay unfolded when the banner is pointed at another document or gets a new result. The banner is
// as tall in each of its states, and unfolded reasons keep their room while a result is being computed
// again for the same document, so that nothing moves under the pointer without the user's act.
//
// Ctrl+Return is the shortcut of the menu command that accepts the selected document's suggestion; the
// banner names it in the tooltip of "Ablegen", written as the menu writes it, and registers no shortcut
// of its own. Every action is one
// call of the model. The model must outlive the banner. GUI thread only.
class SuggestionBanner : public QWidget {
    Q_OBJECT

public:
    SuggestionBanner(AppState& state, const LibraryDocument& document, QWidget* parent = nullptr);

    // The pane's fresh value of the document (after a reload or a move of the selection); the banner
    // files by its id.
    void setDocument(const LibraryDocument& document);
    const LibraryDocument& document() const { return document_; }
    void setResult(std::optional<ClassificationResult> result);
    const std::optional<ClassificationResult>& result() const { return result_; }
    bool reasonsShown() const { return showReasons_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The first suggestion of the result, the only one the banner shows.
    const FilingSuggestion* topSuggestion() const;
    // Brings every row in line with the result, the model's rebuild state and the threshold.
    void refresh();
    void showReasonLines(const std::vector<SuggestionReason>& reasons);
    // The reasons' row keeps the height it has now, also while hidden; or gives it up.
    void holdReasonsRoom(bool hold);
    void toggleReasons();
    void fileInto(qint64 folderID);
    void pickGroup();

    AppState& state_;
    LibraryDocument document_;
    std::optional<ClassificationResult> result_;
    bool showReasons_ = false;

    // The headline's end: the top suggestion's path and badge, or the note while the model is learnt or
    // when there is no suggestion.
    QStackedLayout* headlineEnd_;
    QWidget* suggested_;
    TextLabel* path_;
    ConfidenceBadge* badge_;
    QWidget* learning_;
    QWidget* unsuggested_;
    // "Ablegen" or "Ablegen in …".
    QStackedLayout* filing_;
    QPushButton* file_;
    QPushButton* pick_;
    QToolButton* otherGroup_;
    QPushButton* reasonsToggle_;
    QWidget* reasonsRow_;
    QVBoxLayout* reasonLines_;
    std::vector<SuggestionReason> shownReasons_;
    QPropertyAnimation* reasonsAnimation_;
};

}  // namespace tessora
