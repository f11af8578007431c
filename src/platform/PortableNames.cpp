#include "platform/PortableNames.h"

#include <QStringList>
#include <array>

namespace tessora::portableNames {

namespace {

constexpr qsizetype maxUtf16Units = 255;
const QString refusedCharacters = QStringLiteral("\\/:*?\"<>|");

bool isControl(QChar c) { return c.unicode() < 0x20; }
bool isRefused(QChar c) { return isControl(c) || refusedCharacters.contains(c); }

// The length of the device name the name begins with (what comes before its first dot, without the
// blanks at its end), or 0 when it is none.
qsizetype deviceNameLength(const QString& name) {
    QString base = name.section(QLatin1Char('.'), 0, 0);
    while (base.endsWith(QLatin1Char(' '))) base.chop(1);
    static const std::array<QString, 4> plain = {QStringLiteral("CON"), QStringLiteral("PRN"),
                                                 QStringLiteral("AUX"), QStringLiteral("NUL")};
    for (const QString& device : plain)
        if (base.compare(device, Qt::CaseInsensitive) == 0) return base.size();
    // COM and LPT with one digit, the superscript ones that Windows takes for digits included.
    static const QString digits = QStringLiteral("0123456789\u00B9\u00B2\u00B3");
    if (base.size() == 4 && digits.contains(base.at(3)) &&
        (base.left(3).compare(QLatin1String("COM"), Qt::CaseInsensitive) == 0 ||
         base.left(3).compare(QLatin1String("LPT"), Qt::CaseInsensitive) == 0))
        return base.size();
    return 0;
}

QString quotedList(const QStringList& items) {
    QStringList quoted;
    for (const QString& item : items) quoted << QStringLiteral("„") + item + QStringLiteral("“");
    if (quoted.size() == 1) return quoted.front();
    const QString last = quoted.takeLast();
    return quoted.join(QStringLiteral(", ")) + QStringLiteral(" und ") + last;
}

}  // namespace

QString refusal(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return {};
    QStringList characters;
    bool control = false;
    for (const QChar c : name) {
        if (isControl(c))
            control = true;
        else if (isRefused(c) && !characters.contains(QString(c)))
            characters << QString(c);
    }
    if (characters.size() == 1) return QStringLiteral("er das Zeichen %1 enthält").arg(quotedList(characters));
    if (!characters.isEmpty()) return QStringLiteral("er die Zeichen %1 enthält").arg(quotedList(characters));
    if (control) return QStringLiteral("er ein Steuerzeichen enthält");
    if (name.endsWith(QLatin1Char('.'))) return QStringLiteral("er mit einem Punkt endet");
    if (name.endsWith(QLatin1Char(' '))) return QStringLiteral("er mit einem Leerzeichen endet");
    if (const qsizetype device = deviceNameLength(name))
        return QStringLiteral("„%1“ unter Windows ein Gerätename ist").arg(name.left(device));
    if (name.size() > maxUtf16Units) return QStringLiteral("er zu lang ist");
    return {};
}

QString made(const QString& name) {
    QString portable = name;
    for (QChar& c : portable)
        if (isRefused(c)) c = QLatin1Char('-');
    // Windows drops only blanks and dots there; other white space at the end goes as well, since
    // FileStore::sanitize would trim it.
    while (!portable.isEmpty() && (portable.back() == QLatin1Char('.') || portable.back().isSpace()))
        portable.chop(1);
    // In front, where no cut of a name too long takes it away again.
    if (deviceNameLength(portable) > 0) portable.prepend(QLatin1Char('_'));
    return portable;
}

}  // namespace tessora::portableNames
