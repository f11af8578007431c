#include "storage/AppInfo.h"

#include <gtest/gtest.h>

#include <QHash>

using namespace tessora;

namespace {

// The hash is captured by value, so the lookup outlives the temporary it was made from; an absent
// key gives an invalid QVariant.
AppInfo::ValueSource source(const QHash<QString, QVariant>& values) {
    return [values](const QString& key) { return values.value(key); };
}

}  // namespace

TEST(AppInfoTest, TextsFromTheBuildValues) {
    const auto values = source({{"version", "2.3"}, {"build", "45"}, {"copyright", "© 2031 Beispiel"}});
    EXPECT_EQ(AppInfo::version(values), "2.3");
    EXPECT_EQ(AppInfo::shortVersion(values), "Version 2.3 Beta (Build 45)");
    EXPECT_EQ(AppInfo::line(values), "tessora 2.3 Beta (Build 45) · © 2031 Beispiel");
}

TEST(AppInfoTest, FallbacksForAbsentValuesAndValuesThatAreNoText) {
    const auto none = source({});
    EXPECT_EQ(AppInfo::shortVersion(none), "Version 1.0 Beta (Build 1)");
    EXPECT_FALSE(AppInfo::copyright(none).isEmpty());
    EXPECT_EQ(AppInfo::line(none), "tessora 1.0 Beta (Build 1) · " + AppInfo::copyright(none));

    // QVariant could turn the double, the int and the list of one entry into text, yet each has to
    // give the same fallback as an absent value.
    const auto numbers = source({{"version", 2.3}, {"build", 45}, {"copyright", QStringList{"x"}}});
    EXPECT_EQ(AppInfo::version(numbers), "1.0");
    EXPECT_EQ(AppInfo::build(numbers), "1");
    EXPECT_EQ(AppInfo::copyright(numbers), AppInfo::copyright(none));
}

TEST(AppInfoTest, ThisBuildNamesItsVersion) {
    EXPECT_EQ(AppInfo::builtInValue("version").typeId(), QMetaType::QString);
    EXPECT_FALSE(AppInfo::version().isEmpty());
    EXPECT_FALSE(AppInfo::builtInValue("no such key").isValid());
}
