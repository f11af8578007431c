#include "text/Stopwords.h"

namespace tessora::Stopwords {

namespace {

template <size_t N>
QSet<QString> makeSet(const char* const (&words)[N]) {
    QSet<QString> set;
    set.reserve(qsizetype(N));
    for (const char* word : words) set.insert(QString::fromUtf8(word));
    return set;
}

// In the order of the source list.
const char* const kGerman[] = {
    "aber",      "alle",      "allem",    "allen",     "aller",    "alles",    "als",       "also",
    "am",        "an",        "ander",    "andere",    "anderem",  "anderen",  "anderer",   "anderes",
    "anderm",    "andern",    "anders",   "auch",      "auf",      "aus",      "bei",       "beim",
    "bin",       "bis",       "bist",     "da",        "damit",    "dann",     "der",       "den",
    "des",       "dem",       "die",      "das",       "dass",     "derselbe", "derselben", "denselben",
    "desselben", "demselben", "dieselbe", "dieselben", "dasselbe", "dazu",     "dein",      "deine",
    "deinem",    "deinen",    "deiner",   "deines",    "denn",     "derer",    "dessen",    "dich",
    "dir",       "du",        "dies",     "diese",     "diesem",   "diesen",   "dieser",    "dieses",
    "doch",      "dort",      "durch",    "ein",       "eine",     "einem",    "einen",     "einer",
    "eines",     "einig",     "einige",   "einigem",   "einigen",  "einiger",  "einiges",   "einmal",
    "er",        "ihn",       "ihm",      "es",        "etwas",    "euer",     "eure",      "eurem",
    "euren",     "eurer",     "eures",    "für",       "gegen",    "gewesen",  "hab",       "habe",
    "haben",     "hat",       "hatte",    "hatten",    "hier",     "hin",      "hinter",    "ich",
    "mich",      "mir",       "ihr",      "ihre",      "ihrem",    "ihren",    "ihrer",     "ihres",
    "euch",      "im",        "in",       "indem",     "ins",      "ist",      "jede",      "jedem",
    "jeden",     "jeder",     "jedes",    "jene",      "jenem",    "jenen",    "jener",     "jenes",
    "jetzt",     "kann",      "kein",     "keine",     "keinem",   "keinen",   "keiner",    "keines",
    "können",    "könnte",    "machen",   "man",       "manche",   "manchem",  "manchen",   "mancher",
    "manches",   "mein",      "meine",    "meinem",    "meinen",   "meiner",   "meines",    "mit",
    "muss",      "musste",    "nach",     "nicht",     "nichts",   "noch",     "nun",       "nur",
    "ob",        "oder",      "ohne",     "sehr",      "sein",     "seine",    "seinem",    "seinen",
    "seiner",    "seines",    "selbst",   "sich",      "sie",      "ihnen",    "sind",      "so",
    "solche",    "solchem",   "solchen",  "solcher",   "solches",  "soll",     "sollte",    "sondern",
    "sonst",     "über",      "um",       "und",       "uns",      "unsere",   "unserem",   "unseren",
    "unser",     "unseres",   "unter",    "viel",      "vom",      "von",      "vor",       "während",
    "war",       "waren",     "warst",    "was",       "weg",      "weil",     "weiter",    "welche",
    "welchem",   "welchen",   "welcher",  "welches",   "wenn",     "werde",    "werden",    "wie",
    "wieder",    "will",      "wir",      "wird",      "wirst",    "wo",       "wollen",    "wollte",
    "würde",     "würden",    "zu",       "zum",       "zur",      "zwar",     "zwischen",  "seite",
    "seiten",    "sowie",     "bzw",      "ggf",       "usw",      "inkl",     "exkl",      "bzgl",
    "laut",      "gemäß",     "gem",      "pro",       "contra",   "nr",       "abs",       "art",
    "tel",       "fax",       "mail",     "email",     "www",      "http",     "https",     "com",
    "de",        "deren",     "wobei",    "dadurch",   "daher",    "deshalb",  "dennoch",   "jedoch",
    "bereits",   "immer",     "seit",     "erst",      "eben",     "halt",     "mal",       "ja",
    "nein",
};

const char* const kEnglish[] = {
    "the",    "and",   "for",   "are",     "but",      "not",       "you",   "all",    "any",     "can",
    "had",    "her",   "was",   "one",     "our",      "out",       "day",   "get",    "has",     "him",
    "his",    "how",   "its",   "may",     "new",      "now",       "old",   "see",    "two",     "who",
    "did",    "she",   "use",   "way",     "will",     "with",      "from",  "this",   "that",    "have",
    "they",   "been",  "than",  "them",    "then",     "some",      "what",  "when",   "where",   "which",
    "while",  "there", "their", "these",   "those",    "into",      "over",  "also",   "more",    "most",
    "such",   "only",  "own",   "same",    "too",      "very",      "just",  "should", "could",   "would",
    "about",  "after", "again", "against", "because",  "before",    "being", "below",  "between", "both",
    "during", "each",  "few",   "further", "here",     "once",      "other", "under",  "until",   "off",
    "per",    "via",   "page",  "pages",   "document", "documents",
};

}  // namespace

// Function-local statics: built once on first use, safe against concurrent first calls.
const QSet<QString>& german() {
    static const QSet<QString> set = makeSet(kGerman);
    return set;
}

const QSet<QString>& english() {
    static const QSet<QString> set = makeSet(kEnglish);
    return set;
}

const QSet<QString>& all() {
    static const QSet<QString> set = german() + english();
    return set;
}

}  // namespace tessora::Stopwords
