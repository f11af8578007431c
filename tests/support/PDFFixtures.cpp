/*
 * Builds PDFs in memory for tests, in two ways. Most builders fill a QPDF object through newPage()
 * or imagePage(), change keys on the page they get back and let written() turn the whole into
 * bytes. The others hand a list of object texts to handWrittenPDF(), which keeps structures that
 * qpdf would repair and leaves the numbering to the caller: an object's place in the list is its
 * number, and references in the texts rely on it.
 */
#include "support/PDFFixtures.h"

#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <memory>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <string>

namespace tessora::test {

// Returns a copy of the bytes, since qpdf's buffer is freed when the shared pointer goes at the
// end.
QByteArray written(QPDF& pdf) {
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

// The object at index i gets the number i + 1, and the trailer names object 1 as the root, so the
// catalog has to come first. Nothing in the texts is checked or changed.
QByteArray handWrittenPDF(const std::vector<QByteArray>& objects) {
    QByteArray pdf = "%PDF-1.7\n";
    std::vector<qsizetype> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // The offset is taken just before the object is appended. The header is 9 bytes long, so
        // object 1 starts at byte 9 and its entry below reads "0000000009 00000 n ".
        offsets.push_back(pdf.size());
        pdf += QByteArray::number(qsizetype(i) + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // The table has one entry more than there are objects, for the free object 0. Each entry has
    // to be exactly 20 bytes, hence the padding to ten digits and the space before the line end.
    pdf += "xref\n0 " + QByteArray::number(qsizetype(objects.size()) + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(qsizetype(objects.size()) + 1) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// One page whose font can claim that its codes read as other text than the glyphs show. The
// content is only wrapped in BT and ET, so it has to choose /F1 and a position itself. With an
// empty map, object 6 and the reference to it are both left out, and a reader has only the font's
// encoding to go by.
QByteArray mappedTextPDF(const QByteArray& textContent, const std::map<char, QString>& readAs, QSizeF size) {
    std::vector<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(size.width()) + ' ' +
            QByteArray::number(size.height()) + "] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        streamObject("BT " + textContent + " ET"),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding" +
            QByteArray(readAs.empty() ? "" : " /ToUnicode 6 0 R") + " >>",
    };
    if (!readAs.empty()) {
        QByteArray map =
            "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
            "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
            "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
            "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n" +
            QByteArray::number(qsizetype(readAs.size())) + " beginbfchar\n";
        // One line per code: 'A' read as "ß" gives <41> <00DF>. A text of several UTF-16 units
        // gets four digits for each, so "fi" becomes <00660069>, and an empty text gives <>.
        for (const auto& [code, text] : readAs) {
            map += '<' + QByteArray(1, code).toHex().toUpper() + "> <";
            for (const QChar c : text)
                map += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
            map += ">\n";
        }
        map += "endbfchar\nendcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
        objects.push_back(streamObject(map));
    }
    return handWrittenPDF(objects);
}

// /Length counts the given bytes alone; the line end before "endstream" is not part of the data.
QByteArray streamObject(const QByteArray& bytes) {
    return "<< /Length " + QByteArray::number(bytes.size()) + " >>\nstream\n" + bytes + "\nendstream";
}

// Object 6, the padding, is referred to by nothing: it only makes the file large, so the result is
// somewhat longer than `bytes`. The line goes between parentheses as it is, so a backslash or an
// unpaired parenthesis in it has to come escaped.
QByteArray paddedPDF(const QByteArray& line, qint64 bytes) {
    return handWrittenPDF({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        streamObject("BT /F1 10 Tf 20 150 Td (" + line + ") Tj ET"),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        streamObject(QByteArray(qsizetype(bytes), 'x')),
    });
}

namespace {

// Appends the page after those already there and returns its handle, through which callers still
// set /Rotate, /CropBox or another /MediaBox. The page is made an indirect object of this PDF
// first, so the handle and the page tree share one object.
QPDFObjectHandle newPage(QPDF& pdf, double width, double height, const std::string& content,
                         QPDFObjectHandle resources) {
    QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page >>");
    page.replaceKey("/MediaBox", QPDFObjectHandle::newFromRectangle({0, 0, width, height}));
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", pdf.newStream(content));
    QPDFPageObjectHelper helper(pdf.makeIndirectObject(page));
    QPDFPageDocumentHelper(pdf).addPage(helper, false);
    return helper.getObjectHandle();
}

}  // namespace

QImage drawScan(const ScanPage& page) {
    // Pixels per point, as a point is 1/72 inch: 300 dpi gives about 4.17, and a page 595 points
    // wide becomes 2479 pixels, rounded to the nearest.
    const double scale = page.dpi / 72;
    QImage image(int(page.size.width() * scale + 0.5), int(page.size.height() * scale + 0.5),
                 QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    // Cut down to whole pixels, while the line distances below keep their fraction.
    font.setPixelSize(int(page.fontPoints * scale));
    painter.setFont(font);
    painter.setPen(Qt::black);
    const double lineHeight = page.fontPoints * scale * 1.5;
    // The y of drawText is the baseline, so the first line starts 1.6 font heights down to leave
    // room for its letters. With 10 points at 144 dpi the baselines are at 32, 62 and 92 pixels.
    // Lines past the lower edge are lost, as the image does not grow.
    double y = page.fontPoints * scale * 1.6;
    for (const QString& line : page.lines) {
        painter.drawText(QPointF(page.fontPoints * scale, y), line);
        y += lineHeight;
    }
    // The painter has to let go of the image before it is handed out.
    painter.end();
    return image;
}

namespace {

// A page of the given size in points that shows the image, in greyscale, over `placement` (the whole page
// where it is null), then draws `moreContent`.
QPDFObjectHandle imagePage(QPDF& pdf, const QImage& greyscale, double width, double height,
                           const QRectF& placement = {}, const std::string& moreContent = {}) {
    const QImage image = greyscale.convertToFormat(QImage::Format_Grayscale8);
    std::string pixels;
    // Copied row by row because QImage pads its rows to multiples of four bytes, while the PDF
    // expects them without gaps: a row of 5 pixels takes 8 bytes in memory and 5 here.
    for (int y = 0; y < image.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(image.constScanLine(y)), size_t(image.width()));
    QPDFObjectHandle xobject = pdf.newStream(pixels);
    xobject.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    xobject.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    xobject.getDict().replaceKey("/Width", QPDFObjectHandle::newInteger(image.width()));
    xobject.getDict().replaceKey("/Height", QPDFObjectHandle::newInteger(image.height()));
    xobject.getDict().replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
    xobject.getDict().replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    QPDFObjectHandle resources = QPDFObjectHandle::parse("<< /XObject << >> >>");
    resources.getKey("/XObject").replaceKey("/Im0", xobject);
    const QRectF at = placement.isNull() ? QRectF(0, 0, width, height) : placement;
    // An image fills the unit square, so the matrix scales it to the width and height wanted and
    // moves its lower left corner to x and y, counted upwards from the bottom of the page. The q
    // and Q keep that matrix away from moreContent, which is drawn in plain page coordinates.
    const std::string content = "q " + std::to_string(at.width()) + " 0 0 " + std::to_string(at.height()) +
                                ' ' + std::to_string(at.x()) + ' ' + std::to_string(at.y()) +
                                " cm /Im0 Do Q\n" + moreContent;
    return newPage(pdf, width, height, content, resources);
}

}  // namespace

// Builds the page with plain grey samples first, then changes the page and the image's stream in
// place. A JPEG takes precedence over `inverted` when both are given.
QByteArray imagePagePDF(const ImagePage& page) {
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle added =
        imagePage(pdf, page.image, page.size.width(), page.size.height(), page.placement, page.moreContent);
    // top() is the smaller y of the rectangle, which is the lower edge in a PDF, where y grows
    // upwards; so the four values come in the order left, bottom, right, top.
    if (page.cropBox)
        added.replaceKey("/CropBox",
                         QPDFObjectHandle::newFromRectangle({page.cropBox->left(), page.cropBox->top(),
                                                             page.cropBox->right(), page.cropBox->bottom()}));
    if (page.rotate != 0) added.replaceKey("/Rotate", QPDFObjectHandle::newInteger(page.rotate));
    QPDFObjectHandle image = added.getKey("/Resources").getKey("/XObject").getKey("/Im0");
    if (!page.jpeg.isEmpty()) {
        // Only the data and the filter change. /Width, /Height and the grey colour space still
        // come from page.image, so the JPEG has to be greyscale and of the same size.
        image.replaceStreamData(page.jpeg.toStdString(), QPDFObjectHandle::newName("/DCTDecode"),
                                QPDFObjectHandle::newNull());
    } else if (page.inverted) {
        // The samples are turned round and /Decode [1 0] turns them back: white, 255, is stored as
        // 0 and shown as 1, white again. The page looks the same, but a reader that takes the
        // samples without /Decode gets a negative.
        const std::shared_ptr<Buffer> data = image.getStreamData();
        std::string pixels(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
        for (char& pixel : pixels) pixel = char(255 - uchar(pixel));
        image.replaceStreamData(pixels, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
        image.getDict().replaceKey("/Decode", QPDFObjectHandle::parse("[1 0]"));
    }
    return written(pdf);
}

QByteArray scannedPDF(const std::vector<ScanPage>& pages) {
    QPDF pdf;
    pdf.emptyPDF();
    for (const ScanPage& page : pages) {
        QImage image = drawScan(page);
        // Stored turned back, so that the viewer's turn by /Rotate shows it upright.
        if (page.rotate % 360 != 0) image = image.transformed(QTransform().rotate(-page.rotate));
        // The page's size is the one seen after turning, so a quarter turn swaps the sides of the
        // stored page. A page of 595 by 842 with /Rotate 90 is stored as 842 by 595 with its image
        // turned to the left, and the viewer turns both back. This fits multiples of 90 only.
        const bool sideways = (page.rotate % 180) != 0;
        const double width = sideways ? page.size.height() : page.size.width();
        const double height = sideways ? page.size.width() : page.size.height();
        QPDFObjectHandle added = imagePage(pdf, image, width, height);
        if (page.rotate != 0) added.replaceKey("/Rotate", QPDFObjectHandle::newInteger(page.rotate));
    }
    return written(pdf);
}

// The image is stretched over the whole page, so its resolution follows from the two sizes: 1000
// pixels across 240 points make 300 dpi.
QByteArray scannedPDF(const QImage& image, QSizeF size) {
    QPDF pdf;
    pdf.emptyPDF();
    imagePage(pdf, image, size.width(), size.height());
    return written(pdf);
}

// Adds the marks by which a file says it is PDF/A-1b: the XMP metadata with part and conformance,
// an output intent and an /Info dictionary. Any the source had are replaced. Pages and fonts are
// left alone, so the claim says nothing about whether they conform.
QByteArray claimingPDFA1b(const QByteArray& bytes) {
    QPDF pdf;
    // qpdf reads from these bytes without copying them, so they have to stay until the PDF is
    // written.
    pdf.processMemoryFile("pdf", bytes.constData(), size_t(bytes.size()));
    const std::string xmp =
        "<?xpacket begin=\"\xef\xbb\xbf\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">"
        "<pdfaid:part>1</pdfaid:part><pdfaid:conformance>B</pdfaid:conformance></rdf:Description>\n"
        "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
        "xmp:CreateDate=\"2024-03-01T12:00:00+01:00\" xmp:ModifyDate=\"2024-03-01T12:00:00+01:00\"/>\n"
        "<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" "
        "pdf:Producer=\"Scanner\"/>\n"
        "</rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
    QPDFObjectHandle metadata = pdf.newStream(xmp);
    metadata.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
    metadata.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
    pdf.getRoot().replaceKey("/Metadata", metadata);
    QPDFObjectHandle profile = pdf.newStream(std::string(128, '\0'));
    profile.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(3));
    QPDFObjectHandle intent = QPDFObjectHandle::parse(
        "<< /Type /OutputIntent /S /GTS_PDFA1 /OutputConditionIdentifier (sRGB IEC61966-2.1) >>");
    intent.replaceKey("/DestOutputProfile", profile);
    pdf.getRoot().replaceKey("/OutputIntents", QPDFObjectHandle::newArray({intent}));
    // Producer and times repeat those of the XMP above in PDF notation. PDF/A-1 wants the two to
    // agree, so change them together.
    pdf.getTrailer().replaceKey("/Info", pdf.makeIndirectObject(QPDFObjectHandle::parse(
                                             "<< /Producer (Scanner) /CreationDate (D:20240301120000+01'00') "
                                             "/ModDate (D:20240301120000+01'00') >>")));
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setObjectStreamMode(qpdf_o_disable);
    writer.setNewlineBeforeEndstream(true);
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

// Puts one signature field on the first page and, as asked, a signature value and the form's
// flags. The page's own annotations and the document's own form are replaced. The PDF needs at
// least one page, as at(0) throws otherwise.
QByteArray signedPDF(const QByteArray& bytes, bool signatureValue, int flags) {
    QPDF pdf;
    pdf.processMemoryFile("pdf", bytes.constData(), size_t(bytes.size()));
    const auto made = [&](const std::string& text) {
        return pdf.makeIndirectObject(QPDFObjectHandle::parse(text));
    };
    QPDFObjectHandle page = QPDFPageDocumentHelper(pdf).getAllPages().at(0).getObjectHandle();
    // Field and widget in one object, which is why the same reference goes into the page's /Annots
    // and the form's /Fields below.
    QPDFObjectHandle field =
        made("<< /Type /Annot /Subtype /Widget /FT /Sig /T (Unterschrift) /F 132 /Rect [0 0 0 0] >>");
    field.replaceKey("/P", page);
    if (signatureValue)
        field.replaceKey("/V", made("<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached "
                                    "/ByteRange [0 100 200 300] /Contents <0123456789abcdef> >>"));
    page.replaceKey("/Annots", QPDFObjectHandle::newArray({field}));
    QPDFObjectHandle form = QPDFObjectHandle::parse("<< >>");
    form.replaceKey("/Fields", QPDFObjectHandle::newArray({field}));
    // With 0 the key is left out altogether instead of being written as 0.
    if (flags) form.replaceKey("/SigFlags", QPDFObjectHandle::newInteger(flags));
    pdf.getRoot().replaceKey("/AcroForm", form);
    return written(pdf);
}

// The marks of a signature together and one at a time: a value with flags, a value without flags,
// and flags over a field that has no value. Code that looks at only one mark misses one of the
// versions.
std::vector<SignedVersion> signedVersions(const QByteArray& pdf) {
    return {
        {"signed, as the form says", signedPDF(pdf, true, 3)},
        {"a signature the form does not mention", signedPDF(pdf, true, 0)},
        {"a form that says it holds signatures", signedPDF(pdf, false, 1)},
    };
}

// Sets real text line by line on pages with boxes and rotation of their own. All pages share a
// single font object.
QByteArray textPagesPDF(const std::vector<TextPage>& pages) {
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
    const auto number = [](double value) { return QByteArray::number(value).toStdString(); };
    const auto box = [](const QRectF& r) {
        return QPDFObjectHandle::newFromRectangle({r.x(), r.y(), r.x() + r.width(), r.y() + r.height()});
    };
    for (const TextPage& page : pages) {
        QPDFObjectHandle resources = QPDFObjectHandle::parse("<< /Font << >> >>");
        resources.getKey("/Font").replaceKey("/F1", font);
        // This first Td sets the start of the first line, measured from the origin of the page's
        // coordinates and not from a corner of its media box.
        std::string content = "BT /F1 " + number(page.fontPoints) + " Tf " + number(page.start.x()) + ' ' +
                              number(page.start.y()) + " Td";
        for (qsizetype i = 0; i < page.lines.size(); ++i) {
            // Td moves from the start of the line before, so x stays 0 and only the step down is
            // given: -15 for a font of 10 points.
            if (i > 0) content += " 0 " + number(-1.5 * page.fontPoints) + " Td";
            // Written in hexadecimal, so parentheses and backslashes need no escaping: "Ä" becomes
            // <C4>. Only Latin-1 characters come through, whose printable codes are the same in
            // WinAnsiEncoding.
            content += " <" + page.lines[i].toLatin1().toHex().toStdString() + "> Tj";
        }
        content += " ET\n";
        QPDFObjectHandle added =
            newPage(pdf, page.mediaBox.width(), page.mediaBox.height(), content, resources);
        // newPage() starts its box at 0 0; this one keeps an origin elsewhere, such as a box from
        // 100 100 to 300 400.
        added.replaceKey("/MediaBox", box(page.mediaBox));
        if (page.cropBox) added.replaceKey("/CropBox", box(*page.cropBox));
        if (page.rotate != 0) added.replaceKey("/Rotate", QPDFObjectHandle::newInteger(page.rotate));
    }
    return written(pdf);
}

// An A4 page in points. As y grows upwards, a start at 760 puts the first baseline 82 points below
// the top edge.
TextPage letterPage(const QStringList& lines) {
    TextPage page;
    page.mediaBox = QRectF(0, 0, 595, 842);
    page.start = QPointF(60, 760);
    page.lines = lines;
    return page;
}

// One page with one line for each text, the rest as TextPage sets it by default. An empty text
// still gives a page.
QByteArray textPDF(const QStringList& pageTexts) {
    std::vector<TextPage> pages;
    for (const QString& text : pageTexts) {
        TextPage page;
        page.lines = {text};
        pages.push_back(page);
    }
    return textPagesPDF(pages);
}

QByteArray joinedPDF(const std::vector<QByteArray>& pdfs, const QByteArray& created) {
    QPDF joined;
    joined.emptyPDF();
    // Each source stays open until its pages are written, as qpdf copies them as they are written.
    std::vector<std::unique_ptr<QPDF>> sources;
    for (const QByteArray& bytes : pdfs) {
        // Held by pointer, so a QPDF stays at its address when the vector grows and pages already
        // taken from it stay valid.
        auto& source = sources.emplace_back(std::make_unique<QPDF>());
        source->processMemoryFile("part", bytes.constData(), size_t(bytes.size()));
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*source).getAllPages())
            QPDFPageDocumentHelper(joined).addPage(page, false);
    }
    // `created` goes in unchecked as the PDF date string. When it is empty the file gets no /Info
    // at all.
    if (!created.isEmpty()) {
        QPDFObjectHandle info = joined.makeIndirectObject(QPDFObjectHandle::newDictionary());
        info.replaceKey("/CreationDate", QPDFObjectHandle::newString(created.toStdString()));
        joined.getTrailer().replaceKey("/Info", info);
    }
    return written(joined);
}

// A chain of form fields in which each but the last lists the next one twice. The file grows by
// one object per level, but a walk that follows every entry doubles its work each time: with 3
// levels the last field is reached 4 times, with 21 over a million times. `levels` has to be at
// least 1, as the catalog names object 4.
QByteArray duplicateKidsPDF(int levels) {
    // Written by hand: qpdf would not keep a kid listed twice.
    std::vector<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
    };
    for (int level = 0; level < levels; ++level) {
        // Has to match the place in the list: three objects come before the fields, so level 0 is
        // object 4.
        const int number = 4 + level;
        QByteArray field = "<< /T (f" + QByteArray::number(level) + ")";
        if (level + 1 < levels) {
            const QByteArray kid = QByteArray::number(number + 1) + " 0 R";
            field += " /Kids [" + kid + ' ' + kid + ']';
        } else {
            // Only the last field has a type; it ends the chain.
            field += " /FT /Tx";
        }
        if (level > 0) field += " /Parent " + QByteArray::number(number - 1) + " 0 R";
        objects.push_back(field + " >>");
    }
    return handWrittenPDF(objects);
}

// The page draws the first form fanOut times, each form draws the next as often, and the last one
// shows the line. The line is thus drawn fanOut to the power of `levels` times: 10 and 3 give 1000
// from a file of 8 objects. `levels` has to be at least 1, as the page names object 5 as its form.
QByteArray nestedFormsPDF(int fanOut, int levels, const QByteArray& line) {
    QByteArray draws;
    for (int i = 0; i < fanOut; ++i) draws += "/X Do ";
    // The forms are objects 5 to 4 + levels, the font the object after them.
    const QByteArray font = QByteArray::number(5 + levels) + " 0 R";
    std::vector<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
        "/Resources << /XObject << /X 5 0 R >> >> >>",
        streamObject(draws),
    };
    for (int level = 1; level <= levels; ++level) {
        const bool last = level == levels;
        // The form of this level is object 4 + level, so 5 + level is the next one. Each form
        // calls its successor /X in resources of its own, which lets all but the last share the
        // same content.
        const QByteArray resources = last ? "/Font << /F1 " + font + " >>"
                                          : "/XObject << /X " + QByteArray::number(5 + level) + " 0 R >>";
        const QByteArray content = last ? "BT /F1 10 Tf 20 150 Td (" + line + ") Tj ET" : draws;
        objects.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << " + resources +
                          " >> /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
                          "\nendstream");
    }
    // Has to follow the forms directly, as its number was worked out above as 5 + levels.
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    return handWrittenPDF(objects);
}

namespace {

// The content of a page with the line "Seite <number>" in the font /F1 of its resources.
std::string pageLine(int number) {
    // Sets black itself, because the red fill that callers put before it would otherwise colour
    // the text too.
    return "0 0 0 rg BT /F1 10 Tf 20 150 Td (Seite " + std::to_string(number) + ") Tj ET\n";
}

const char helvetica[] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

// Pages that are small in the file but take very long to draw. The numbers in endlessPages count
// from 0, while the lines written on the pages count from 1. Pages not listed are filled with red,
// so a drawn one can be told from an empty one.
QByteArray endlessImages(int pages, const std::vector<int>& endlessPages, bool lines) {
    constexpr int side = 4000;
    QPDF pdf;
    pdf.emptyPDF();
    // 16 million samples, held once and shared by all pages that draw it. They are all white and
    // so compress to little when written.
    QPDFObjectHandle image = pdf.newStream(std::string(size_t(side) * side, '\xff'));
    image.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    image.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    image.getDict().replaceKey("/Width", QPDFObjectHandle::newInteger(side));
    image.getDict().replaceKey("/Height", QPDFObjectHandle::newInteger(side));
    image.getDict().replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
    image.getDict().replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    QPDFObjectHandle font = pdf.makeIndirectObject(QPDFObjectHandle::parse(helvetica));
    std::string endless = "q 200 0 0 200 0 0 cm\n";
    // Each Do paints the whole image over the page again, so one page asks for 5000 times 16
    // million samples, 80 billion in all.
    for (int i = 0; i < 5000; ++i) endless += "/Im Do\n";
    endless += "Q\n";
    for (int page = 0; page < pages; ++page) {
        const bool drawsEndlessly =
            std::find(endlessPages.begin(), endlessPages.end(), page) != endlessPages.end();
        QPDFObjectHandle resources = QPDFObjectHandle::parse("<< /XObject << >> /Font << >> >>");
        // Only pages that draw the image name it, so the others can be read without touching it.
        if (drawsEndlessly) resources.getKey("/XObject").replaceKey("/Im", image);
        if (lines) resources.getKey("/Font").replaceKey("/F1", font);
        newPage(pdf, 200, 200,
                (drawsEndlessly ? endless : "1 0 0 rg 0 0 200 200 re f\n") +
                    (lines ? pageLine(page + 1) : std::string()),
                resources);
    }
    return written(pdf);
}

}  // namespace

// This form writes no text on the pages; the one taking a list adds a "Seite" line to each.
QByteArray endlessImagePDF(int pages, int endlessPage) { return endlessImages(pages, {endlessPage}, false); }

QByteArray endlessImagePDF(int pages, const std::vector<int>& endlessPages) {
    return endlessImages(pages, endlessPages, true);
}

// The page tree lists every page directly, but each page's /Parent leads into a separate chain of
// nodes that ends without reaching the tree. Code that climbs the parents for inherited values
// goes through the whole chain for each page. With 2 pages and a chain of 3, the nodes are objects
// 4 to 6, the pages 7 and 9, their contents 8 and 10. `chain` has to be at least 1, or /Parent
// would name the first page.
QByteArray longParentChainPDF(int pages, int chain) {
    // Written by hand: qpdf would mend the parents. Objects: the catalog, the page tree, the font, the
    // chain, the pages and their contents.
    const int firstNode = 4, firstPage = firstNode + chain;
    // The page tree is left empty here to hold its place as object 2, and the font is object 3.
    std::vector<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "", helvetica};
    QByteArray kids;
    for (int page = 0; page < pages; ++page) kids += QByteArray::number(firstPage + 2 * page) + " 0 R ";
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    // Each node points on to the next number; the last has no /Parent, so the climb ends there.
    for (int node = 0; node < chain; ++node)
        objects.push_back(node + 1 < chain ? "<< /Type /Pages /Parent " +
                                                 QByteArray::number(firstNode + node + 1) + " 0 R >>"
                                           : QByteArray("<< /Type /Pages >>"));
    for (int page = 0; page < pages; ++page) {
        // Page and contents are added in turn, which is why page numbers go up by two and the
        // contents follow at one more.
        objects.push_back("<< /Type /Page /Parent " + QByteArray::number(firstNode) +
                          " 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                          QByteArray::number(firstPage + 2 * page + 1) + " 0 R >>");
        objects.push_back(
            streamObject("1 0 0 rg 0 0 200 200 re f\n" + QByteArray::fromStdString(pageLine(page + 1))));
    }
    return handWrittenPDF(objects);
}

}  // namespace tessora::test
