/*
 * Turns the values of a given source into display texts. The two composed lines call the single
 * readers, so a missing value shows up there as its fallback too.
 */
#include "storage/AppInfo.h"

namespace tessora::AppInfo {

namespace {

QString text(const ValueSource& source, const QString& key, const QString& fallback) {
    const QVariant value = source(key);
    // The type is checked before converting: a number 45 gives the fallback, not "45", while an
    // empty text counts as present.
    return value.typeId() == QMetaType::QString ? value.toString() : fallback;
}

}  // namespace

QString version(const ValueSource& source) {
    return text(source, QStringLiteral("version"), QStringLiteral("1.0"));
}

QString build(const ValueSource& source) {
    return text(source, QStringLiteral("build"), QStringLiteral("1"));
}

QString copyright(const ValueSource& source) {
    return text(source, QStringLiteral("copyright"), QStringLiteral("© 2026 Die Entwickler von tessora"));
}

QString shortVersion(const ValueSource& source) {
    return QStringLiteral("Version %1 Beta (Build %2)").arg(version(source), build(source));
}

QString line(const ValueSource& source) {
    return QStringLiteral("tessora %1 Beta (Build %2) · %3")
        .arg(version(source), build(source), copyright(source));
}

}  // namespace tessora::AppInfo
