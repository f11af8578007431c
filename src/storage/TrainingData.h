#pragma once

#include <QHash>
#include <QString>
#include <vector>

#include "storage/TermFeatures.h"

namespace tessora {

// One filed document the classifier learns from.
struct TrainingDoc {
    qint64 id = 0;
    qint64 folderID = 0;
    QString name;
    std::vector<TermFrequency> terms;  // its stored features
};

// Everything the classifier's model is learnt from.
struct TrainingData {
    std::vector<TrainingDoc> documents;  // ascending by id
    QHash<qint32, QString> termStrings;  // every term of the library
    QHash<qint64, QString> folderNames;  // the name of every group
    QHash<qint64, QString> folderPaths;  // the path of every group
};

}  // namespace tessora
