// The inspector's editing copies and their saves. The copies follow the fields as the user edits them;
// the fields' change signals while the copies are shown (showingCopies_) change nothing, so a copy keeps
// the stored value exactly (a comment's line ends, a date's time of day). Every write goes to the
// library the document was given in, and only while that library is still the open one: a document of
// a library that was closed or replaced is never written into the next one, whose ids mean other
// documents.
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <exception>

#include "model/ModelTasks.h"
#include "platform/Unicode.h"
#include "ui/detail/DetailControls.h"
#include "ui/detail/DocumentFacts.h"
#include "ui/detail/DocumentInfoView.h"

namespace tessora {

void DocumentInfoView::connectCopies() {
    const auto edited = [this](auto change) {
        return [this, change](auto&&... value) {
            if (showingCopies_) return;
            change(value...);
            showSaveButtons();
        };
    };
    connect(nameField_, &QLineEdit::textChanged, this,
            edited([this](const QString& text) { copies_.name = text; }));
    connect(tagsField_, &QLineEdit::textChanged, this, edited([this](const QString& text) {
                copies_.tagsText = text;
                if (copies_.tagsChanged(document_)) scheduleAutosave();
            }));
    connect(commentEditor_, &QPlainTextEdit::textChanged, this, [this] { fitCommentEditor(); });
    connect(commentEditor_, &QPlainTextEdit::textChanged, this, edited([this] {
                const QString typed = commentEditor_->toPlainText();
                copies_.comment = typed == commentAsShown_ ? shownComment_ : typed;
                if (copies_.commentChanged(document_)) scheduleAutosave();
            }));
    connect(correspondentField_, &QLineEdit::textChanged, this,
            edited([this](const QString& text) { copies_.correspondent = text; }));
    connect(documentTypeField_, &QLineEdit::textChanged, this,
            edited([this](const QString& text) { copies_.documentType = text; }));
    connect(hasDocDateToggle_, &QCheckBox::toggled, this, edited([this](bool on) {
                copies_.hasDocDate = on;
                datePicker_->setVisible(on);
            }));
    connect(datePicker_, &QDateEdit::dateChanged, this,
            edited([this](const QDate& day) { copies_.chooseDay(day); }));
}

// ---- Where writes go ----

DocumentInfoView::Origin DocumentInfoView::currentOrigin() const {
    return {state_.library(), state_.library() != nullptr};
}

bool DocumentInfoView::sameOrigin(const Origin& a, const Origin& b) {
    return a.hadLibrary == b.hadLibrary && !a.library.owner_before(b.library) &&
           !b.library.owner_before(a.library);
}

DocumentInfoView::Target DocumentInfoView::targetOf(const Origin& origin) const {
    const AppState::LibraryPtr& open = state_.library();
    if (!origin.hadLibrary) return {open == nullptr, nullptr};
    AppState::LibraryPtr library = origin.library.lock();
    if (!library || library != open) return {};
    return {true, std::move(library)};
}

// ---- Saving on request ----

void DocumentInfoView::saveName() {
    const Target target = targetOf(origin_);
    if (writeName(document_, target, copies_.name)) state_.reloadOnPool();
}

void DocumentInfoView::saveTags() {
    const Target target = targetOf(origin_);
    if (writeTags(document_, target, copies_.tagsText)) state_.reloadOnPool();
}

void DocumentInfoView::saveComment() { writeComment(document_, targetOf(origin_), copies_.comment); }

void DocumentInfoView::saveDocumentData() {
    const Target target = targetOf(origin_);
    // Without a library there is nothing to reload for.
    if (target.library && writeDocumentData(document_, target, copies_)) state_.reloadOnPool();
}

bool DocumentInfoView::writeName(const LibraryDocument& document, const Target& target, const QString& name) {
    if (!target.allowed) return false;
    if (target.library) {
        try {
            target.library->rename(document.id, name);
        } catch (const std::exception& error) {
            state_.setErrorMessage(describe(error));
            return false;
        }
    }
    return true;
}

bool DocumentInfoView::writeTags(const LibraryDocument& document, const Target& target,
                                 const QString& tagsText) {
    if (!target.allowed) return false;
    const QStringList tags = FieldCopies::parsedTags(tagsText);
    if (target.library) {
        Library& library = *target.library;
        try {
            library.db().transaction([&] { library.setTags(document.id, tags); });
        } catch (const std::exception& error) {
            state_.setErrorMessage(describe(error));
            return false;
        }
    }
    return true;
}

bool DocumentInfoView::writeDocumentData(const LibraryDocument& document, const Target& target,
                                         const FieldCopies& copies) {
    if (!target.allowed || !target.library) return false;
    try {
        // The texts as typed; the date as the whole instant, its time of day included.
        target.library->db().run(QStringLiteral("UPDATE documents SET doc_date = ?, correspondent = ?, "
                                                "document_type = ?, modified_at = ? WHERE id = ?"),
                                 {SQLValue(copies.chosenDate()), copies.correspondent, copies.documentType,
                                  FieldCopies::now(), document.id});
    } catch (const std::exception& error) {
        state_.setErrorMessage(describe(error));
        return false;
    }
    return true;
}

void DocumentInfoView::writeComment(const LibraryDocument& document, const Target& target,
                                    const QString& comment) {
    if (target.allowed) state_.updateComment(document, comment);
}

// ---- Saving by itself ----

void DocumentInfoView::scheduleAutosave() {
    cancelAutosave();
    autosaveTask_ = runAfter(this, state_.timings().inspectorAutosave, [this, id = document_.id] {
        if (live_ && document_.id == id && !savingEdits_)
            savePendingEdits(document_, origin_, PendingEdits::tagsAndComment);
    });
}

void DocumentInfoView::cancelAutosave() {
    if (autosaveTask_) autosaveTask_->cancel();
}

void DocumentInfoView::savePendingEdits(LibraryDocument document, const Origin& origin, PendingEdits which) {
    // The copies as they are now: the lists read again afterwards may hand over another document, whose
    // values then replace the copies.
    const FieldCopies copies = copies_;
    const Target target = targetOf(origin);
    const bool outer = std::exchange(savingEdits_, true);
    // Each copy is saved on its own, also when another one failed; a blank name is left unsaved, as
    // its button is never offered for it.
    bool reload = false;
    const bool all = which == PendingEdits::all;
    if (all && copies.nameCanBeSaved(document)) reload |= writeName(document, target, copies.name);
    if (copies.tagsChanged(document)) reload |= writeTags(document, target, copies.tagsText);
    if (all && copies.metadataChanged(document)) reload |= writeDocumentData(document, target, copies);
    // Before the lists are asked for: the model patches its list with the comment itself, and a patch
    // after the request would make the lists read on the pool older than what is shown.
    if (copies.commentChanged(document)) writeComment(document, target, copies.comment);
    if (reload) state_.reloadOnPool();
    savingEdits_ = outer;
}

void DocumentInfoView::libraryWillClose() {
    // The last moment the library takes writes: quitting, switching to another library, a restore.
    cancelAutosave();
    const bool wasLive = std::exchange(live_, false);
    if (wasLive && !savingEdits_) savePendingEdits(document_, origin_, PendingEdits::all);
}

// ---- Actions that take effect at once ----

void DocumentInfoView::moveToInbox() {
    const Target target = targetOf(origin_);
    if (!target.allowed) return;
    if (target.library) {
        Library& library = *target.library;
        try {
            library.db().transaction([&] { library.move(document_.id, std::nullopt, DocumentState::inbox); });
        } catch (const std::exception&) {
            // Dropped: the reload shows the document where it still lies.
        }
    }
    state_.reloadOnPool();
    state_.rebuildModel();
}

void DocumentInfoView::fileInto(qint64 folderID) {
    if (targetOf(origin_).allowed) state_.file(document_.id, folderID);
}

void DocumentInfoView::rate(int star) {
    const Target target = targetOf(origin_);
    if (!target.allowed) return;
    if (target.library) {
        try {
            // The star of the current rating clears it.
            const int rating = star == document_.rating ? 0 : star;
            target.library->setRating(document_.id, rating);
            // Shown at once, so that a second click before the lists come back acts on it.
            document_.rating = rating;
            rating_->setRating(rating);
        } catch (const std::exception&) {
            // Dropped: the reload shows the rating as stored.
        }
    }
    state_.reloadOnPool();
}

void DocumentInfoView::loadFullText() {
    const quint64 read = ++textRead_;
    fullText_.clear();
    fullTextLoaded_ = false;
    const Target target = targetOf(origin_);
    if (!target.allowed || !target.library) {
        fullTextLoaded_ = true;
        return;
    }
    // A failed read leaves its text in the library's last error and shows as no text. The model is the
    // receiver, so that closing the library waits for the read.
    runInBackground(
        TaskPriority::userInitiated, &state_,
        [library = target.library, id = document_.id] {
            return unicode::leftGraphemes(library->documentText(id), DocumentFacts::displayedTextLimit);
        },
        [self = QPointer<DocumentInfoView>(this), read](QString text) {
            if (!self || self->textRead_ != read) return;
            self->fullText_ = std::move(text);
            self->fullTextLoaded_ = true;
            self->showTextDisplay();
        });
}

}  // namespace tessora
