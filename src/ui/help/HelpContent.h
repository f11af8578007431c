#pragma once

// The German manual of the built-in help. A few of its facts depend on the build and the machine (the
// proposed library folder, whether an update check exists), so it is made from HelpFacts; the help
// window shows the one made for this build (HelpLibrary::groups()).

#include <QList>
#include <QString>

#include "ui/help/HelpModel.h"

namespace tessora {

struct HelpFacts {
    // The folder proposed at the first start, with the home folder written as "~".
    QString defaultLibraryFolder;
    // The server the update check reads; empty when this build has no update check.
    QString updateServer;

    // The facts of this build on this machine: the default library location and the update feed
    // address and key fixed at build time (both needed for an update check).
    static HelpFacts ofThisBuild();
};

// The four groups with their fifteen topics. Never empty; any thread.
QList<HelpGroup> helpContent(const HelpFacts& facts);

}  // namespace tessora
