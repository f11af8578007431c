#pragma once

#include <QString>

#include "platform/UserError.h"

namespace tessora {

// The failures of the OCR of a document and of the searchable-PDF writer.
class OCRError : public UserError {
public:
    enum class Kind {
        pageUnavailable,
        unreadablePDF,
        cancelled,
        noTextFound,
        noPageWithoutText,
        writeFailed,
        notPDF,
        passwordProtected,
        beyondLimits,
        attachmentsLocked,
        beyondLimitsForNow,
        writtenMeanwhile,
        damagedPDF,
        signedPDF
    };

    // `pageIndex` is zero-based; the text names the page from 1.
    static OCRError pageUnavailable(int pageIndex) { return OCRError(Kind::pageUnavailable, pageIndex); }
    static OCRError unreadablePDF() { return OCRError(Kind::unreadablePDF); }
    static OCRError cancelled() { return OCRError(Kind::cancelled); }
    static OCRError noTextFound() { return OCRError(Kind::noTextFound); }
    // Every page has text of its own: there was nothing to recognise, the file stays as it is.
    static OCRError noPageWithoutText() { return OCRError(Kind::noPageWithoutText); }
    static OCRError writeFailed() { return OCRError(Kind::writeFailed); }
    static OCRError notPDF() { return OCRError(Kind::notPDF); }
    static OCRError passwordProtected() { return OCRError(Kind::passwordProtected); }
    // The PDF reader did not get through the file within its limits (PDFReading.h).
    static OCRError beyondLimits() { return OCRError(Kind::beyondLimits); }
    // The same where the verdicts know of a single failure only (PDFVerdicts::failedOnlyOnce), which
    // may have been the machine's: another attempt may go through.
    static OCRError beyondLimitsForNow() { return OCRError(Kind::beyondLimitsForNow); }
    // The file opens, but its embedded files are encrypted with a password: the rewritten file could
    // not carry them over.
    static OCRError attachmentsLocked() { return OCRError(Kind::attachmentsLocked); }
    // The user wrote into the stored file (a highlight, a note) while it was recognised: the new file,
    // made from the file as it was before, would drop that write, so it is not put in place and the
    // document is to be recognised again.
    static OCRError writtenMeanwhile() { return OCRError(Kind::writtenMeanwhile); }
    // The file is there and the PDF reader got through it, but neither poppler nor qpdf reads it as a
    // PDF with pages (a web page or an archive under a .pdf name, a damaged file): another attempt ends
    // the same.
    static OCRError damagedPDF() { return OCRError(Kind::damagedPDF); }
    // The PDF is signed: any rewrite changes the bytes the signature covers and so invalidates it. The
    // file is left as it is, and another attempt ends the same.
    static OCRError signedPDF() { return OCRError(Kind::signedPDF); }

    Kind kind() const noexcept { return kind_; }
    // The zero-based page index of pageUnavailable, else -1.
    int pageIndex() const noexcept { return pageIndex_; }

private:
    explicit OCRError(Kind kind, int pageIndex = -1)
        : UserError(text(kind, pageIndex)), kind_(kind), pageIndex_(pageIndex) {}

    static QString text(Kind kind, int pageIndex) {
        switch (kind) {
            case Kind::pageUnavailable:
                return QStringLiteral("Seite %1 des PDFs konnte nicht gelesen werden.")
                    .arg(qint64(pageIndex) + 1);
            case Kind::unreadablePDF:
                return QStringLiteral("Das PDF konnte nicht geöffnet werden.");
            case Kind::cancelled:
                return QStringLiteral("OCR wurde abgebrochen.");
            case Kind::noTextFound:
                return QStringLiteral(
                    "Es wurde kein Text erkannt. Der Scan ist möglicherweise leer oder zu schlecht "
                    "aufgelöst.");
            case Kind::noPageWithoutText:
                return QStringLiteral(
                    "Keine Seite ohne Text gefunden: Jede Seite hat bereits eine Textebene.");
            case Kind::writeFailed:
                return QStringLiteral("Das durchsuchbare PDF konnte nicht geschrieben werden.");
            case Kind::notPDF:
                return QStringLiteral("OCR wird nur für PDF-Dateien angeboten.");
            case Kind::passwordProtected:
                return QStringLiteral(
                    "Das PDF ist durch ein Passwort geschützt. Die Texterkennung kann es nicht bearbeiten.");
            case Kind::beyondLimits:
                return QStringLiteral("Das PDF konnte innerhalb der Grenzen des Programms nicht gelesen werden.");
            case Kind::attachmentsLocked:
                return QStringLiteral(
                    "Die Anhänge des PDFs sind durch ein Passwort geschützt. Die Texterkennung kann das PDF "
                    "nicht bearbeiten, ohne sie zu verlieren.");
            case Kind::beyondLimitsForNow:
                return QStringLiteral(
                    "Das PDF konnte diesmal nicht innerhalb der Grenzen des Programms gelesen werden. Bitte "
                    "erneut versuchen.");
            case Kind::writtenMeanwhile:
                return QStringLiteral(
                    "Das Dokument wurde während der Texterkennung geändert. Sie beginnt von vorn.");
            case Kind::damagedPDF:
                return QStringLiteral(
                    "Die Datei lässt sich nicht als PDF lesen: Sie ist beschädigt oder gar kein PDF.");
            case Kind::signedPDF:
                return QStringLiteral(
                    "Das PDF ist digital signiert. Eine Texterkennung würde die Signatur ungültig machen, "
                    "deshalb bleibt es unverändert.");
        }
        return {};
    }

    Kind kind_;
    int pageIndex_;
};

}  // namespace tessora
