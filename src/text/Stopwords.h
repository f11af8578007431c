#pragma once

#include <QSet>
#include <QString>

namespace tessora::Stopwords {

// Lower-case German words left out of the term features (umlauts and ß precomposed): 273 words.
const QSet<QString>& german();
// Lower-case English words left out of the term features: 96 words.
const QSet<QString>& english();
// The union of both (366 words); the only set the tokenizer consults.
const QSet<QString>& all();

}  // namespace tessora::Stopwords
