#pragma once

#include <QString>

namespace tessora {

// Which documents a list shows. Every scope but the inbox and the trash leaves trash documents out.
struct LibraryScope {
    enum class Kind {
        inbox,   // documents in the inbox
        all,     // every document not in the trash
        recent,  // documents not in the trash added in the last 30 days
        trash,   // documents in the trash
        folder,  // the group's own documents (not those of its subgroups)
        tag,     // documents carrying the tag (ASCII case ignored)
    };

    Kind kind = Kind::inbox;
    qint64 folderID = 0;  // for Kind::folder
    QString tagName;      // for Kind::tag

    static LibraryScope inbox() { return {Kind::inbox, 0, {}}; }
    static LibraryScope all() { return {Kind::all, 0, {}}; }
    static LibraryScope recent() { return {Kind::recent, 0, {}}; }
    static LibraryScope trash() { return {Kind::trash, 0, {}}; }
    static LibraryScope folder(qint64 id) { return {Kind::folder, id, {}}; }
    static LibraryScope tag(QString name) { return {Kind::tag, 0, std::move(name)}; }

    // The recent scope covers documents added at most this many seconds before the call (30 days).
    static constexpr double recentWindow = 30 * 86400.0;

    bool operator==(const LibraryScope&) const = default;
};

}  // namespace tessora
