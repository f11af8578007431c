#pragma once

#include <QString>
#include <QWidget>
#include <optional>

#include "ui/detail/NewestRead.h"

class QLabel;
class QPlainTextEdit;
class QStackedLayout;

namespace tessora {

class BusyIndicator;

// The preview of a plain-text file: while no text is there an indeterminate progress indicator, then
// the text in a fixed-pitch font on the text background, selectable, wrapped to the width, 18 pixels in
// from every edge, scrolling vertically.
//
// The file is read on the application's user-initiated pool and must be UTF-8 throughout; at most
// maxCharacters characters are shown, with a line above the text saying that the preview is shortened.
// A line longer than maxLineLength is shown broken into lines of that length: laying out one line of
// millions of characters (a minified JSON file, a log without line breaks) would hold the GUI thread
// for minutes.
// Only the newest request's text is taken (as for ImagePreview). While another file is read, the
// previous text stays; a file that cannot be read or is not UTF-8 leaves no text, so the progress
// indicator shows (without a message). GUI thread only.
class TextFilePreview : public QWidget {
    Q_OBJECT

public:
    explicit TextFilePreview(const QString& url, QWidget* parent = nullptr);

    // Shows another file; nothing happens for the one shown.
    void setURL(const QString& url);
    const QString& url() const { return url_; }

    // Whether a text is shown (else the progress indicator), the text shown and whether it is shortened.
    bool hasText() const { return hasText_; }
    QString text() const;
    bool isShortened() const { return shortened_; }

    static constexpr qsizetype maxCharacters = 2'000'000;
    // What a read gives: the file's first `limit` user-perceived characters, absent when the file cannot
    // be read or those bytes are not UTF-8, and whether the file holds more. May run on any thread.
    struct Content {
        std::optional<QString> text;
        bool shortened = false;
    };
    static Content read(const QString& path, qsizetype limit = maxCharacters);
    static constexpr qsizetype maxLineLength = 4096;
    // The text with a line feed after every maxLineLength characters of a line.
    static QString breakLongLines(const QString& text);

    static QString shortenedNotice();

signals:
    // A read for the current file has been taken (the text, or none).
    void textChanged();

private:
    void load();
    void taken(Content content);

    QString url_;
    bool hasText_ = false;
    bool shortened_ = false;
    NewestRead reads_;
    QStackedLayout* pages_;
    BusyIndicator* busy_;
    QLabel* notice_;
    QPlainTextEdit* editor_;
};

}  // namespace tessora
