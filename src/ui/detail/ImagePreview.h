#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "ui/detail/NewestRead.h"

namespace tessora {

class BusyIndicator;

// The preview of a picture file: while no picture is there an indeterminate progress indicator, then
// the picture scaled to fit the view with its aspect ratio kept, centred, 14 pixels in from every edge.
//
// The file is decoded on the application's user-initiated pool, at no more than the size it is shown
// at (a 100-megapixel scan is never decoded whole for a preview), and again, a moment after the view
// has grown, when it is then shown larger than it was decoded. Only the newest request's picture is
// taken: a read that has been overtaken before it starts is skipped, one that finishes late is dropped.
// While another file is read, the previous picture stays; a file that cannot be read or decoded leaves
// no picture, so the progress indicator shows (without a message). GUI thread only.
class ImagePreview : public QWidget {
    Q_OBJECT

public:
    explicit ImagePreview(const QString& url, QWidget* parent = nullptr);

    // Shows another file; nothing happens for the one shown.
    void setURL(const QString& url);
    const QString& url() const { return url_; }
    // The picture shown; null while the progress indicator shows.
    const QImage& image() const { return image_; }

    // What a read gives: the picture decoded to fit `box` pixels (null when the file cannot be read or
    // decoded) and the picture's own size, turned upright. May run on any thread.
    struct Picture {
        QImage image;
        QSize fullSize;
    };
    static Picture read(const QString& path, QSize box);

    // The padding around the picture, in device-independent pixels.
    static constexpr int padding = 14;

signals:
    // A read for the current file has been taken (the picture, or none).
    void imageChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The room for the picture in device pixels.
    QSize box() const;
    // The shown picture would be drawn larger than it was decoded, and the file has more to give.
    bool wantsSharperPicture() const;
    void load();
    void taken(const QString& url, QSize box, Picture picture);

    QString url_;
    QImage image_;
    QString imageURL_;  // the file the picture is of
    QSize decodedBox_;  // the room it was decoded for
    QSize fullSize_;    // its own size
    QPixmap drawn_;     // image_ scaled for the room it is drawn in
    QTimer reload_;
    NewestRead reads_;
    BusyIndicator* busy_;
};

}  // namespace tessora
