#pragma once

#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "storage/ClassificationRecords.h"
#include "storage/FolderRecords.h"
#include "storage/TermFeatures.h"
#include "storage/TrainingData.h"

namespace tessora {

// Learns from the filed documents which group a document belongs to, and proposes groups with
// their reasons. The model is rebuilt whole from training data and never changed once installed;
// the lock is held only to advance the generation counter, to install a model and to take a
// reference to the current one, so rebuilds and classifications run in parallel on any thread.
class Classifier {
public:
    struct Model;

    Classifier();
    ~Classifier();
    Classifier(const Classifier&) = delete;
    Classifier& operator=(const Classifier&) = delete;

    // Learns a new model from the training documents and the library's fixed rules. Each rebuild
    // takes the next generation (1, 2, 3 …) when it starts; its model is installed only when it is
    // newer than the installed one, so a rebuild that finishes after a newer one leaves that in
    // place. The figures are those of the model built, installed or not.
    ModelStats rebuild(const TrainingData& data, const std::vector<FilingRule>& rules);

    // The groups proposed for a document with these term counts (at most four, best first, each
    // with at most six reasons), with the generation of the model used (0 without a model).
    ClassificationResult classify(const std::vector<TermFrequency>& terms) const;

    // The words most typical of a group in the current model, most typical first.
    QStringList learnedKeywords(qint64 folderID, qsizetype limit) const;

    // Tests only: called by rebuild with its generation after the model is built, before it is
    // offered for installation.
    void setBeforeInstallForTesting(std::function<void(qint64 generation)> hook);

private:
    std::shared_ptr<const Model> currentModel() const;

    mutable std::mutex lock_;
    std::shared_ptr<const Model> model_;
    qint64 generationCounter_ = 0;
    std::function<void(qint64)> beforeInstall_;
};

}  // namespace tessora
