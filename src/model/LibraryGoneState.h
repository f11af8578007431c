#pragma once

#include <QString>
#include <optional>

#include "platform/FolderIdentity.h"

namespace tessora {

// The library that the model closed because its folder went (AppStateLibraryGone.cpp), from that closing
// to the next activation. What is handed in meanwhile (files chosen, dropped or handed over by a second
// start, and what a run of them left) is meant for it: it waits as import steps of its folder's path,
// named in the setup view's message, and comes into the next library opened when that is the same
// library folder, at its path again or at the place it was moved to. Another library opened instead does
// not take it: the steps are dropped with the alert that names what was not imported. While the setup
// view shows the folder with that message, its primary action opens the folder, looked at afresh, and
// never makes a new library there. The GUI thread's.
struct LibraryGoneState {
    QString root;  // the gone library's folder; empty while none is gone
    QString goneText;
    std::optional<FolderIdentity> folder;  // the folder as the library's opening found it
    QString shownMessage;                  // the setup message that names it, as last set
};

}  // namespace tessora
