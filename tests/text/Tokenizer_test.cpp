#include "text/Tokenizer.h"

#include <gtest/gtest.h>

#include "text/Stopwords.h"

using namespace tessora;

namespace {

QString repeated(const QString& piece, int count) {
    QString out;
    for (int i = 0; i < count; ++i) out += piece;
    return out;
}

// Distinct words of letters only that are no stop words: "zq" followed by three letters.
QString word(int index) {
    QString w = "zq";
    for (int i = 0; i < 3; ++i) {
        w += QChar('a' + index % 26);
        index /= 26;
    }
    return w;
}

int singleWordKeys(const FeatureMap& map) {
    int count = 0;
    for (auto it = map.terms.cbegin(); it != map.terms.cend(); ++it)
        if (!it.key().startsWith("b:")) ++count;
    return count;
}

// The lists word for word, each word once, in the order of the source list.
const char* const germanStopWords =
    "aber alle allem allen aller alles als also am an ander andere anderem anderen anderer anderes "
    "anderm andern anders auch auf aus bei beim bin bis bist da damit dann der den des dem die das dass "
    "derselbe derselben denselben desselben demselben dieselbe dieselben dasselbe dazu dein deine deinem "
    "deinen deiner deines denn derer dessen dich dir du dies diese diesem diesen dieser dieses doch dort "
    "durch ein eine einem einen einer eines einig einige einigem einigen einiger einiges einmal er ihn "
    "ihm es etwas euer eure eurem euren eurer eures für gegen gewesen hab habe haben hat hatte hatten "
    "hier hin hinter ich mich mir ihr ihre ihrem ihren ihrer ihres euch im in indem ins ist jede jedem "
    "jeden jeder jedes jene jenem jenen jener jenes jetzt kann kein keine keinem keinen keiner keines "
    "können könnte machen man manche manchem manchen mancher manches mein meine meinem meinen meiner "
    "meines mit muss musste nach nicht nichts noch nun nur ob oder ohne sehr sein seine seinem seinen "
    "seiner seines selbst sich sie ihnen sind so solche solchem solchen solcher solches soll sollte "
    "sondern sonst über um und uns unsere unserem unseren unser unseres unter viel vom von vor während "
    "war waren warst was weg weil weiter welche welchem welchen welcher welches wenn werde werden wie "
    "wieder will wir wird wirst wo wollen wollte würde würden zu zum zur zwar zwischen seite seiten "
    "sowie bzw ggf usw inkl exkl bzgl laut gemäß gem pro contra nr abs art tel fax mail email www http "
    "https com de deren wobei dadurch daher deshalb dennoch jedoch bereits immer seit erst eben halt mal "
    "ja nein";
const char* const englishStopWords =
    "the and for are but not you all any can had her was one our out day get has him his how its may new "
    "now old see two who did she use way will with from this that have they been than them then some "
    "what when where which while there their these those into over also more most such only own same too "
    "very just should could would about after again against because before being below between both "
    "during each few further here once other under until off per via page pages document documents";

QSet<QString> wordsOf(const char* list) {
    const QStringList words = QString::fromUtf8(list).split(' ');
    return QSet<QString>(words.begin(), words.end());
}

// The words of a set, sorted and joined by blanks, for readable comparisons.
std::string listed(const QSet<QString>& words) {
    QStringList sorted(words.begin(), words.end());
    sorted.sort();
    return sorted.join(' ').toStdString();
}

}  // namespace

TEST(Stopwords, SetsHoldExactlyTheirWords) {
    const QSet<QString> german = wordsOf(germanStopWords), english = wordsOf(englishStopWords);
    ASSERT_EQ(german.size(), 273);
    ASSERT_EQ(english.size(), 96);
    EXPECT_EQ(listed(Stopwords::german() - german), "");  // words that should not be there
    EXPECT_EQ(listed(german - Stopwords::german()), "");  // words that are missing
    EXPECT_EQ(listed(Stopwords::english() - english), "");
    EXPECT_EQ(listed(english - Stopwords::english()), "");
    EXPECT_EQ(Stopwords::all().size(), 366);
    EXPECT_EQ(Stopwords::german() + Stopwords::english(), Stopwords::all());
}

