# Exports the attachments of a Zotero library into tessora's exchange file.
#
# Run by tessora in a private folder of its own (the working folder, removed afterwards) with umask
# 077. "__OUTPUT_PATH__" stands for the path of the exchange file to write, "__SOURCE_APP__" for the
# name of the chosen application entry. Failures end with a last line
# "TESSORA-ERROR <number> <message>" on standard error.
#
# The data folder is the one Zotero itself uses: that of the default profile in profiles.ini (the
# install's default, else the profile marked Default=1, else the only one), looked for in
# ~/.zotero/zotero and then in the Flatpak's ~/.var/app/org.zotero.Zotero/.zotero/zotero. Its
# preference dataDir counts only while useDataDir is true; otherwise it is ~/Zotero, or the Flatpak's
# ~/.var/app/org.zotero.Zotero/Zotero when Zotero has no access to the home folder; for the Flatpak's
# profile its own folder comes first, and ~/Zotero counts only when that holds no database. Inside
# its sandbox a Flatpak without that access has ~/.var/app/org.zotero.Zotero as its home folder, so
# every path its profile names in the home folder is looked for there first (see reached).
#
# Zotero's database is read through SQLite only while Zotero may be using it: one read transaction
# copies it into the working folder (VACUUM INTO), so the copy is always a state Zotero committed,
# even while Zotero writes. While Zotero holds its database locked (it does so while it runs) the
# read fails and the user is asked to close Zotero. When nobody holds it but the read fails all the
# same (Zotero was ended without closing its database and left its log or its rollback journal, or
# the folder may not be written), the files are copied as they are and SQLite completes the copy,
# as Zotero would at its next start. Zotero's files are left as they were; only while Zotero has a
# database in write-ahead-log mode open does the read, like every reader, mark its place in the
# log's shared index.
#
# One record per attachment with a stored or linked file that is not in Zotero's trash, from the
# user's library and the group libraries (feeds are left out):
#   0 "zotero:" library id ":" attachment key   1 title of the parent item, else of the attachment
#   2 file name   3 collection path of the item's oldest collection outside the trash, top first;
#     for a group library below a top level named after the group   4 absolute file path
#   5 tags of the item and the attachment, automatic ones (those Zotero added itself) like manual
#     ones, since Zotero shows them as the item's tags as well   6 abstract of the parent item
#   7 web address   8, 9 date added and modified in UTC, with a "Z" at the end (a local time would be
#     ambiguous in the hour that the end of summer time repeats)   10 item type   11 rating 0 (Zotero
#     has no ratings)
set -u

output="__OUTPUT_PATH__"
application="__SOURCE_APP__"

fail() {
    printf 'TESSORA-ERROR %s %s\n' "$1" "$2" >&2
    exit 1
}

case "$application" in
    *[Zz][Oo][Tt][Ee][Rr][Oo]*) ;;
    *) fail 1 "Übernommen werden können nur Daten aus Zotero." ;;
esac

