#pragma once

#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "model/AppState.h"
#include "model/TaskHandle.h"
#include "storage/DocumentRecords.h"
#include "ui/detail/FieldCopies.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace tessora {

class FilledBox;
class TextLabel;
class FullTextView;
class InspectorSection;
class PlacementButton;
class RatingStars;
class TagChips;
class TrailingButton;

// The narrow column beside the document pane that shows and edits the metadata of one document: where
// it is filed, its name, tags, comment, rating, document data (sender, type, date), the stored file's
// facts, the quality of its text recognition, its extracted text, and three file actions. It is exactly
// columnWidth wide and scrolls vertically.
//
// The fields of name, tags, comment and document data show editing copies (FieldCopies), refreshed
// from the document when the inspector is shown and when it is given another document; a reload of the
// same document leaves the copies the user changed alone, and the others show the value stored now
// (FieldCopies::follow), so that a save never writes back what the user did not set. Each copy that differs from the stored value shows its save button.
// The name is saved by its button or Return, the tags by their button or Return, the comment by its
// button, the document data by its button or Return in the sender or type field. The tags and the
// comment are also saved by themselves model timings' inspectorAutosave after their last edit. Every
// copy that differs (a name only when it is not blank) is saved when the inspector is hidden, when it
// is given another document (for the previous one, before the new copies appear) and when the model is
// about to close the library (AppState::libraryWillClose), so no edit is lost to another selection, a
// quit, a switch of library or a restore.
//
// Writes go to the library the document was given in, and only while that library is still the open
// one: the move to the inbox, the rating, name, tags and document data directly on the library (then
// AppState::reloadOnPool()), the comment through AppState::updateComment(); failures of saving reach
// AppState::errorMessage, failures of the move and the rating are dropped. With no library open at all,
// saves do what the model does without one (a reload, the comment patched into the list).
//
// The extracted text is read on a background pool when its toggle is switched on, and at most
// DocumentFacts::displayedTextLimit characters of it are shown.
//
// GUI thread only; the model must outlive the inspector.
class DocumentInfoView : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int columnWidth = 280;

    DocumentInfoView(AppState& state, const LibraryDocument& document, QWidget* parent = nullptr);
    ~DocumentInfoView() override;

    // The detail pane hands over its document after every reload. The same document (same id, same
    // library) refreshes what shows the stored values; another one first saves the pending tags and
    // comment of the previous document, then refreshes the copies (while shown).
    void setDocument(const LibraryDocument& document);
    const LibraryDocument& document() const { return document_; }
    const FieldCopies& copies() const { return copies_; }
    // The displayed extracted text; empty until it has been read.
    const QString& fullText() const { return fullText_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Which library a document was given in: writes for it go there and nowhere else.
    struct Origin {
        std::weak_ptr<Library> library;
        bool hadLibrary = false;
    };
    // Where a document's writes go: `allowed` false when its library is no longer the open one (closed
    // or replaced); else `library`, which is null when none was open then and none is open now.
    struct Target {
        bool allowed = false;
        AppState::LibraryPtr library;
    };

    // Building (DocumentInfoView.cpp).
    void buildSections(QVBoxLayout* column);
    InspectorSection* section(QVBoxLayout* column, const QString& title);
    void buildPlacement(QVBoxLayout* column);
    void buildTextFields(QVBoxLayout* column);
    void buildRating(QVBoxLayout* column);
    void buildDocumentData(QVBoxLayout* column);
    void buildMetadata(QVBoxLayout* column);
    void buildOCRQuality(QVBoxLayout* column);
    void buildText(QVBoxLayout* column);
    void buildActions(QVBoxLayout* column);
    void fillPlacementMenu();
    void connectCopies();
    void fitCommentEditor();

    // What the inspector shows (DocumentInfoView.cpp).
    void sync();
    // The copies in their fields; with `shown`, the copies the fields show now, only those that differ.
    void showCopies(const FieldCopies* shown = nullptr);
    void showStoredValues();
    void showSaveButtons();
    void showTextDisplay();

    // Editing and saving (DocumentInfoSaving.cpp).
    Origin currentOrigin() const;
    static bool sameOrigin(const Origin& a, const Origin& b);
    Target targetOf(const Origin& origin) const;
    void saveName();
    void saveTags();
    void saveComment();
    void saveDocumentData();
    // The writes of the copies to the document, without the reload that follows them: whether the
    // caller reloads (written, or no library open); a failure is in AppState::errorMessage.
    bool writeName(const LibraryDocument& document, const Target& target, const QString& name);
    // The parsed tags in one transaction.
    bool writeTags(const LibraryDocument& document, const Target& target, const QString& tagsText);
    // Date, sender and type in one statement; false without a library.
    bool writeDocumentData(const LibraryDocument& document, const Target& target, const FieldCopies& copies);
    void writeComment(const LibraryDocument& document, const Target& target, const QString& comment);
    void scheduleAutosave();
    void cancelAutosave();
    // Which copies an automatic save writes: the autosave only those it was started for.
    enum class PendingEdits { tagsAndComment, all };
    // Saves the copies that differ from `document`, in its library, then reloads once.
    void savePendingEdits(LibraryDocument document, const Origin& origin, PendingEdits which);
    void moveToInbox();
    void fileInto(qint64 folderID);
    void rate(int star);
    void loadFullText();
    void libraryWillClose();

    AppState& state_;
    LibraryDocument document_;
    Origin origin_;
    FieldCopies copies_;
    bool showText_ = false;
    QString fullText_;
    bool fullTextLoaded_ = false;
    // Each read of the text gets a new number; an answer for an older number is dropped.
    quint64 textRead_ = 0;
    std::optional<TaskHandle> autosaveTask_;
    // Between being shown (the copies synced) and being hidden: only then are the copies the user's
    // edits of document_, which the automatic saves may write.
    bool live_ = false;
    // Set while pending edits are written: a document change or a hiding caused by the
    // reload in between saves nothing more, the running save writes what it took.
    bool savingEdits_ = false;
    // The comment copy as last shown, and the editor's text for it: the editor turns line ends and
    // no-break spaces into its own, so its text stands for the copy exactly while it reads like this.
    QString shownComment_;
    QString commentAsShown_;
    // Set while the copies are written into the fields, so that their change signals change nothing.
    bool showingCopies_ = false;

    // The controls.
    PlacementButton* placement_ = nullptr;
    QMenu* placementMenu_ = nullptr;
    QLineEdit* nameField_ = nullptr;
    TrailingButton* saveNameRow_ = nullptr;
    QLineEdit* tagsField_ = nullptr;
    TrailingButton* saveTagsRow_ = nullptr;
    TagChips* tagChips_ = nullptr;
    QPlainTextEdit* commentEditor_ = nullptr;
    TrailingButton* saveCommentRow_ = nullptr;
    RatingStars* rating_ = nullptr;
    QLineEdit* correspondentField_ = nullptr;
    QLineEdit* documentTypeField_ = nullptr;
    QCheckBox* hasDocDateToggle_ = nullptr;
    // The document whose OCR quality keeps its room while it is hidden (one whose OCR ran while shown).
    std::optional<qint64> ocrRoomFor_;
    QDateEdit* datePicker_ = nullptr;
    TrailingButton* saveDocumentDataRow_ = nullptr;
    std::vector<std::pair<QLabel*, TextLabel*>> metadataRows_;
    QWidget* metadataSourceIDRow_ = nullptr;
    InspectorSection* ocrSection_ = nullptr;
    QWidget* ocrMeasured_ = nullptr;
    QProgressBar* ocrConfidenceBar_ = nullptr;
    QLabel* ocrPercent_ = nullptr;
    QLabel* ocrNote_ = nullptr;
    QLabel* ocrCharacters_ = nullptr;
    QCheckBox* showTextToggle_ = nullptr;
    FilledBox* textBox_ = nullptr;
    FullTextView* textDisplay_ = nullptr;
};

}  // namespace tessora
