#include "text/PDFVerdicts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

using namespace tessora;

namespace {

// A content hash of its own for each use.
QString hashOf(char digit, int number) {
    return QString(63, QLatin1Char(digit)) + QString::number(number % 10);
}

QString recordPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/tessora/pdfs-beyond-limits");
}

}  // namespace

// One failure keeps the content from the reader for the rest of the run only; failing again in a later
// run records it for good, and a later run that reads it forgives the first failure.
TEST(PDFVerdicts, AFailureIsFinalOnlyWhenALaterRunFailsAgain) {
    const QString twice = hashOf('a', 1), passing = hashOf('a', 2), unknown = hashOf('a', 3);
    PDFVerdicts::recordFailure(twice);
    PDFVerdicts::recordFailure(passing);
    EXPECT_TRUE(PDFVerdicts::isBeyondLimits(twice));
    EXPECT_TRUE(PDFVerdicts::isBeyondLimits(passing));
    EXPECT_FALSE(PDFVerdicts::isBeyondLimits(unknown));

    PDFVerdicts::detail::beginRun();
    EXPECT_FALSE(PDFVerdicts::isBeyondLimits(twice));  // tried again
    PDFVerdicts::recordFailure(twice);
    PDFVerdicts::forget(passing);  // read this time
    EXPECT_TRUE(PDFVerdicts::isBeyondLimits(twice));
    EXPECT_FALSE(PDFVerdicts::isBeyondLimits(passing));

    PDFVerdicts::detail::beginRun();
    EXPECT_TRUE(PDFVerdicts::isBeyondLimits(twice));
    EXPECT_FALSE(PDFVerdicts::isBeyondLimits(passing));
    // A failure after the forgiven one counts as a first one again.
    PDFVerdicts::recordFailure(passing);
    PDFVerdicts::detail::beginRun();
    EXPECT_FALSE(PDFVerdicts::isBeyondLimits(passing));
}

// Forgetting, as a re-extraction asked for by the user does, clears a verdict for good as well as a
// failure of this run or of an earlier one.
TEST(PDFVerdicts, ForgettingClearsEveryVerdict) {
    const QString forGood = hashOf('b', 1), thisRun = hashOf('b', 2), earlierRun = hashOf('b', 3);
    PDFVerdicts::recordFailure(forGood);
    PDFVerdicts::recordFailure(earlierRun);
    PDFVerdicts::detail::beginRun();
    PDFVerdicts::recordFailure(forGood);
    PDFVerdicts::recordFailure(thisRun);
    for (const QString& hash : {forGood, thisRun, earlierRun}) PDFVerdicts::forget(hash);
    EXPECT_FALSE(PDFVerdicts::isBeyondLimits(forGood));
    EXPECT_FALSE(PDFVerdicts::isBeyondLimits(thisRun));

    PDFVerdicts::detail::beginRun();
    for (const QString& hash : {forGood, thisRun, earlierRun}) {
        PDFVerdicts::recordFailure(hash);
        PDFVerdicts::detail::beginRun();
        EXPECT_FALSE(PDFVerdicts::isBeyondLimits(hash)) << hash.toStdString();
    }
}

// The record of earlier versions named files by size, time and path: its lines are read without harm
// and count for nothing, and they are gone once the record changes. Lines of the right words with
// something else than a content hash count for nothing either.
TEST(PDFVerdicts, LinesOfAnEarlierRecordAreIgnored) {
    const QString kept = hashOf('c', 1), added = hashOf('c', 2);
    QDir().mkpath(QFileInfo(recordPath()).absolutePath());
    QFile file(recordPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("3518 1700000000000 /home/anna/Rechnung.pdf\n"
               "beyond " + kept.toLatin1() + "\n"
               "beyond 1700000000000 /home/anna/Rechnung 2.pdf\n"
               "beyond " + kept.toUpper().toLatin1() + "x\n"
               "failed\n\n");
    file.close();
    PDFVerdicts::detail::beginRun();
    EXPECT_TRUE(PDFVerdicts::isBeyondLimits(kept));
    EXPECT_FALSE(PDFVerdicts::isBeyondLimits(QStringLiteral("1700000000000")));
    EXPECT_FALSE(PDFVerdicts::isBeyondLimits(QString()));

    PDFVerdicts::recordFailure(added);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray record = file.readAll();
    EXPECT_FALSE(record.contains("Rechnung"));
    EXPECT_TRUE(record.contains("beyond " + kept.toLatin1() + '\n'));
    EXPECT_TRUE(record.contains("failed " + added.toLatin1() + '\n'));
}
