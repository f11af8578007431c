#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "model/AppState.h"
#include "storage/ClassificationRecords.h"
#include "storage/DocumentRecords.h"

class QPropertyAnimation;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tessora {

class ConfidenceBadge;
class ElidedLabel;
class TextLabel;

// The strip above the preview of an inbox document: where the classifier would file it, with its
// confidence badge, "Ablegen" into that group, "Ablegen in …" through the group picker when there is no
// suggestion, the menu "Andere Gruppe" and the unfoldable reasons of the suggestion.
//
// The banner asks the model for the document's suggestion itself, keyed by the document's id and the
// model generation ("42-3"): when it is made, whenever setDocument() brings another id, and whenever the
// generation changes. A new key empties the shown result at once; an answer that arrives for an older
// key is dropped, so it can never stand in another document's banner. Only inbox documents are asked
// about, and none before the first model rebuild (generation 0). The unfolded reasons stay unfolded when
// the banner is pointed at another document or gets a new result.
//
// Ctrl+Return is the shortcut of the menu command that accepts the selected document's suggestion; the
// banner names it in the tooltip of "Ablegen" and registers no shortcut of its own. Every action is one
// call of the model. The model must outlive the banner. GUI thread only.
class SuggestionBanner : public QWidget {
    Q_OBJECT

public:
    using Answer = std::function<void(std::optional<ClassificationResult>)>;
    // How the banner asks for a suggestion; AppState::suggestionResult unless a test stands in.
    using SuggestionSource = std::function<void(const LibraryDocument&, QObject* context, Answer)>;

    SuggestionBanner(AppState& state, const LibraryDocument& document, QWidget* parent = nullptr,
                     SuggestionSource source = {});

    // The pane's fresh value of the document (after a reload or a move of the selection). Asks again when
    // the key changes, or when the document has come (back) into the inbox.
    void setDocument(const LibraryDocument& document);
    const LibraryDocument& document() const { return document_; }
    // The answer for the current key; absent while it is asked for, when there is none, and for
    // documents outside the inbox.
    const std::optional<ClassificationResult>& result() const { return result_; }
    // The document's id and the model generation joined by "-".
    QString suggestionKey() const;
    bool reasonsShown() const { return showReasons_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void askForSuggestion();
    // The first suggestion of the result, the only one the banner shows.
    const FilingSuggestion* topSuggestion() const;
    // Brings every row in line with the result, the model's rebuild state and the threshold.
    void refresh();
    void showReasonLines(const std::vector<SuggestionReason>& reasons);
    void toggleReasons();
    void fileInto(qint64 folderID);
    void pickGroup();

    AppState& state_;
    LibraryDocument document_;
    SuggestionSource source_;
    std::optional<ClassificationResult> result_;
    QString askedKey_;
    quint64 askSerial_ = 0;  // the latest question; answers to older ones are dropped
    bool showReasons_ = false;

    ElidedLabel* path_;
    ConfidenceBadge* badge_;
    TextLabel* status_;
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
