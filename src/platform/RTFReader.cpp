/*
 * Turns RTF bytes into plain text in a single forward pass. Input hands out the bytes; run sorts
 * them into braces, backslash sequences and text. Text bytes gather in bytes_ until flush decodes
 * them into text_, which must happen before a character is appended directly or the decoder
 * changes, or the text would come out in the wrong order or code page. A stack of groups holds the
 * settings that end with a closing brace.
 */
#include "platform/RTFReader.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <map>
#include <memory>
#include <vector>

#include "platform/CharsetDecoder.h"

namespace tessora::RTFReader {

namespace {

// Bounds stack_ when the data is little but opening braces: 4096 groups may be open at once, the
// outermost included, and one more ends the reading.
constexpr size_t kMaxDepth = 4096;
constexpr qint64 kChunk = 64 * 1024;

// Buffered byte reader over the device.
class Input {
public:
    explicit Input(QIODevice& device) : device_(device) {}

    int next() {
        if (position_ == buffer_.size() && !fill()) return -1;
        return static_cast<unsigned char>(buffer_[position_++]);
    }
    // Valid once after a next() that returned a byte: even right after a refill position_ is then
    // 1, so the step stays inside the buffer.
    void unread() { --position_; }
    // Skips `count` bytes; false when the data ends first.
    bool skip(qint64 count) {
        while (count > 0) {
            if (position_ == buffer_.size() && !fill()) return false;
            const qint64 step = std::min<qint64>(count, buffer_.size() - position_);
            position_ += step;
            count -= step;
        }
        return true;
    }

private:
    bool fill() {
        buffer_ = device_.read(kChunk);
        position_ = 0;
        return !buffer_.isEmpty();
    }

    QIODevice& device_;
    QByteArray buffer_;
    qsizetype position_ = 0;
};

struct Group {
    bool skip = false;
    int unicodeSkip = 1;
};

const QSet<QByteArray>& skippedDestinations() {
    static const QSet<QByteArray> names = {
        "fonttbl",    "colortbl",
        "stylesheet", "info",
        "pict",       "nonshppict",
        "listtable",  "listoverridetable",
        "revtbl",     "rsidtbl",
        "generator",  "xmlnstbl",
        "themedata",  "colorschememapping",
        "datastore",  "latentstyles",
        "objdata",    "fldinst",
        "filetbl",    "pgdsctbl",
        "header",     "headerl",
        "headerr",    "headerf",
        "footer",     "footerl",
        "footerr",    "footerf",
    };
    return names;
}

// Control words that stand for one character.
const QHash<QByteArray, char16_t>& wordCharacters() {
    static const QHash<QByteArray, char16_t> characters = {
        {"par", u'\n'},        {"sect", u'\n'},       {"page", u'\n'},     {"line", u'\n'},
        {"row", u'\n'},        {"tab", u'\t'},        {"cell", u'\t'},     {"emdash", 0x2014},
        {"endash", 0x2013},    {"bullet", 0x2022},    {"lquote", 0x2018},  {"rquote", 0x2019},
        {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"emspace", 0x2003}, {"enspace", 0x2002},
        {"qmspace", 0x2005},   {"zwj", 0x200D},       {"zwnj", 0x200C},    {"ltrmark", 0x200E},
        {"rtlmark", 0x200F},
    };
    return characters;
}

int hexValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

class Reader {
public:
    Reader(QIODevice& device, qsizetype maxUnits) : input_(device), maxUnits_(maxUnits) { setCodePage(1252); }

    std::optional<QString> run() {
        if (input_.next() != '{') return std::nullopt;
        stack_.push_back(Group{});
        while (true) {
            if (text_.size() >= maxUnits_) return finish();
            const int c = input_.next();
            if (c == -1) return std::nullopt;  // the document's group never closed
            switch (c) {
                case '{':
                    flush();
                    if (stack_.size() >= kMaxDepth) return std::nullopt;
                    stack_.push_back(stack_.back());
                    // Replacement characters do not reach across a brace; a count left over would
                    // swallow real text.
                    pendingSkip_ = 0;
                    break;
                case '}':
                    flush();
                    stack_.pop_back();
                    pendingSkip_ = 0;
                    if (stack_.empty()) return finish();
                    break;
                case '\\':
                    if (!controlWord()) return std::nullopt;
                    break;
                case '\r':
                case '\n':
                    break;
                default:
                    byte(char(c));
            }
        }
    }

private:
    std::optional<QString> finish() {
        flush();
        // One flush can add many units at once and overshoot the limit.
        if (text_.size() > maxUnits_) text_.truncate(maxUnits_);
        return text_;
    }

    Group& group() { return stack_.back(); }

    bool consumedBySkip() {
        if (pendingSkip_ == 0) return false;
        --pendingSkip_;
        return true;
    }

    void byte(char b) {
        if (consumedBySkip() || group().skip) return;
        bytes_.append(b);
    }

    void append(char16_t c) {
        if (group().skip) return;
        flush();
        text_ += QChar(c);
    }

