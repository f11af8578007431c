// Esc is handled where a key press ends when nobody took it, the window itself, as QDialog handles it; a
// shortcut would take the key from every widget that uses it first.
#include "ui/window/ClosingKeys.h"

#include <QAction>
#include <QKeyEvent>

namespace tessora {

namespace {

bool isEscape(const QEvent& event) {
    return event.type() == QEvent::KeyPress &&
           static_cast<const QKeyEvent&>(event).matches(QKeySequence::Cancel);
}

class EscapeCloses : public QObject {
public:
    explicit EscapeCloses(QWidget& window) : QObject(&window), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &window_ || !isEscape(*event)) return false;
        window_.close();
        return true;
    }

private:
    QWidget& window_;
};

class EscapeClears : public QObject {
public:
    EscapeClears(QLineEdit& field, std::function<void()> whenEmpty)
        : QObject(&field), field_(field), whenEmpty_(std::move(whenEmpty)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &field_ || !isEscape(*event)) return false;
        if (!field_.text().isEmpty()) {
            field_.clear();
            // What the clear button reports too: the user emptied the field.
            emit field_.textEdited(QString());
            return true;
        }
        if (!whenEmpty_) return false;
        whenEmpty_();
        return true;
    }

private:
    QLineEdit& field_;
    std::function<void()> whenEmpty_;
};

QList<QKeySequence> closingKeys() {
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Close);
    const QKeySequence ctrlW(Qt::CTRL | Qt::Key_W);
    if (!keys.contains(ctrlW)) keys.prepend(ctrlW);
    return keys;
}

}  // namespace

void closeWithKeys(QWidget& window) {
    auto* close = new QAction(QStringLiteral("Schließen"), &window);
    close->setObjectName(QStringLiteral("closeWindow"));
    close->setShortcuts(closingKeys());
    close->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(close, &QAction::triggered, &window, &QWidget::close);
    window.addAction(close);
    window.installEventFilter(new EscapeCloses(window));
}

void clearWithEscape(QLineEdit& field, std::function<void()> whenEmpty) {
    field.installEventFilter(new EscapeClears(field, std::move(whenEmpty)));
}

}  // namespace tessora
