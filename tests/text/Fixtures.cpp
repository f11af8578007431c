// qpdf: use std::shared_ptr in place of its older PointerHolder.
#define POINTERHOLDER_TRANSITION 4

#include "Fixtures.h"

#include <zip.h>

#include <QFile>
#include <QtEndian>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <stdexcept>

namespace tessora::test {

// Builds the document in memory and writes the file only at the end, so the pages, the info
// dictionary and the encryption settings must all be in place before write(). The pages share one
// indirect font object, while each gets its own content stream, left empty when the text is
// absent.
void writePdf(const QString& path, const PdfSpec& spec) {
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
    QPDFPageDocumentHelper pages(pdf);
    for (const auto& text : spec.pages) {
        std::string content;
        if (text) {
            std::string hex;
            // A hex string needs no escaping, so parentheses and backslashes in the text can't
            // break the content stream. The unsigned casts keep bytes from 0x80 up from giving a
            // negative index: 0xE4 becomes "E4".
            for (const char c : *text) {
                static const char digits[] = "0123456789ABCDEF";
                hex += digits[(static_cast<unsigned char>(c) >> 4)];
                hex += digits[static_cast<unsigned char>(c) & 0x0F];
            }
            // The text moves with the media box: for origin 100 it starts at (120, 800) inside
            // [100 100 712 892].
            const std::string x = std::to_string(spec.mediaBoxOrigin + 20),
                              y = std::to_string(spec.mediaBoxOrigin + 700);
            content = "BT /F1 10 Tf " + x + " " + y + " Td <" + hex + "> Tj ET";
        }
        const int o = spec.mediaBoxOrigin;
        QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Page /MediaBox [" + std::to_string(o) + " " + std::to_string(o) + " " +
            std::to_string(o + 612) + " " + std::to_string(o + 792) + "] /Rotate " +
            std::to_string(spec.rotate) + " >>"));
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
        QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
        fonts.replaceKey("/F1", font);
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/Font", fonts);
        page.replaceKey("/Resources", resources);
        pages.addPage(page, false);
    }
    if (spec.title || spec.creationDate) {
        QPDFObjectHandle info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        if (spec.title)
            info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(spec.title->toStdString()));
        if (spec.creationDate)
            info.replaceKey("/CreationDate", QPDFObjectHandle::newString(spec.creationDate->toStdString()));
        pdf.getTrailer().replaceKey("/Info", info);
    }
    QPDFWriter writer(pdf, QFile::encodeName(path).constData());
    if (spec.userPassword) {
        writer.setR6EncryptionParameters(spec.userPassword->constData(), "owner", true, true, true, true,
                                         true, true, qpdf_r3p_full, true);
    }
    writer.write();
}

void writeZip(const QString& path, const std::vector<std::pair<QByteArray, QByteArray>>& entries) {
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("zip_open failed");
    for (const auto& [name, data] : entries) {
        // The final 0 leaves the buffer with the caller. libzip reads it only when the archive is
        // closed, so the entries must stay alive and unchanged until zip_close returns.
        zip_source_t* source = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        zip_file_add(archive, name.constData(), source, ZIP_FL_OVERWRITE);
    }
    if (zip_close(archive) != 0) throw std::runtime_error("zip_close failed");
}

namespace {

// A marker byte with its count, the count following as an integer object when it is 15 or more.
QByteArray marker(int type, qsizetype count) {
    QByteArray out;
    if (count < 15) {
        out.append(char((type << 4) | int(count)));
        return out;
    }
    // 0x12 announces an integer of 2^2 = 4 bytes, big-endian. "WebMainResource" has 15 characters
    // and so starts with 5F 12 00 00 00 0F, while a string of three needs just 53.
    out.append(char((type << 4) | 0x0F));
    out.append(char(0x12));
    char size[4];
    qToBigEndian(quint32(count), size);
    out.append(size, 4);
    return out;
}

QByteArray asciiString(const QByteArray& text) { return marker(0x5, text.size()) + text; }

}  // namespace

// Dictionaries refer to keys and values by object index, so slots 0 and 2 are reserved first and
// filled once the pairs are known. The objects are then laid out in index order, followed by the
// table of their offsets and the trailer.
QByteArray webArchive(const QByteArray& data, const QByteArray& mime, const QByteArray& encoding) {
    // Objects: 0 root dict, 1 "WebMainResource", 2 resource dict, then key/value pairs.
    std::vector<QByteArray> objects(3);
    objects[1] = asciiString("WebMainResource");
    std::vector<std::pair<int, int>> pairs;
    const auto add = [&](const QByteArray& key, const QByteArray& value) {
        objects.push_back(asciiString(key));
        objects.push_back(value);
        pairs.emplace_back(int(objects.size()) - 2, int(objects.size()) - 1);
    };
    add("WebResourceData", marker(0x4, data.size()) + data);
    add("WebResourceMIMEType", asciiString(mime));
    if (!encoding.isEmpty()) add("WebResourceTextEncodingName", asciiString(encoding));
    objects[0] = marker(0xD, 1) + char(1) + char(2);
    objects[2] = marker(0xD, qsizetype(pairs.size()));
    // Key references all come before value references. With an encoding the pairs are (3,4), (5,6)
    // and (7,8), which gives D3 03 05 07 04 06 08.
    for (const auto& p : pairs) objects[2].append(char(p.first));
    for (const auto& p : pairs) objects[2].append(char(p.second));

    QByteArray out("bplist00");
    std::vector<quint32> offsets;
    for (const QByteArray& object : objects) {
        // Offsets count from the start of the file, header included: the root lies at 8 and, being
        // 3 bytes long, puts object 1 at 11.
        offsets.push_back(quint32(out.size()));
        out += object;
    }
    const quint64 table = quint64(out.size());
    for (const quint32 offset : offsets) {
        char bytes[4];
        qToBigEndian(offset, bytes);
        out.append(bytes, 4);
    }
    // The trailer is 6 + 1 + 1 + 8 + 8 + 8 = 32 bytes. Readers find it by counting back from the
    // end, so nothing may follow it.
    out.append(QByteArray(6, '\0'));
    out.append(char(4));  // offset size
    out.append(char(1));  // reference size
    char bytes[8];
    qToBigEndian(quint64(objects.size()), bytes);
    out.append(bytes, 8);
    qToBigEndian(quint64(0), bytes);
    out.append(bytes, 8);
    qToBigEndian(table, bytes);
    out.append(bytes, 8);
    return out;
}

}  // namespace tessora::test
