#pragma once

#include <QAbstractItemView>
#include <QModelIndex>
#include <QObject>
#include <functional>

namespace tessora {

// Keeps a list inside a settings section as high as its rows, up to a greatest height beyond which the
// list scrolls itself: after every change of its model's rows, of their data, of what a tree shows
// expanded, and of the list's width (rows that wrap text grow or shrink with it), on the next turn of
// the event loop. `lastRow` answers the bottom row on show (a tree's last expanded child), invalid for
// an empty list, whose height is then 0. It owns nothing. GUI thread only.
class FittedRows : public QObject {
    Q_OBJECT

public:
    FittedRows(QAbstractItemView& view, int maximumHeight, std::function<QModelIndex()> lastRow);

    // The height the rows need now, frame included, capped at the greatest height.
    int fittedHeight() const;
    // Fits the height at once (the next turn of the event loop does it anyway).
    void fit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void schedule();

    QAbstractItemView& view_;
    int maximumHeight_;
    std::function<QModelIndex()> lastRow_;
    bool scheduled_ = false;
    int width_ = -1;
};

}  // namespace tessora
