#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QWidget>

namespace tessora {

// The coloured file-type badge of a document: a rounded rectangle tinted in the colour of the file
// extension with the extension's first four letters in capitals ("DOC" without one). The badge is
// size wide and size × 1.18 high (device-independent pixels). Decoration only. The static functions
// serve item delegates that draw the badge themselves.
class DocumentIcon : public QWidget {
    Q_OBJECT

public:
    DocumentIcon(const QString& ext, qreal size, QWidget* parent = nullptr);
    void setExt(const QString& ext);
    const QString& ext() const { return ext_; }
    QSize sizeHint() const override;

    // PDF red, images purple, text blue, word processing indigo, web pages orange, all else gray.
    static QColor color(const QString& ext);
    // The upper-cased extension's first four characters, "DOC" for none.
    static QString label(const QString& ext);
    static QSizeF badgeSize(qreal size) { return {size, size * 1.18}; }
    static qreal cornerRadius(qreal size) { return size * 0.18; }
    static qreal labelSize(qreal size) { return size * 0.28; }
    // Draws the badge of the given width centred in the frame, its colour made readable on the palette.
    static void paint(QPainter& painter, const QRectF& frame, const QString& ext, qreal size,
                      const QPalette& palette);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString ext_;
    qreal size_;
};

}  // namespace tessora
