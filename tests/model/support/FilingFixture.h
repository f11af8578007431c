#pragma once

#include "model/support/ModelFixture.h"

namespace tessora::test {

// A model on a library that the classifier can learn from: three groups with their own vocabularies,
// "Steuern" and "Haus" with three filed documents each, "Auto" with two (too few to be filed by
// confidence).
struct FilingFixture : ModelFixture {
    static TermCounts taxTerms() {
        return {{"steuer", 3}, {"finanzamt", 2}, {"bescheid", 2}, {"einkommen", 1}, {"erklaerung", 1}};
    }
    static TermCounts homeTerms() {
        return {{"miete", 3}, {"vermieter", 2}, {"wohnung", 2}, {"nebenkosten", 1}, {"heizung", 1}};
    }
    static TermCounts carTerms() {
        return {{"kfz", 3}, {"werkstatt", 2}, {"reifen", 2}, {"inspektion", 1}, {"versicherung", 1}};
    }
    // The terms of both, counted together.
    static TermCounts mixed(TermCounts a, const TermCounts& b) {
        for (auto it = b.cbegin(); it != b.cend(); ++it) a[it.key()] += it.value();
        return a;
    }

    qint64 taxes = 0, home = 0, car = 0;

    // Opens the library and files the documents the classifier learns from; each filed document leaves
    // out another word of its group's vocabulary.
    // Nothing is imported or recognised by itself after an activation.
    void keepQuiet() {
        AppSettings& settings = *model->settings();
        settings.setAutoImportOnLaunch(false);
        settings.setAutoOCREnabled(false);
        settings.setOcrOnLaunch(false);
    }

    void openFilingLibrary(const QString& name = QStringLiteral("Bibliothek")) {
        keepQuiet();
        openLibrary(name);
        taxes = addGroup("Steuern");
        home = addGroup("Haus");
        car = addGroup("Auto");
        const auto fileThree = [&](qint64 group, const TermCounts& terms, int count) {
            for (int i = 0; i < count; ++i) {
                TermCounts variant = terms;
                QStringList words = variant.keys();  // in the hash's order, which changes between runs
                words.sort();
                variant.remove(words.at(i));
                addDocument({.name = QStringLiteral("Gelernt %1").arg(i),
                             .state = DocumentState::filed,
                             .folder = group,
                             .terms = variant});
            }
        };
        fileThree(taxes, taxTerms(), 3);
        fileThree(home, homeTerms(), 3);
        fileThree(car, carTerms(), 2);
    }

    qint64 addInbox(const QString& name, const TermCounts& terms) {
        return addDocument({.name = name, .terms = terms});
    }

    // What the classifier says now about the stored features of a document.
    ClassificationResult classify(qint64 id) { return model->classifier()->classify(library->features(id)); }

    std::optional<LibraryDocument> stored(qint64 id) { return library->document(id); }
};

}  // namespace tessora::test