TEST(Tokenizer, RawTokensSplitAtEverythingButLettersMarksAndNumbers) {
    EXPECT_EQ(Tokenizer::rawTokens(QString::fromUtf8("E-Mail z.B. 3,14 don't foo_bar Kaffee☕Tasse ÄRGER")),
              QStringList({"e", "mail", "z", "b", "3", "14", "don", "t", "foo", "bar", "kaffee", "tasse",
                           QString::fromUtf8("ärger")}));
    EXPECT_EQ(Tokenizer::rawTokens(""), QStringList());
    // A letter outside the basic plane is one scalar of a token.
    EXPECT_EQ(Tokenizer::rawTokens(QString::fromUtf8("ab𝐀cd-x")),
              QStringList({QString::fromUtf8("ab𝐀cd"), "x"}));
}

TEST(Tokenizer, FiltersByLengthNumbersAndStopWords) {
    const QString nfdMueller = QString::fromUtf8("Mu\xcc\x88ller");
    const QString acute = QString::fromUtf8("e\xcc\x81");  // e + combining acute: one character
    struct Case {
        QString text;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"Hallo Welt", {"hallo", "welt"}},
        {"und der die Rechnung", {"rechnung"}},
        {QString::fromUtf8("für über während gemäß Zahlung"), {"zahlung"}},
        {"the invoice of documents via mail", {"invoice"}},
        {"am an da zu es", {}},
        {repeated("a", 49) + " " + repeated("b", 48), {repeated("b", 48)}},
        {"2024 123 12345 7", {"2024", "12345"}},
        {QString::fromUtf8("²³⁴⁵ ½¼ Ⅻ"), {QString::fromUtf8("²³⁴⁵")}},
        {"ab1 a1 x9y", {"ab1", "x9y"}},
        {QString::fromUtf8("ÄPFEL Müller STRASSE Straße"),
         {QString::fromUtf8("äpfel"), QString::fromUtf8("müller"), "strasse", QString::fromUtf8("straße")}},
        {nfdMueller, {QString::fromUtf8("müller")}},
        {QString::fromUtf8("f\xc3\x9cR"), {}},   // "FÜR" in any case is a stop word
        {QString::fromUtf8("fu\xcc\x88r"), {}},  // also when decomposed
        {repeated(acute, 48) + " " + repeated(acute, 49) + " " + repeated(acute, 2) + " " +
             repeated(acute, 3),
         {repeated(QString::fromUtf8("é"), 48), repeated(QString::fromUtf8("é"), 3)}},
        {"E-Mail-Adresse z.B. 3,1415", {"adresse", "1415"}},
        {QString::fromUtf8("Kaffee☕Tasse 👍🏽 Büro"), {"kaffee", "tasse", QString::fromUtf8("büro")}},
    };
    for (const Case& c : cases) EXPECT_EQ(Tokenizer::tokens(c.text, 100), c.expected) << c.text.toStdString();
    EXPECT_EQ(Tokenizer::tokens("INVOICE Rechnung", 100), Tokenizer::tokens("invoice rechnung", 100));
    EXPECT_EQ(Tokenizer::tokens(nfdMueller, 10), Tokenizer::tokens(QString::fromUtf8("Müller"), 10));
}

TEST(Tokenizer, StopsAtTheLimit) {
    EXPECT_EQ(Tokenizer::tokens("eins und zwei drei vier", 2), QStringList({"eins", "zwei"}));
    EXPECT_EQ(Tokenizer::tokens("eins zwei", 0), QStringList());
    EXPECT_EQ(Tokenizer::tokens("eins zwei", -1), QStringList());
}

