/*
 * Turns HTML into plain text in one forward pass, without building a document tree. A read
 * position moves over the input, and the character found there picks the step: "<" goes to the tag
 * handling, "&" to the character references, anything else is text. Collapsible white space and
 * block boundaries are only noted as pending and written once the next character of text arrives,
 * so that a run of them leaves one separator. The entity and block element tables are built on
 * first use and shared by later conversions.
 */
#include "platform/HTMLText.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace tessora::HTMLText {

namespace {

// Keys are case-sensitive, as "dagger" and "Dagger" are different characters, and stand without
// "&" and ";".
const QHash<QString, char32_t>& namedEntities() {
    static const QHash<QString, char32_t> entities = [] {
        QHash<QString, char32_t> map = {
            {"amp", '&'},       {"lt", '<'},        {"gt", '>'},       {"quot", '"'},
            {"apos", '\''},     {"OElig", 0x152},   {"oelig", 0x153},  {"Scaron", 0x160},
            {"scaron", 0x161},  {"Yuml", 0x178},    {"fnof", 0x192},   {"circ", 0x2C6},
            {"tilde", 0x2DC},   {"ensp", 0x2002},   {"emsp", 0x2003},  {"thinsp", 0x2009},
            {"zwnj", 0x200C},   {"zwj", 0x200D},    {"lrm", 0x200E},   {"rlm", 0x200F},
            {"ndash", 0x2013},  {"mdash", 0x2014},  {"lsquo", 0x2018}, {"rsquo", 0x2019},
            {"sbquo", 0x201A},  {"ldquo", 0x201C},  {"rdquo", 0x201D}, {"bdquo", 0x201E},
            {"dagger", 0x2020}, {"Dagger", 0x2021}, {"bull", 0x2022},  {"hellip", 0x2026},
            {"permil", 0x2030}, {"prime", 0x2032},  {"Prime", 0x2033}, {"lsaquo", 0x2039},
            {"rsaquo", 0x203A}, {"euro", 0x20AC},   {"trade", 0x2122}, {"larr", 0x2190},
            {"rarr", 0x2192},   {"minus", 0x2212},  {"le", 0x2264},    {"ge", 0x2265},
        };
        // The Latin-1 block from U+00A0 on, in code point order.
        const QStringList latin1 =
            QStringLiteral(
                "nbsp iexcl cent pound curren yen brvbar sect uml copy ordf laquo not shy reg macr deg "
                "plusmn "
                "sup2 sup3 acute micro para middot cedil sup1 ordm raquo frac14 frac12 frac34 iquest Agrave "
                "Aacute Acirc Atilde Auml Aring AElig Ccedil Egrave Eacute Ecirc Euml Igrave Iacute Icirc "
                "Iuml "
                "ETH Ntilde Ograve Oacute Ocirc Otilde Ouml times Oslash Ugrave Uacute Ucirc Uuml Yacute "
                "THORN "
                "szlig agrave aacute acirc atilde auml aring aelig ccedil egrave eacute ecirc euml igrave "
                "iacute "
                "icirc iuml eth ntilde ograve oacute ocirc otilde ouml divide oslash ugrave uacute ucirc "
                "uuml "
                "yacute thorn yuml")
                .split(' ');
        // The position in the list gives the code: "copy" is at index 9, so it becomes 0xA0 + 9 =
        // U+00A9. Inserting, dropping or reordering a name shifts all that follow it.
        for (qsizetype i = 0; i < latin1.size(); ++i) map.insert(latin1[i], char32_t(0xA0 + i));
        return map;
    }();
    return entities;
}

// Names are in lower case, as markup() lowers a tag's name before it looks here. Table cells and
// br are left out because they are handled before this lookup.
const QSet<QString>& blockElements() {
    static const QSet<QString> names = {
        "address", "article", "aside", "blockquote", "body",  "caption",  "center",     "dd",     "details",
        "dialog",  "dir",     "div",   "dl",         "dt",    "fieldset", "figcaption", "figure", "footer",
        "form",    "h1",      "h2",    "h3",         "h4",    "h5",       "h6",         "header", "hr",
        "html",    "li",      "main",  "menu",       "nav",   "ol",       "p",          "pre",    "section",
        "summary", "table",   "tbody", "tfoot",      "thead", "tr",       "ul",
    };
    return names;
}

// A literal U+00A0 does not count as white space here; only the reference to it is turned into a
// blank, in entity().
bool isSpace(QChar c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Holds a view of the input, not a copy, so the HTML must outlive run(). An object serves one
// conversion, as nothing resets its state.
class Converter {
public:
    Converter(QStringView html, qsizetype maxUnits) : html_(html), maxUnits_(maxUnits) {}

    // Each pass moves at_ forward by at least one unit, whichever branch it takes, which is what
    // ends the loop on malformed input too.
    QString run() {
        while (at_ < html_.size() && out_.size() < maxUnits_) {
            const QChar c = html_[at_];
            if (c == '<')
                markup();
            else if (c == '&')
                text(entity());
            else {
                ++at_;
                text(c);
            }
        }
        while (!out_.isEmpty() && isSpace(out_.back())) out_.chop(1);
        // The last pass can overshoot the limit, as one character may bring a pending blank or
        // line break with it: with a limit of 5, four units can grow to six.
        if (out_.size() > maxUnits_) out_.truncate(maxUnits_);
        return out_;
    }

private:
    // Appends text and settles what is pending before it. For "a", a closing p, a blank, an
    // opening p and "b", the blank and both tags only set flags; "b" then writes one line break
    // and itself, giving "a\nb".
    void text(QStringView s) {
        for (const QChar c : s) {
            if (preDepth_ == 0 && isSpace(c)) {
                pendingSpace_ = true;
                continue;
            }
            if (lineBreakPending_) {
                // No break at the very start or after an existing one, so nested block elements
                // add no empty lines.
                if (!out_.isEmpty() && out_.back() != '\n') out_ += '\n';
                lineBreakPending_ = false;
                // The line break stands in for the blank, which would otherwise begin the new
                // line.
                pendingSpace_ = false;
            }
            if (pendingSpace_ && !out_.isEmpty() && !isSpace(out_.back())) out_ += ' ';
            pendingSpace_ = false;
            out_ += c;
        }
    }
    void text(QChar c) { text(QStringView(&c, 1)); }

    // Decodes the reference at at_ and moves past it. Where it is none, only the "&" is consumed
    // and returned, so that what follows is read as ordinary input: "&foo;" comes out unchanged.
    QString entity() {
        // A reference is short: look for its ";" only nearby.
        const qsizetype semicolon =
            html_.sliced(at_, std::min<qsizetype>(34, html_.size() - at_)).indexOf(';');
        const qsizetype end = semicolon < 0 ? -1 : at_ + semicolon;
        if (end < 0) {
            ++at_;
            return QStringLiteral("&");
        }
        const QStringView name = html_.sliced(at_ + 1, end - at_ - 1);
        std::optional<char32_t> code;
        if (name.startsWith('#')) {
            bool ok = false;
            const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
            // "&#x41;" is read as 41 in base 16 and gives "A". Missing digits or a number too
            // large for uint leave `ok` false, and the text stays literal; zero, surrogates and
            // values beyond U+10FFFF become U+FFFD.
            const uint value = name.sliced(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
            if (ok)
                code =
                    (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) ? 0xFFFD : value;
        } else if (const auto it = namedEntities().constFind(name.toString());
                   it != namedEntities().constEnd()) {
            code = *it;
        }
        if (!code) {
            ++at_;
            return QStringLiteral("&");
        }
        at_ = end + 1;
        if (*code == 0xA0) return QStringLiteral(" ");  // a no-break space reads as a blank
        return QString::fromUcs4(&*code, 1);
    }

    // Skips to just past `terminator`, or to the end.
    void skipPast(QStringView terminator) {
        const qsizetype end = html_.indexOf(terminator, at_, Qt::CaseInsensitive);
        at_ = end < 0 ? html_.size() : end + terminator.size();
    }

    // Handles the "<" at at_: comments, declarations and processing instructions are skipped, and
    // a tag is consumed whole before its name decides what it does to the text.
    void markup() {
        const QStringView rest = html_.sliced(at_);
        if (rest.startsWith(u"<!--")) return skipPast(u"-->");
        if (rest.startsWith(u"<!") || rest.startsWith(u"<?")) return skipPast(u">");
        qsizetype i = at_ + 1;
        const bool closing = i < html_.size() && html_[i] == '/';
        if (closing) ++i;
        const qsizetype nameStart = i;
        while (i < html_.size() && (html_[i].isLetterOrNumber())) ++i;
        if (i == nameStart) {  // a "<" that opens no tag is text
            ++at_;
            return text(QChar('<'));
        }
        const QString name = html_.sliced(nameStart, i - nameStart).toString().toLower();
        // The end of the tag, with quoted attribute values stepped over.
        QChar quote;
        // A ">" inside a quoted value, as in title="x > y", must not end the tag. A tag that is
        // never closed takes the rest of the input.
        while (i < html_.size()) {
            const QChar c = html_[i];
            if (!quote.isNull()) {
                if (c == quote) quote = QChar();
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
            ++i;
        }
        at_ = std::min(i + 1, html_.size());
        // These contents are skipped unparsed, since a "<" in a script would otherwise open a tag.
        // The end tag is found in any letter case, then its own ">" is passed.
        if (!closing && (name == "script" || name == "style" || name == "title")) {
            skipPast(QString("</" + name));
            return skipPast(u">");
        }
        if (name == "br") {
            // Written at once instead of noted, so that two br in a row give two line breaks.
            out_ += '\n';
            pendingSpace_ = false;
            lineBreakPending_ = false;
        } else if (name == "td" || name == "th") {
            // Only a cell that follows something on the same line gets a tab. The first cell of a
            // row finds the break from its tr still pending, so a row of "a" and "b" reads "a\tb".
            if (!closing && !out_.isEmpty() && out_.back() != '\n' && !lineBreakPending_) {
                out_ += '\t';
                pendingSpace_ = false;
            }
        } else if (blockElements().contains(name)) {
            lineBreakPending_ = true;
            // A count, so that nested pre elements work; a stray closing tag cannot take it below
            // zero.
            if (name == "pre") preDepth_ = std::max(0, preDepth_ + (closing ? -1 : 1));
        }
    }

    QStringView html_;
    qsizetype maxUnits_;
    qsizetype at_ = 0;
    QString out_;
    bool pendingSpace_ = false;
    bool lineBreakPending_ = false;
    int preDepth_ = 0;
};

}  // namespace

QString plainText(QStringView html, qsizetype maxUnits) { return Converter(html, maxUnits).run(); }

}  // namespace tessora::HTMLText
