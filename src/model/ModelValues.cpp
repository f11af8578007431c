/*
 * Turns a sidebar entry into the library scope it lists, and gives the value types hashes that
 * agree with their equality, so that they can serve as keys in hashed containers.
 */
#include "model/ModelValues.h"

namespace tessora {

LibraryScope SidebarItem::scope() const {
    switch (kind) {
        case Kind::inbox:
            return LibraryScope::inbox();
        case Kind::all:
            return LibraryScope::all();
        case Kind::recent:
            return LibraryScope::recent();
        case Kind::trash:
            return LibraryScope::trash();
        case Kind::folder:
            return LibraryScope::folder(folderID);
        case Kind::tag:
            return LibraryScope::tag(tagName);
    }
    // Reached only when kind holds a value outside the enumeration.
    return LibraryScope::inbox();
}

bool SidebarItem::operator==(const SidebarItem& other) const {
    if (kind != other.kind) return false;
    if (kind == Kind::folder) return folderID == other.folderID;
    if (kind == Kind::tag) return tagName == other.tagName;
    return true;
}

size_t qHash(const TagCount& value, size_t seed) noexcept {
    return qHashMulti(seed, value.name, value.count);
}

size_t qHash(const FolderMenuItem& value, size_t seed) noexcept {
    return qHashMulti(seed, value.id, value.name, value.path, value.depth);
}

// Mixes in just what operator== compares: two inbox entries with folderID 0 and 5 are equal, so
// they must hash alike. A new kind with a payload needs its case in both.
size_t qHash(const SidebarItem& value, size_t seed) noexcept {
    switch (value.kind) {
        case SidebarItem::Kind::folder:
            return qHashMulti(seed, int(value.kind), value.folderID);
        case SidebarItem::Kind::tag:
            return qHashMulti(seed, int(value.kind), value.tagName);
        default:
            return qHashMulti(seed, int(value.kind));
    }
}

}  // namespace tessora
