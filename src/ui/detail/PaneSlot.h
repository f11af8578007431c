#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QBoxLayout;

namespace tessora {

// A thin separating line, one pixel across, in the text colour at low opacity (so it suits light and
// dark themes alike); horizontal lines stretch in width, vertical ones in height. GUI thread only.
class PaneDivider : public QWidget {
    Q_OBJECT

public:
    explicit PaneDivider(Qt::Orientation orientation, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation orientation_;
};

// A named place of the document pane for a part that is made elsewhere (a banner, the PDF tools, the
// inspector), with the divider that belongs to it. It holds at most one widget. It shows while the
// pane's rule wants it (setWanted) and it holds a widget; a place that keeps its room (the inspector's
// column) shows while wanted, empty or not. A place that holds its room (a banner that a run in the
// background takes away) keeps it, blank after its divider, when it stops being wanted while shown, until
// releaseRoom() (the pane shows another document), so that what lies below does not move up under the
// pointer. GUI thread only.
class PaneSlot : public QWidget {
    Q_OBJECT

public:
    // Where the place's divider goes: none, a line below (banners) or a line on the leading side
    // (a column beside the document).
    enum class Divider { none, below, leading };

    PaneSlot(const QString& name, Divider divider, QWidget* parent = nullptr);

    // Puts `content` into the place (taking it over) and deletes what was there; nullptr empties it.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    void setWanted(bool wanted);
    bool isWanted() const { return wanted_; }
    void setKeepsRoom(bool keepsRoom);
    void setHoldsRoom(bool holdsRoom);
    void releaseRoom();

private:
    void updateShown();

    QBoxLayout* layout_;
    QPointer<QWidget> content_;
    bool wanted_ = false;
    bool keepsRoom_ = false;
    bool holdsRoom_ = false;
    bool shown_ = false;
    bool held_ = false;  // shown blank, where the content was
    int contentIndex_ = 0;
};

}  // namespace tessora