TEST(Tokenizer, CharacterCountsAndNumbers) {
    EXPECT_EQ(Tokenizer::characterCount(QString::fromUtf8("e\xcc\x81t\xc3\xa9")), 3);
    EXPECT_EQ(Tokenizer::characterCount(QString::fromUtf8("👍🏽ab")), 3);
    EXPECT_TRUE(Tokenizer::isNumeric("2024"));
    EXPECT_TRUE(Tokenizer::isNumeric(QString::fromUtf8("½Ⅻ٣")));
    EXPECT_FALSE(Tokenizer::isNumeric("2024a"));
    EXPECT_FALSE(Tokenizer::isNumeric("20 24"));
    EXPECT_FALSE(Tokenizer::isNumeric(""));
}

TEST(Tokenizer, FeaturesCountWordsPairsAndTitle) {
    struct Case {
        QString text;
        QString title;
        QHash<QString, int> terms;
        qint64 tokenCount;
    };
    const std::vector<Case> cases = {
        {"", "", {}, 0},
        {"Wort", "", {{"wort", 1}}, 1},
        {"Rechnung und Betrag", "", {{"rechnung", 1}, {"betrag", 1}, {"b:rechnung betrag", 1}}, 2},
        {"Rechnung 2024 Betrag 123", "", {{"rechnung", 1}, {"2024", 1}, {"betrag", 1}}, 3},
        {"abc1 def", "", {{"abc1", 1}, {"def", 1}, {"b:abc1 def", 1}}, 2},
        {"Miete Miete",
         "Miete Januar",
         {{"miete", 5}, {"januar", 3}, {"b:miete miete", 1}, {"b:miete januar", 2}},
         2},
        {"", "Vertrag 2024 Strom", {{"vertrag", 3}, {"2024", 3}, {"strom", 3}}, 0},
        {QString::fromUtf8("Mu\xcc\x88ller Mu\xcc\x88ller"),
         QString::fromUtf8("Müller"),
         {{QString::fromUtf8("müller"), 5}, {QString::fromUtf8("b:müller müller"), 1}},
         2},
    };
    for (const Case& c : cases) {
        const FeatureMap map = Tokenizer::features(c.text, c.title);
        EXPECT_EQ(map.terms, c.terms) << c.text.toStdString() << " / " << c.title.toStdString();
        EXPECT_EQ(map.tokenCount, c.tokenCount) << c.text.toStdString();
    }
}

TEST(Tokenizer, FeaturesKeepToTheirCaps) {
    // Only the first 20,000 kept tokens are counted.
    const FeatureMap counted = Tokenizer::features(repeated("alpha ", 20000) + repeated("omega ", 5000), "");
    EXPECT_EQ(counted.tokenCount, 20000);
    EXPECT_EQ(counted.terms.value("alpha"), 20000);
    EXPECT_FALSE(counted.terms.contains("omega"));
    // Pairs come from the first 1,500 tokens only: 1,499 pairs.
    EXPECT_EQ(counted.terms.value("b:alpha alpha"), 1499);

    const FeatureMap alternating = Tokenizer::features(repeated("alpha beta ", 1000), "");
    EXPECT_EQ(alternating.terms.value("b:alpha beta"), 750);
    EXPECT_EQ(alternating.terms.value("b:beta alpha"), 749);

    // 12,500 distinct words, the first 100 of them twice: exactly 12,000 single words stay, the
    // frequent ones among them; pair keys and title words come on top.
    QString text;
    for (int i = 0; i < 100; ++i) text += word(i) + " ";
    for (int i = 0; i < 12500; ++i) text += word(i) + " ";
    const FeatureMap capped = Tokenizer::features(text, "Sonderwort");
    EXPECT_EQ(capped.tokenCount, 12600);
    EXPECT_EQ(singleWordKeys(capped), 12001);
    EXPECT_EQ(capped.terms.value("sonderwort"), 3);
    for (int i = 0; i < 100; ++i) EXPECT_GE(capped.terms.value(word(i)), 2) << i;
    int pairs = 0;
    for (auto it = capped.terms.cbegin(); it != capped.terms.cend(); ++it) {
        if (it.key().startsWith("b:")) pairs += it.value();
        EXPECT_GE(it.value(), 1);
    }
    EXPECT_EQ(pairs, 1499);  // one for each neighbouring pair among the first 1,500 tokens
}
