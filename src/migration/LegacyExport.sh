# Exports the attachments of a Zotero library into tessora's exchange file.
#
# Run by tessora in a private folder of its own (the working folder, removed afterwards) with umask
# 077. "__OUTPUT_PATH__" stands for the path of the exchange file to write, "__SOURCE_APP__" for the
# name of the chosen application entry. Zotero's own database is never opened: a copy of it in the
# working folder is read, so a running Zotero is not disturbed. Failures end with a last line
# "TESSORA-ERROR <number> <message>" on standard error.
#
# One record per attachment with a stored or linked file that is not in Zotero's trash:
#   0 "zotero:" library id ":" attachment key   1 title of the parent item, else of the attachment
#   2 file name   3 collection path of the item's oldest collection, top first
#   4 absolute file path   5 tags of the item and the attachment   6 abstract of the parent item
#   7 web address   8, 9 date added and modified in local time   10 item type   11 rating 0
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

# The value of a string preference of the first Zotero profile that sets it (prefs.js holds lines
# user_pref("name", "value"); with backslash escapes in the value). $1 is the name as a sed pattern.
preference() {
    for prefs in "$HOME"/.zotero/zotero/*/prefs.js "$HOME"/.var/app/org.zotero.Zotero/.zotero/zotero/*/prefs.js; do
        [ -f "$prefs" ] && [ -r "$prefs" ] || continue
        value=$(sed -n "s/^user_pref(\"$1\", \"\\(.*\\)\");[[:space:]]*\$/\\1/p" "$prefs" | head -n 1 |
            sed 's/\\\(.\)/\1/g'; printf x)
        value=${value%x}
        value=${value%"
"}
        if [ -n "$value" ]; then
            printf '%s' "$value"
            return 0
        fi
    done
    return 1
}

data=$(preference 'extensions\.zotero\.dataDir') || data="$HOME/Zotero"
base=$(preference 'extensions\.zotero\.baseAttachmentPath') || base=""

[ -d "$data" ] || fail -600 "Kein Zotero-Datenordner gefunden."
[ -r "$data" ] && [ -x "$data" ] || fail -1743 "Der Zotero-Datenordner darf nicht gelesen werden."
database="$data/zotero.sqlite"
[ -f "$database" ] || fail -600 "Im Zotero-Datenordner liegt keine Datenbank."
[ -r "$database" ] || fail -1743 "Die Zotero-Datenbank darf nicht gelesen werden."
command -v sqlite3 >/dev/null 2>&1 ||
    fail 127 "Das Programm sqlite3 fehlt. Bitte installieren Sie das Paket „sqlite3“."

# The copy takes the journal or write-ahead log with it, so that it shows what Zotero last committed.
work=$PWD
cp "$database" "$work/zotero.sqlite" || fail 5 "Die Zotero-Datenbank konnte nicht kopiert werden."
for suffix in -wal -journal; do
    if [ -f "$database$suffix" ]; then
        cp "$database$suffix" "$work/zotero.sqlite$suffix" ||
            fail 5 "Die Zotero-Datenbank konnte nicht kopiert werden."
    fi
done

sql() {
    sqlite3 -batch -bail -init /dev/null "$work/zotero.sqlite" "$@"
}

check=$(sql 'PRAGMA quick_check;' 2>/dev/null)
[ "$check" = ok ] ||
    fail 11 "Die Kopie der Zotero-Datenbank ist nicht lesbar. Bitte schließen Sie Zotero und starten Sie die Übernahme erneut."

# A text as an SQL string literal, exactly (trailing line breaks included).
literal() {
    quoted=$(printf '%s' "$1" | sed "s/'/''/g"; printf x)
    printf "'%s'" "${quoted%x}"
}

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
           a.linkMode, a.path, i.key, i.libraryID
    FROM itemAttachments a
    JOIN items i ON i.itemID = a.itemID
    JOIN libraries l ON l.libraryID = i.libraryID
    WHERE a.linkMode IN (0, 1, 2) AND a.path IS NOT NULL AND a.path <> ''
      AND l.type <> 'feed'
      AND a.itemID NOT IN (SELECT itemID FROM deletedItems)
      AND (a.parentItemID IS NULL OR a.parentItemID NOT IN (SELECT itemID FROM deletedItems));

-- Collection paths from each collection up its parents, top first; a broken chain gives none.
CREATE TEMP TABLE collectionPath AS
    WITH RECURSIVE chain(collectionID, parentID, path, depth) AS (
        SELECT collectionID, parentCollectionID, $(clean collectionName), 0 FROM collections
        UNION ALL
        SELECT chain.collectionID, p.parentCollectionID,
               $(clean p.collectionName) || char(28) || chain.path, chain.depth + 1
        FROM chain JOIN collections p ON p.collectionID = chain.parentID
        WHERE chain.depth < 64)
    SELECT collectionID, path FROM chain WHERE parentID IS NULL;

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
        (SELECT c.path FROM collectionPath c
         WHERE c.collectionID = (SELECT min(collectionID) FROM collectionItems WHERE itemID = a.ownerID))
            AS folder,
        (SELECT group_concat(name, char(31)) FROM
            (SELECT DISTINCT $(clean t.name) AS name FROM itemTags it JOIN tags t ON t.tagID = it.tagID
             WHERE it.itemID IN (a.itemID, a.parentItemID) ORDER BY 1)) AS tags,
        (SELECT value FROM fieldValue WHERE itemID = a.parentItemID AND fieldName = 'abstractNote')
            AS comment,
        coalesce((SELECT value FROM fieldValue WHERE itemID = a.parentItemID AND fieldName = 'url'),
                 (SELECT value FROM fieldValue WHERE itemID = a.itemID AND fieldName = 'url')) AS url,
        strftime('%Y-%m-%dT%H:%M:%S', o.dateAdded, 'localtime') AS created,
        strftime('%Y-%m-%dT%H:%M:%S', o.dateModified, 'localtime') AS modified,
        (SELECT typeName FROM itemTypes WHERE itemTypeID = o.itemTypeID) AS type
    FROM attachment a JOIN items o ON o.itemID = a.ownerID;

SELECT writefile('records', coalesce((SELECT group_concat(line, '') FROM (
    SELECT $(clean id) || char(30) || $(clean name) || char(30)
        || $(clean "substr(relative, length(rtrim(relative, replace(relative, '/', ''))) + 1)") || char(30)
        || coalesce(folder, '') || char(30) || $(clean file) || char(30) || coalesce(tags, '') || char(30)
        || $(clean comment) || char(30) || $(clean url) || char(30) || coalesce(created, '') || char(30)
        || coalesce(modified, '') || char(30) || $(clean type) || char(30) || '0' || char(29) || char(10)
        AS line
    FROM record ORDER BY itemID)), ''));
END_OF_SQL

problem=$(sql <"$work/export.sql" 2>&1 >/dev/null) ||
    fail 1 "Die Zotero-Datenbank konnte nicht ausgelesen werden: $(printf '%s' "$problem" | tail -n 1)"
cat "$work/records" >"$output" || fail 1 "Die Exportdatei konnte nicht geschrieben werden."
