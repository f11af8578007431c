/*
 * Makes and recognises the names of leftovers, with one strict test for prefix and UUID and a
 * looser one for the prefix alone.
 */
#include "platform/Leftovers.h"

#include "platform/Uuid.h"

namespace tessora::leftovers {

namespace {

constexpr qsizetype uuidLength = 36;

// A null prefix, as where a kind has no former one, matches nothing. After the UUID a file may go
// on with ".pdf"; a folder may not.
bool namedWith(const char* prefix, Shape shape, const QString& name) {
    if (!prefix) return false;
    const QLatin1StringView start(prefix);
    if (!name.startsWith(start) || name.size() < start.size() + uuidLength) return false;
    if (!uuid::canonical(name.mid(start.size(), uuidLength))) return false;
    const QString ending = name.mid(start.size() + uuidLength);
    return ending.isEmpty() || (shape == Shape::file && ending.startsWith(QLatin1Char('.')));
}

}  // namespace

QString Kind::newName(const QString& ending) const { return prefixText() + uuid::newText() + ending; }

bool Kind::names(const QString& name) const {
    return namedWith(prefix, shape, name) || namedWith(formerPrefix, shape, name);
}

bool Kind::startsName(const QString& name) const {
    return name.startsWith(QLatin1StringView(prefix)) ||
           (formerPrefix && name.startsWith(QLatin1StringView(formerPrefix)));
}

}  // namespace tessora::leftovers
