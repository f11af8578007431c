#pragma once

#include <QString>

namespace tessora {

// The message showError() or showNotice() was given, its details and whether it is a notice
// (AppState.cpp); they belong to errorMessage only while it still holds that message. The GUI thread's.
struct ShownMessage {
    QString message;
    QString details;
    bool notice = false;
};

}  // namespace tessora
