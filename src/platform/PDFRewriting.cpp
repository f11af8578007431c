/*
 * Reads from a PDF what a rewrite has to respect and sets a writer accordingly. The PDF/A claim
 * and the linearization are looked up first, then turned into writer settings. The signature check
 * stands apart: writeAsRead() does not call it, so a caller has to ask beforehand.
 */
#include "platform/PDFRewriting.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace tessora::PDFRewriting {

int claimedPDFAPart(QPDF& pdf) {
    try {
        QPDFObjectHandle metadata = pdf.getRoot().getKey("/Metadata");
        if (!metadata.isStream() || !metadata.getDict().getKey("/Filter").isNull()) return 0;
        const std::shared_ptr<Buffer> data = metadata.getRawStreamData();
        QXmlStreamReader xml(
            QByteArray(reinterpret_cast<const char*>(data->getBuffer()), qsizetype(data->getSize())));
        const QString identification = QStringLiteral("http://www.aiim.org/pdfa/ns/id/");
        // The first part found in document order wins. Malformed XML ends the loop and gives 0, as
        // does a value that is no number.
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            if (xml.namespaceUri() == identification && xml.name() == u"part")
                return xml.readElementText().trimmed().toInt();
            for (const QXmlStreamAttribute& attribute : xml.attributes())
                if (attribute.namespaceUri() == identification && attribute.name() == u"part")
                    return attribute.value().trimmed().toInt();
        }
    } catch (const std::exception&) {
    }
    return 0;
}

bool isSigned(QPDF& pdf) {
    try {
        QPDFObjectHandle form = pdf.getRoot().getKey("/AcroForm");
        if (!form.isDictionary()) return false;
        QPDFObjectHandle flags = form.getKey("/SigFlags");
        // Only the lowest bit counts, so flags of 3 mean signed and flags of 2 leave it to the
        // fields below.
        if (flags.isInteger() && (flags.getIntValue() & 1)) return true;
        for (QPDFFormFieldObjectHelper& field : QPDFAcroFormDocumentHelper(pdf).getFormFields()) {
            QPDFObjectHandle value = field.getValue();
            if (field.getFieldType() == "/Sig" && value.isDictionary() && value.hasKey("/ByteRange"))
                return true;
        }
    } catch (const std::exception&) {
    }
    return false;
}

// Only configures, so it must run before the writer's write(). Encryption needs no call, as
// QPDFWriter preserves it by default.
void writeAsRead(QPDFWriter& writer, QPDF& pdf) {
    const int pdfaPart = claimedPDFAPart(pdf);
    // Stays false where the check throws, and the file is then written without linearization.
    bool linearized = false;
    try {
        linearized = pdf.isLinearized();
    } catch (const std::exception&) {
    }
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setCompressStreams(false);
    writer.setObjectStreamMode(pdfaPart == 1 ? qpdf_o_disable : qpdf_o_preserve);
    writer.setNewlineBeforeEndstream(pdfaPart > 0);
    writer.setLinearization(linearized);
}

}  // namespace tessora::PDFRewriting
