/*
 * Makes a sunken horizontal QFrame line, owned by the parent passed in.
 */
#include "ui/settings/Divider.h"

#include <QFrame>

namespace tessora {

QFrame* makeDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace tessora
