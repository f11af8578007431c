#pragma once

class QFrame;
class QWidget;

namespace tessora {

// A thin horizontal line across the width of its layout, between the parts of a sheet or a page.
// GUI thread only.
QFrame* makeDivider(QWidget* parent);

}  // namespace tessora
