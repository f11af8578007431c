#pragma once

#include <QLineEdit>

namespace tessora {

// A folder path on one line that can be selected and copied whole: while it does not have the focus
// and is too long for its width, it shows the path shortened in the middle ("/home/…/Bibliothek");
// once clicked into it shows the whole path for selecting. Read only, without a frame, on the
// background it lies on; the whole path is also its tooltip. GUI thread only.
class PathField : public QLineEdit {
    Q_OBJECT

public:
    explicit PathField(const QFont& font, QWidget* parent = nullptr);

    QString path() const { return path_; }
    void setPath(const QString& path);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showPath();

    QString path_;
};

}  // namespace tessora