    // Decodes a run of bytes as a whole, since in a multi-byte code page one character may be
    // spread over several bytes or \'hh escapes. Without a valid decoder the bytes are read as
    // Latin-1.
    void flush() {
        if (bytes_.isEmpty()) return;
        text_ += decoder_->isValid() ? decoder_->decode(bytes_) : QString::fromLatin1(bytes_);
        bytes_.clear();
    }

    void setCodePage(qint64 page) {
        flush();
        QByteArray name;
        if (page == 65001)
            name = "UTF-8";
        else if (page == 10000)
            name = "MACINTOSH";
        else
            name = "CP" + QByteArray::number(page);
        // Converters stay open for the whole run: a document may switch code pages very often.
        std::unique_ptr<CharsetDecoder>& decoder = decoders_[page];
        if (!decoder) decoder = std::make_unique<CharsetDecoder>(name);
        // An unknown page leaves the former decoder in use. The first one is taken even when
        // invalid, so decoder_ is never null after the constructor and flush can test it.
        if (decoder->isValid() || !decoder_) decoder_ = decoder.get();
    }

    // After a backslash.
    bool controlWord() {
        int c = input_.next();
        if (c == -1) return false;
        if (!isLetter(c)) return controlSymbol(c);
        QByteArray word;
        while (c != -1 && isLetter(c) && word.size() < 32) {
            word.append(char(c));
            c = input_.next();
        }
        bool negative = false, hasParameter = false;
        qint64 parameter = 0;
        if (c == '-') {
            negative = true;
            c = input_.next();
        }
        int digits = 0;
        while (c >= '0' && c <= '9') {
            // Digits past the tenth are read but not added, which keeps the value far inside
            // qint64.
            if (digits < 10) parameter = parameter * 10 + (c - '0');
            ++digits;
            hasParameter = true;
            c = input_.next();
        }
        if (negative) parameter = -parameter;
        // A space that ends the word belongs to it; anything else is given back, such as the
        // second backslash in \par\tab.
        if (c != ' ' && c != -1) input_.unread();
        return apply(word, hasParameter, parameter);
    }

    bool apply(const QByteArray& word, bool hasParameter, qint64 parameter) {
        // Comes before the skip test because binary data in a skipped picture may contain braces
        // and backslashes that must not be parsed. The whole run counts as one replacement
        // character.
        if (word == "bin") {
            if (parameter < 0) return false;
            if (!input_.skip(parameter)) return false;
            consumedBySkip();
            return true;
        }
        if (group().skip) return true;
        if (skippedDestinations().contains(word)) {
            group().skip = true;
            return true;
        }
        if (consumedBySkip()) return true;
        if (word == "u" && hasParameter) {
            const qint64 value = parameter < 0 ? parameter + 65536 : parameter;
            if (value >= 0 && value <= 0xFFFF) append(char16_t(value));
            pendingSkip_ = group().unicodeSkip;
        } else if (word == "uc") {
            group().unicodeSkip = int(std::clamp<qint64>(parameter, 0, 16));
        } else if (word == "ansicpg" && hasParameter) {
            setCodePage(parameter);
        } else if (word == "ansi") {
            setCodePage(1252);
        } else if (word == "mac") {
            setCodePage(10000);
        } else if (word == "pc") {
            setCodePage(437);
        } else if (word == "pca") {
            setCodePage(850);
        } else if (const auto it = wordCharacters().constFind(word); it != wordCharacters().constEnd()) {
            append(*it);
        }
        return true;
    }

    bool controlSymbol(int c) {
        // Handled ahead of the skip test below because byte() itself checks the group and counts
        // the replacement; testing here as well would count it twice.
        if (c == '\'') {
            const int high = hexValue(input_.next());
            const int low = hexValue(input_.next());
            if (high < 0 || low < 0) return true;
            byte(char(high * 16 + low));
            return true;
        }
        if (c == '*') {
            group().skip = true;
            return true;
        }
        if (group().skip || consumedBySkip()) return true;
        switch (c) {
            case '\\':
            case '{':
            case '}':
                byte(char(c));
                break;
            case '~':
                append(0x00A0);
                break;
            case '_':
                append(0x2011);
                break;
            // An escaped line break ends a paragraph. With CR LF the CR gives the line feed and
            // run drops the LF.
            case '\n':
            case '\r':
                append(u'\n');
                break;
            default:  // "\-" optional hyphen, "\:" and "\|" leave no text
                break;
        }
        return true;
    }

    Input input_;
    qsizetype maxUnits_;
    std::vector<Group> stack_;
    std::map<qint64, std::unique_ptr<CharsetDecoder>> decoders_;
    CharsetDecoder* decoder_ = nullptr;
    QByteArray bytes_;
    QString text_;
    int pendingSkip_ = 0;
};

}  // namespace

std::optional<QString> plainText(QIODevice& input, qsizetype maxUnits) {
    // peek leaves the bytes in the device, so run still meets the opening brace.
    if (!input.peek(5).startsWith("{\\rtf")) return std::nullopt;
    return Reader(input, maxUnits).run();
}

}  // namespace tessora::RTFReader
