#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "model/AppState.h"

namespace tessora {

// The small steps that several of the model's files share, built on its public members alone. Each is
// defined in the file named beside it; all of them belong to the GUI thread and none throws.

// Whether `library` is the open one: what was asked for in a library acts only there (AppState.cpp).
bool isOpen(const AppState& model, const std::weak_ptr<Library>& library);
// checkpoint() of the open library, when one is open (AppState.cpp).
void checkpointLibrary(const AppState& model);
// Tells, as an alert after `done` (the toast's sentence, e.g. "Sicherung erstellt: …"), which
// documents have no file in the library and so only their data in what was written (`kept`: "in der
// Sicherung"). Names up to five in the text, every one in the details. Nothing when `names` is empty
// (AppState.cpp).
void reportDocumentsWithoutFile(AppState& model, const QString& done, const QStringList& names,
                                const QString& kept);
// The ids of the model's listedDocuments() (AppStateLists.cpp).
AppState::DocumentIDs listedIDs(const AppState& model);
// " · " and the model's cutSelectionNote(selected) for the end of a command's notice; empty when the
// note is (AppStateLists.cpp).
QString cutSelectionSuffix(const AppState& model, qint64 selected);
// The one folder chosen in the model's open panel for folders only; empty when cancelled. The panel
// starts in `startFolder`, or the nearest folder above it that exists, else in the home folder
// (AppStateBlockingWork.cpp).
QString chooseFolder(const AppState& model, const QString& message, const QString& prompt,
                     std::optional<QString> startFolder = std::nullopt);

}  // namespace tessora
