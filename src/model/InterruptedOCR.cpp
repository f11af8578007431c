#include "model/InterruptedOCR.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/Leftovers.h"
#include "platform/Paths.h"
#include "storage/FileStore.h"
#include "storage/Library.h"

namespace tessora::InterruptedOCR {

namespace {

const leftovers::Kind& marker = leftovers::recognisingMarker;

// The store's work folder, where the marks lie; it is made by begin() only.
QString markFolder(Library& library) {
    return library.files().root() + QLatin1Char('/') + leftovers::storeWorkFolder.prefixText();
}

QString markOf(Library& library, const QString& uuid) {
    return markFolder(library) + QLatin1Char('/') + marker.prefixText() + uuid;
}

// The marks there are, by the uuid each names.
QStringList markedUUIDs(Library& library) {
    QStringList uuids;
    try {
        for (const QString& name : paths::entries(markFolder(library)))
            if (marker.names(name)) uuids << name.mid(marker.prefixText().size());
    } catch (const UserError&) {
        // No work folder: nothing is marked.
    }
    return uuids;
}

void unlink(const QString& path) { ::unlink(paths::native(path).constData()); }

}  // namespace

QString reason() {
    return QStringLiteral(
        "Die Texterkennung wurde unterbrochen, weil das Programm währenddessen beendet wurde. Sie wird "
        "nicht von selbst wiederholt. Bitte erneut versuchen.");
}

void begin(Library& library, const QString& uuid) {
    try {
        library.files().workFolder();
    } catch (const UserError&) {
        return;  // the OCR runs unmarked
    }
    const int fd =
        ::open(paths::native(markOf(library, uuid)).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
}

void end(Library& library, const QString& uuid) { unlink(markOf(library, uuid)); }

void failLeftOver(Library& library) {
    try {
        // Marked in the row by an earlier build.
        library.db().run(QStringLiteral("UPDATE documents SET ocr_status = 'failed', ocr_error = ?\n"
                                        "WHERE id IN (SELECT id FROM documents WHERE ocr_status = 'pending') "
                                        "AND ocr_error <> ''"),
                         {reason()});
    } catch (const UserError&) {
    }
    for (const QString& uuid : markedUUIDs(library)) {
        try {
            // An outcome stored before the program died stands.
            library.db().run(QStringLiteral("UPDATE documents SET ocr_status = 'failed', ocr_error = ?\n"
                                            "WHERE uuid = ? AND ocr_status IN ('', 'pending')"),
                             {reason(), uuid});
        } catch (const UserError&) {
            continue;  // the mark stays for the next activation
        }
        unlink(markOf(library, uuid));
    }
}

void forgetUnderWay(Library& library) {
    for (const QString& uuid : markedUUIDs(library)) unlink(markOf(library, uuid));
}

}  // namespace tessora::InterruptedOCR