# The folder of the profile Zotero starts with, as profiles.ini names it (relative to the file's
# folder unless it starts with "/"); fails when the file names none.
default_profile() {
    awk '
        /^\[/ { section = $0; next }
        section ~ /^\[Install/ && /^Default=/ && install == "" { install = substr($0, 9) }
        section ~ /^\[Profile/ && /^Path=/ { path[section] = substr($0, 6); profiles++; only = section }
        section ~ /^\[Profile/ && /^Default=1$/ { marked = section }
        END {
            if (install != "") chosen = install
            else if (marked != "") chosen = path[marked]
            else if (profiles == 1) chosen = path[only]
            if (chosen == "") exit 1
            print chosen
        }' "$1"
}

flatpak="$HOME/.var/app/org.zotero.Zotero"
sandbox=""  # the Flatpak's folder, where the profile is the Flatpak's

# A path that the profile names, as it is reached from here. "~" stands for the home folder, and a
# relative path lies in the home folder, where Zotero starts. For the Flatpak's profile a path in the
# home folder is, inside the sandbox, the one in the Flatpak's folder unless Zotero was given access
# to the home folder: so it is the Flatpak's when that exists (when $2 is given: holds $2), else the
# one outside when that does, else the Flatpak's. A path in the Flatpak's folder is the same inside.
reached() {
    path=$1
    case "$path" in
        "~") path=$HOME ;;
        "~/"*) path="$HOME/${path#"~/"}" ;;
        /*) ;;
        *) path="$HOME/$path" ;;
    esac
    if [ -n "$sandbox" ]; then
        case "$path" in
            "$sandbox" | "$sandbox"/*) ;;
            "$HOME" | "$HOME"/*)
                inner="$sandbox${path#"$HOME"}"
                if [ -n "${2-}" ] && [ -e "$inner/$2" ]; then
                    path=$inner
                elif [ -n "${2-}" ] && [ -e "$path/$2" ]; then
                    :
                elif [ -e "$inner" ] || [ ! -e "$path" ]; then
                    path=$inner
                fi
                ;;
        esac
    fi
    printf '%s' "$path"
}

profile=""
for root in "$HOME/.zotero/zotero" "$flatpak/.zotero/zotero"; do
    [ -f "$root/profiles.ini" ] && [ -r "$root/profiles.ini" ] || continue
    chosen=$(default_profile "$root/profiles.ini") || continue
    [ "$root" = "$flatpak/.zotero/zotero" ] && sandbox=$flatpak
    case "$chosen" in
        /*) profile=$(reached "$chosen"; printf x); profile=${profile%x} ;;
        *) profile="$root/$chosen" ;;
    esac
    break
done

# The value of a preference in the profile's prefs.js (lines user_pref("name", value);), the last one
# when it is set twice; a string without its quotes and backslash escapes. Fails when it is not set.
# $1 is the name as a sed pattern.
preference() {
    [ -n "$profile" ] && [ -f "$profile/prefs.js" ] && [ -r "$profile/prefs.js" ] || return 1
    value=$(sed -n "s/^user_pref(\"$1\", \\(.*\\));[[:space:]]*\$/\\1/p" "$profile/prefs.js" | tail -n 1 |
        sed '/^".*"$/ { s/^"//; s/"$//; s/\\\(.\)/\1/g; }'; printf x)
    value=${value%x}
    value=${value%"
"}
    [ -n "$value" ] || return 1
    printf '%s' "$value"
}

data=""
if [ "$(preference 'extensions\.zotero\.useDataDir')" = true ]; then
    data=$(preference 'extensions\.zotero\.dataDir') || data=""
    [ -z "$data" ] || { data=$(reached "$data" zotero.sqlite; printf x); data=${data%x}; }
fi
if [ -z "$data" ]; then
    # The Flatpak's Zotero uses its own folder unless it was given access to the home folder (and then
    # its folder holds no database): an old ~/Zotero beside it is not the library it uses.
    if [ -n "$sandbox" ]; then
        set -- "$flatpak/Zotero" "$HOME/Zotero"
    else
        set -- "$HOME/Zotero" "$flatpak/Zotero"
    fi
    for candidate in "$@"; do
        [ -d "$candidate" ] || continue
        [ -n "$data" ] || data=$candidate
        if [ -e "$candidate/zotero.sqlite" ]; then
            data=$candidate
            break
        fi
    done
fi
base=$(preference 'extensions\.zotero\.baseAttachmentPath') || base=""
[ -z "$base" ] || { base=$(reached "$base"; printf x); base=${base%x}; }

[ -n "$data" ] && [ -d "$data" ] || fail 2 "Kein Zotero-Datenordner gefunden."
[ -r "$data" ] && [ -x "$data" ] || fail -1743 "Der Zotero-Datenordner darf nicht gelesen werden."
database="$data/zotero.sqlite"
[ -f "$database" ] || fail 2 "Im Zotero-Datenordner liegt keine Datenbank."
[ -r "$database" ] || fail -1743 "Die Zotero-Datenbank darf nicht gelesen werden."
command -v sqlite3 >/dev/null 2>&1 ||
    fail 127 "Das Programm sqlite3 fehlt. Bitte installieren Sie das Paket „sqlite3“."

busy() {
    fail 11 "Die Zotero-Datenbank wird gerade verwendet, meist von Zotero selbst. Bitte schließen Sie Zotero und starten Sie die Übernahme erneut."
}
unreadable() {
    fail 11 "Die Zotero-Datenbank ist beschädigt oder keine SQLite-Datenbank und kann nicht gelesen werden. Bitte lassen Sie Zotero die Datenbank prüfen oder aus seiner Sicherung wiederherstellen und starten Sie die Übernahme erneut."
}
not_read() {
    fail 1 "Die Zotero-Datenbank konnte nicht ausgelesen werden. Bitte lassen Sie Zotero die Datenbank prüfen und starten Sie die Übernahme erneut."
}

# The copy is made in the working folder, which lies in the folder for temporary files; a copy that
# fails there says so, since the advice for a damaged database would cost the user the changes made
# since Zotero's last backup.
work=$PWD
temporary=$(dirname "$work")
case "$temporary" in
    "$HOME"/*) shown="~/${temporary#"$HOME"/}" ;;
    *) shown=$temporary ;;
esac
no_room() {
    size=$(($(wc -c <"$database") + $(cat "$database-wal" 2>/dev/null | wc -c)))
    fail 28 "Im Ordner für temporäre Dateien „$shown“ ist nicht genügend freier Speicherplatz für die Übernahme, die dort eine Kopie der Zotero-Datenbank anlegt (etwa $(((size + 999999) / 1000000)) MB). Bitte geben Sie dort Speicherplatz frei und starten Sie die Übernahme erneut."
}
not_copied() {
    fail 1 "Die Zotero-Datenbank konnte nicht in den Ordner für temporäre Dateien „$shown“ kopiert werden. Bitte prüfen Sie, ob dort geschrieben werden kann, und starten Sie die Übernahme erneut."
}
# SQLite's complaint in $problem about a copy it was to make: no room for it, a database it refuses
# (damaged, or no SQLite database at all), or something else. Returns only for something else.
room() {
    case "$problem" in
        *"disk is full"*) no_room ;;
    esac
}
refused() {
    room
    case "$problem" in
        *"not a database"* | *"malformed"*) unreadable ;;
    esac
}
# A plain copy of a file into the working folder; a failure is told as what it was.
take() {
    problem=$(LC_ALL=C cp "$1" "$2" 2>&1) && return 0
    case "$problem" in
        *"No space left"* | *"quota exceeded"*) no_room ;;
    esac
    not_copied
}

# A text as an SQL string literal, exactly (trailing line breaks included).
literal() {
    quoted=$(printf '%s' "$1" | sed "s/'/''/g"; printf x)
    printf "'%s'" "${quoted%x}"
}

# The copy, taken in one read transaction that waits up to 5 s for a commit of Zotero's to end.
# The opening is read-only, with one exception: a database in write-ahead-log mode that Zotero has
# closed has neither its log nor the log's index beside it, and a read-only connection would leave
# both behind, empty, in Zotero's folder; a connection that may write removes them again when it
# closes (VACUUM INTO writes only its target). A log without its index means that Zotero holds the
# database in exclusive mode, or that Zotero was ended while it did.
copy() {
    problem=$(sqlite3 -batch -bail -init /dev/null "$@" -cmd '.timeout 5000' "$database" \
        "VACUUM INTO $(literal "$work/zotero.sqlite");" 2>&1 >/dev/null)
}
# The copy through a reader beside Zotero; fails with SQLite's complaint in $problem.
copy_beside() {
    if [ ! -e "$database-wal" ] && [ ! -e "$database-journal" ] &&
        [ "$(od -An -tu1 -j18 -N1 "$database" | tr -d ' ')" = 2 ]; then
        copy
    else
        copy -readonly
    fi
}
locked() {
    case "$problem" in
        *"database is locked"*) return 0 ;;
    esac
    return 1
}
# Whether a program holds the database locked, asked by a reader that wants the file for itself:
# such a reader keeps the log's index in its own memory, so it makes nothing beside the file.
held() {
    problem=$(sqlite3 -batch -bail -init /dev/null -readonly -cmd 'PRAGMA locking_mode = EXCLUSIVE;' \
        -cmd '.timeout 5000' "$database" 'SELECT count(*) FROM sqlite_master;' 2>&1 >/dev/null)
    locked
}
# Nobody holds the database, yet it cannot be read where it is: the copy is made from a plain copy
# of the database with its log or rollback journal, which SQLite completes as Zotero would.
recover() {
    mkdir "$work/raw" || not_copied
    take "$database" "$work/raw/zotero.sqlite"
    for left in -wal -journal; do
        if [ -e "$database$left" ]; then
            take "$database$left" "$work/raw/zotero.sqlite$left"
        fi
    done
    if ! problem=$(sqlite3 -batch -bail -init /dev/null "$work/raw/zotero.sqlite" \
        "VACUUM INTO $(literal "$work/zotero.sqlite");" 2>&1 >/dev/null); then
        refused
        not_read
    fi
    rm -rf "$work/raw"
}
if [ -e "$database-wal" ] && [ ! -e "$database-shm" ]; then
    if held; then busy; fi
    recover
elif ! copy_beside; then
    if locked; then busy; fi
    room
    rm -f "$work/zotero.sqlite"
    recover
fi

sql() {
    sqlite3 -batch -bail -init /dev/null "$work/zotero.sqlite" "$@"
}

problem=$(sql 'PRAGMA quick_check;' 2>&1)
if [ "$problem" != ok ]; then
    refused
    unreadable
fi

# A text column with the exchange file's separators turned into blanks.
clean() {
    printf "replace(replace(replace(replace(coalesce(%s, ''), char(28), ' '), char(29), ' '), char(30), ' '), char(31), ' ')" "$1"
}

# The records go straight into the exchange file, whose length in bytes the last statement prints;
# SQLite's writefile reports no failure of its own, so the file is measured against it.
written=$(sql 2>&1 <<END_OF_SQL
CREATE TEMP TABLE place (dataDir TEXT, baseDir TEXT);
INSERT INTO place VALUES ($(literal "$data"), $(literal "$base"));

CREATE TEMP VIEW fieldValue AS
    SELECT d.itemID, f.fieldName, v.value FROM itemData d
    JOIN fields f ON f.fieldID = d.fieldID
    JOIN itemDataValues v ON v.valueID = d.valueID;

-- The title, also where an item type names it otherwise (caseName, subject, …).
CREATE TEMP VIEW itemTitle AS
    SELECT d.itemID, v.value AS title FROM itemData d
    JOIN itemDataValues v ON v.valueID = d.valueID
    JOIN items i ON i.itemID = d.itemID
    WHERE d.fieldID = (SELECT fieldID FROM fields WHERE fieldName = 'title')
       OR d.fieldID IN (SELECT b.fieldID FROM baseFieldMappings b
                        WHERE b.itemTypeID = i.itemTypeID
                          AND b.baseFieldID = (SELECT fieldID FROM fields WHERE fieldName = 'title'));

CREATE TEMP TABLE attachment AS
    SELECT a.itemID, a.parentItemID, coalesce(a.parentItemID, a.itemID) AS ownerID,
           a.linkMode, a.path, i.key, i.libraryID,
           CASE WHEN l.type = 'group' THEN (SELECT name FROM groups g WHERE g.libraryID = l.libraryID)
           END AS groupName
    FROM itemAttachments a
    JOIN items i ON i.itemID = a.itemID
    JOIN libraries l ON l.libraryID = i.libraryID
    WHERE a.linkMode IN (0, 1, 2) AND a.path IS NOT NULL AND a.path <> ''
      AND l.type <> 'feed'
      AND a.itemID NOT IN (SELECT itemID FROM deletedItems)
      AND (a.parentItemID IS NULL OR a.parentItemID NOT IN (SELECT itemID FROM deletedItems));

-- Collection paths from each collection up its parents, top first; a broken chain gives none, and
-- so does a collection in Zotero's trash or below one there.
CREATE TEMP TABLE collectionPath AS
    WITH RECURSIVE chain(collectionID, parentID, path, trashed, depth) AS (
        SELECT collectionID, parentCollectionID, $(clean collectionName),
               collectionID IN (SELECT collectionID FROM deletedCollections), 0
        FROM collections
        UNION ALL
        SELECT chain.collectionID, p.parentCollectionID,
               $(clean p.collectionName) || char(28) || chain.path,
               chain.trashed OR p.collectionID IN (SELECT collectionID FROM deletedCollections),
               chain.depth + 1
        FROM chain JOIN collections p ON p.collectionID = chain.parentID
        WHERE chain.depth < 64)
    SELECT collectionID, path FROM chain WHERE parentID IS NULL AND NOT trashed;

CREATE TEMP TABLE record AS
    SELECT a.itemID AS itemID,
        'zotero:' || a.libraryID || ':' || a.key AS id,
        coalesce((SELECT title FROM itemTitle WHERE itemID = a.parentItemID),
                 (SELECT title FROM itemTitle WHERE itemID = a.itemID)) AS name,
        CASE WHEN a.linkMode IN (0, 1) AND a.path LIKE 'storage:%' THEN substr(a.path, 9)
             WHEN a.path LIKE 'attachments:%' THEN substr(a.path, 13)
             ELSE a.path END AS relative,
        CASE WHEN a.linkMode IN (0, 1) AND a.path LIKE 'storage:%'
                 THEN (SELECT dataDir FROM place) || '/storage/' || a.key || '/' || substr(a.path, 9)
             WHEN a.path LIKE 'attachments:%' AND (SELECT baseDir FROM place) <> ''
                 THEN rtrim((SELECT baseDir FROM place), '/') || '/' || substr(a.path, 13)
             ELSE a.path END AS file,
        (SELECT c.path FROM collectionItems ci JOIN collectionPath c ON c.collectionID = ci.collectionID
         WHERE ci.itemID = a.ownerID ORDER BY ci.collectionID LIMIT 1) AS collection,
        a.groupName AS groupName,
        (SELECT group_concat(name, char(31)) FROM
            (SELECT DISTINCT $(clean t.name) AS name FROM itemTags it JOIN tags t ON t.tagID = it.tagID
             WHERE it.itemID IN (a.itemID, a.parentItemID) ORDER BY 1)) AS tags,
        (SELECT value FROM fieldValue WHERE itemID = a.parentItemID AND fieldName = 'abstractNote')
            AS comment,
        coalesce((SELECT value FROM fieldValue WHERE itemID = a.parentItemID AND fieldName = 'url'),
                 (SELECT value FROM fieldValue WHERE itemID = a.itemID AND fieldName = 'url')) AS url,
        strftime('%Y-%m-%dT%H:%M:%SZ', o.dateAdded) AS created,
        strftime('%Y-%m-%dT%H:%M:%SZ', o.dateModified) AS modified,
        (SELECT typeName FROM itemTypes WHERE itemTypeID = o.itemTypeID) AS type
    FROM attachment a JOIN items o ON o.itemID = a.ownerID;

WITH exchange(text) AS MATERIALIZED (SELECT coalesce((SELECT group_concat(line, '') FROM (
    SELECT $(clean id) || char(30) || $(clean name) || char(30)
        || $(clean "substr(relative, length(rtrim(relative, replace(relative, '/', ''))) + 1)") || char(30)
        || CASE WHEN groupName IS NULL THEN coalesce(collection, '')
                ELSE $(clean groupName) || coalesce(char(28) || collection, '') END
        || char(30) || $(clean file) || char(30) || coalesce(tags, '') || char(30)
        || $(clean comment) || char(30) || $(clean url) || char(30) || coalesce(created, '') || char(30)
        || coalesce(modified, '') || char(30) || $(clean type) || char(30) || '0' || char(29) || char(10)
        AS line
    FROM record ORDER BY itemID)), ''))
SELECT 'Bytes ' || length(CAST(text AS BLOB)) || ' ' || coalesce(writefile($(literal "$output"), text), '-')
FROM exchange;
END_OF_SQL
)
status=$?

# SQLite's own complaint is English and technical; the user reads what it means.
if [ "$status" -ne 0 ]; then
    problem=$written
    room
    case "$problem" in
        *"no such table"* | *"no such column"*)
            fail 1 "Die Zotero-Datenbank hat nicht den Aufbau, den tessora kennt: Sie ist unvollständig oder stammt von einer sehr alten Version von Zotero. Bitte öffnen Sie sie einmal mit einer aktuellen Version von Zotero und starten Sie die Übernahme erneut." ;;
    esac
    not_read
fi
bytes=${written##*Bytes }
bytes=${bytes%% *}
if [ ! -f "$output" ] || [ "$(wc -c <"$output")" != "$bytes" ]; then
    # Begun but cut short: the folder that holds it has no room left.
    [ -f "$output" ] && no_room
    fail 1 "Die Exportdatei konnte nicht geschrieben werden."
fi
