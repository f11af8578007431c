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
# profile its own folder comes first, and ~/Zotero counts only when that holds no database. A Flatpak without
# that access names its folders as it sees them inside its sandbox, where ~/.var/app/org.zotero.Zotero
# is the home folder: a folder of its preferences that does not exist is looked for there.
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
profile=""
sandbox=""  # the Flatpak's folder, where the profile is the Flatpak's
for root in "$HOME/.zotero/zotero" "$flatpak/.zotero/zotero"; do
    [ -f "$root/profiles.ini" ] && [ -r "$root/profiles.ini" ] || continue
    chosen=$(default_profile "$root/profiles.ini") || continue
    case "$chosen" in
        /*) profile=$chosen ;;
        *) profile="$root/$chosen" ;;
    esac
    [ "$root" = "$flatpak/.zotero/zotero" ] && sandbox=$flatpak
    break
done

# A folder that a preference names, as it is reached from here: a folder below the home folder that
# does not exist, named by the Flatpak's Zotero, lies in the Flatpak's folder when it exists there.
outside() {
    if [ -n "$sandbox" ] && [ ! -e "$1" ]; then
        case "$1" in
            "$HOME"/*)
                if [ -e "$sandbox/${1#"$HOME"/}" ]; then
                    printf '%s' "$sandbox/${1#"$HOME"/}"
                    return
                fi
                ;;
        esac
    fi
    printf '%s' "$1"
}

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
    [ -z "$data" ] || { data=$(outside "$data"; printf x); data=${data%x}; }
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
[ -z "$base" ] || { base=$(outside "$base"; printf x); base=${base%x}; }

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
work=$PWD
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
    mkdir "$work/raw" || unreadable
    cp "$database" "$work/raw/zotero.sqlite" || unreadable
    for left in -wal -journal; do
        if [ -e "$database$left" ]; then
            cp "$database$left" "$work/raw/zotero.sqlite$left" || unreadable
        fi
    done
    sqlite3 -batch -bail -init /dev/null "$work/raw/zotero.sqlite" \
        "VACUUM INTO $(literal "$work/zotero.sqlite");" >/dev/null 2>&1 || unreadable
    rm -rf "$work/raw"
}
if [ -e "$database-wal" ] && [ ! -e "$database-shm" ]; then
    if held; then busy; fi
    recover
elif ! copy_beside; then
    if locked; then busy; fi
    rm -f "$work/zotero.sqlite"
    recover
fi

sql() {
    sqlite3 -batch -bail -init /dev/null "$work/zotero.sqlite" "$@"
}

[ "$(sql 'PRAGMA quick_check;' 2>/dev/null)" = ok ] || unreadable

# A text column with the exchange file's separators turned into blanks.
clean() {
    printf "replace(replace(replace(replace(coalesce(%s, ''), char(28), ' '), char(29), ' '), char(30), ' '), char(31), ' ')" "$1"
}

cat >"$work/export.sql" <<END_OF_SQL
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

SELECT writefile('records', coalesce((SELECT group_concat(line, '') FROM (
    SELECT $(clean id) || char(30) || $(clean name) || char(30)
        || $(clean "substr(relative, length(rtrim(relative, replace(relative, '/', ''))) + 1)") || char(30)
        || CASE WHEN groupName IS NULL THEN coalesce(collection, '')
                ELSE $(clean groupName) || coalesce(char(28) || collection, '') END
        || char(30) || $(clean file) || char(30) || coalesce(tags, '') || char(30)
        || $(clean comment) || char(30) || $(clean url) || char(30) || coalesce(created, '') || char(30)
        || coalesce(modified, '') || char(30) || $(clean type) || char(30) || '0' || char(29) || char(10)
        AS line
    FROM record ORDER BY itemID)), ''));
END_OF_SQL

# SQLite's own complaint is English and technical; the user reads what it means.
if ! problem=$(sql <"$work/export.sql" 2>&1 >/dev/null); then
    case "$problem" in
        *"no such table"* | *"no such column"*)
            fail 1 "Die Zotero-Datenbank hat nicht den Aufbau, den tessora kennt: Sie ist unvollständig oder stammt von einer sehr alten Version von Zotero. Bitte öffnen Sie sie einmal mit einer aktuellen Version von Zotero und starten Sie die Übernahme erneut." ;;
        *"disk is full"*)
            fail 1 "Die Zotero-Datenbank konnte nicht ausgelesen werden: Für die Übernahme ist nicht genügend freier Speicherplatz im Ordner für temporäre Dateien. Bitte geben Sie Speicherplatz frei und starten Sie die Übernahme erneut." ;;
        *)
            fail 1 "Die Zotero-Datenbank konnte nicht ausgelesen werden. Bitte lassen Sie Zotero die Datenbank prüfen und starten Sie die Übernahme erneut." ;;
    esac
fi
cat "$work/records" >"$output" || fail 1 "Die Exportdatei konnte nicht geschrieben werden."
