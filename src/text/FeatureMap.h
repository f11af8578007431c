#pragma once

#include <QHash>
#include <QString>

namespace tessora {

// A document's term features: every term (a lower-case word, or "b:" followed by two neighbouring
// words separated by one blank) with its positive weight, and the number of body tokens counted.
struct FeatureMap {
    QHash<QString, int> terms;
    qint64 tokenCount = 0;
};

}  // namespace tessora
