#pragma once

#include <QString>
#include <QVariant>
#include <functional>

namespace tessora::AppInfo {

// Reads one value that the build fixed ("version", "build", "copyright", "updateFeedURL",
// "updatePublicKey"); an invalid QVariant when the build left it out.
using ValueSource = std::function<QVariant(const QString& key)>;

// The values of this build.
QVariant builtInValue(const QString& key);

// Each text is read anew from the source; a value that is absent or not a text gives the fallback.
// "1.0" without a version.
QString version(const ValueSource& source = builtInValue);
// "1" without a build number.
QString build(const ValueSource& source = builtInValue);
// The maker's copyright line.
QString copyright(const ValueSource& source = builtInValue);
// "Version 2.3 Beta (Build 45)".
QString shortVersion(const ValueSource& source = builtInValue);
// "tessora 2.3 Beta (Build 45) · " and the copyright.
QString line(const ValueSource& source = builtInValue);

}  // namespace tessora::AppInfo
