#pragma once

#include <QString>

namespace tessora::portableNames {

// The names that every file system a library, its backups and its exports commonly live on takes:
// ext4, exFAT, FAT32, NTFS and SMB shares. Linux refuses only "/" (and NUL) within 255 bytes; exFAT,
// FAT32, NTFS and SMB shares refuse the control characters and \ / : * ? " < > |, and since Windows
// reads all of them, also over SMB, the DOS device names (CON, PRN, AUX, NUL, COM0 … COM9,
// LPT0 … LPT9, with any extension) and names that end in a dot or a blank; they count a name's length
// in UTF-16 units, at most 255. All functions take one name (a path component) and any thread.

// Why those file systems would refuse the name, as a clause that follows "weil" ("er das Zeichen „?“
// enthält", "„CON“ unter Windows ein Gerätename ist", …); empty when every one of them takes it. The
// empty name and "." and ".." are no names and are not judged.
QString refusal(const QString& name);

// The name as they all take it: every character they refuse (the control characters too) becomes
// "-", dots and white space at its end go, and a device name gets "_" before it ("CON.txt" becomes
// "_CON.txt"). The empty text when nothing is left; the length is not cut.
QString made(const QString& name);

}  // namespace tessora::portableNames
