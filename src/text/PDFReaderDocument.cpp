#include "text/PDFReaderDocument.h"

#include <malloc.h>
#include <poppler-qt6.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QDataStream>
#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "platform/PDFText.h"
#include "text/PDFPageParts.h"

namespace tessora::PDFReaderDocument {

namespace {

// The document the reader keeps between requests, known by its path, size and time, so that a file
// written anew at the same place is opened anew.
struct Kept {
    std::unique_ptr<Poppler::Document> document;
    QString path;
    qint64 size = -1;
    QDateTime modified;
    // Every page has been looked at for what PDFText::openReadable mends; else only the first.
    bool everyPageSeen = true;
};

Kept& kept() {
    static Kept document;
    return document;
}

// The document at `path`: the kept one while the file is as it was, else the file opened anew (and
// kept); null when poppler cannot open it. Opened as PDFText::openReadable opens it, unless
// `firstPageOnly`: then the file as it is where poppler sees its first page with a size, the others
// being looked at later (answerShapes), so that a long document's first page need not wait for them.
Poppler::Document* documentAt(const QString& path, bool anew, bool firstPageOnly = false) {
    Kept& k = kept();
    const QFileInfo file(path);
    if (!anew && k.path == path && k.size == file.size() && k.modified == file.lastModified())
        return k.document.get();
    k.document = firstPageOnly ? PDFText::open(path) : nullptr;
    k.everyPageSeen = !k.document || PDFText::needsRewrite(*k.document, 1);
    if (k.everyPageSeen) k.document = PDFText::openReadable(path);
    k.path = path;
    k.size = file.size();
    k.modified = file.lastModified();
    return k.document.get();
}

QByteArray number(double value) { return QByteArray::number(value, 'g', 17); }

int rotationOf(Poppler::Page::Orientation orientation) {
    switch (orientation) {
        case Poppler::Page::Landscape:
            return 90;
        case Poppler::Page::UpsideDown:
            return 180;
        case Poppler::Page::Seascape:
            return 270;
        case Poppler::Page::Portrait:
            break;
    }
    return 0;
}

// "<rotation> <width> <height>" of the page as shown; a page poppler cannot read counts as US Letter.
QByteArray shapeLine(const Poppler::Page* page) {
    const int rotation = page ? rotationOf(page->orientation()) : 0;
    const QSizeF size = page ? page->pageSizeF() : QSizeF(612, 792);
    return QByteArray::number(rotation) + ' ' + number(size.width()) + ' ' + number(size.height()) + '\n';
}

int answerShapes(const QString& path) {
    Poppler::Document* document = documentAt(path, false);
    // The pages after the first not looked at yet: the file is opened as PDFText::openReadable opens it
    // where poppler sees one of them without a size.
    Kept& k = kept();
    if (document && !k.everyPageSeen && PDFText::needsRewrite(*document)) {
        k.document = PDFText::openReadable(path);
        document = k.document.get();
    }
    k.everyPageSeen = true;
    const int pages = document ? document->numPages() : 0;
    QByteArray answer = "shapes " + QByteArray::number(pages) + '\n';
    for (int index = 0; index < pages; ++index) answer += shapeLine(document->page(index).get());
    return writeAnswer(answer + "end\n");
}

int answerBoxes(const QString& path) {
    const std::vector<QRectF> boxes = PDFText::cropBoxes(path);
    QByteArray answer = "boxes " + QByteArray::number(qsizetype(boxes.size())) + '\n';
    for (const QRectF& box : boxes)
        answer += number(box.x()) + ' ' + number(box.y()) + ' ' + number(box.width()) + ' ' +
                  number(box.height()) + '\n';
    return writeAnswer(answer + "end\n");
}

int answerImages(const QString& path) {
    const std::vector<std::optional<PDFText::PageImage>> images = PDFText::pageImages(path);
    QByteArray answer = "images " + QByteArray::number(qsizetype(images.size())) + '\n';
    for (const std::optional<PDFText::PageImage>& image : images) {
        if (!image) {
            answer += "-\n";
            continue;
        }
        const QRectF& area = image->area;
        answer += QByteArray::number(image->pixels.width()) + ' ' +
                  QByteArray::number(image->pixels.height()) + ' ' + number(area.x()) + ' ' +
                  number(area.y()) + ' ' + number(area.width()) + ' ' + number(area.height()) + '\n';
    }
    return writeAnswer(answer + "end\n");
}

void setLook(Poppler::Document& document, PDFDrawing::Look look) {
    const bool viewer = look == PDFDrawing::Look::viewer;
    document.setRenderHint(Poppler::Document::Antialiasing, true);
    document.setRenderHint(Poppler::Document::TextAntialiasing, true);
    document.setRenderHint(Poppler::Document::TextHinting, viewer);
    document.setRenderHint(Poppler::Document::TextSlightHinting, viewer);
    document.setRenderHint(Poppler::Document::HideAnnotations, !viewer);
}

QImage drawn(const QString& path, const PDFDrawing& drawing) {
    if (drawing.asStored && drawing.area.topLeft() == QPoint(0, 0)) {
        QImage stored = PDFText::storedPageImage(path, drawing.page);
        if (!stored.isNull() && stored.size() == drawing.area.size()) return stored;
    }
    Poppler::Document* document = documentAt(path, false);
    const std::unique_ptr<Poppler::Page> page = document ? document->page(drawing.page) : nullptr;
    if (!page) return {};
    setLook(*document, drawing.look);
    double dpi = drawing.dpi, dpiY = drawing.dpiY > 0 ? drawing.dpiY : drawing.dpi;
    if (drawing.pixelWidth > 0) {
        const double width = page->pageSizeF().width();
        if (!(width > 0)) return {};
        dpi = dpiY = 72.0 * drawing.pixelWidth / width;
    }
    const QRect& area = drawing.area;
    return area.isNull() ? page->renderToImage(dpi, dpiY)
                         : page->renderToImage(dpi, dpiY, area.x(), area.y(), area.width(), area.height());
}

// The memory shared with the program for images (setSharedMemory); -1 when there is none.
int& sharedMemory() {
    static int descriptor = -1;
    return descriptor;
}

// The page drawn last, until the program says where its bytes go.
QImage& keptImage() {
    static QImage image;
    return image;
}

// "<width> <height> <bytesPerLine> <QImage::Format> <bytes>" of an image.
QByteArray shapeOf(const QImage& image) {
    return QByteArray::number(image.width()) + ' ' + QByteArray::number(image.height()) + ' ' +
           QByteArray::number(image.bytesPerLine()) + ' ' + QByteArray::number(int(image.format())) + ' ' +
           QByteArray::number(qint64(image.sizeInBytes()));
}

int answerThroughPipe(const QImage& image) {
    const QByteArray header = "image " + shapeOf(image) + '\n';
    const size_t bytes = size_t(image.sizeInBytes());
    if (std::fwrite(header.constData(), 1, size_t(header.size()), stdout) != size_t(header.size()) ||
        std::fwrite(image.constBits(), 1, bytes, stdout) != bytes)
        return 1;
    return writeAnswer("end\n");
}

// Writes the image at `offset` of the shared memory; false when it could not.
bool written(const QImage& image, qint64 offset) {
    const char* data = reinterpret_cast<const char*>(image.constBits());
    qint64 left = image.sizeInBytes();
    while (left > 0) {
        const ssize_t count = ::pwrite(sharedMemory(), data, size_t(left), off_t(offset));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        data += count;
        offset += count;
        left -= count;
    }
    return true;
}

// The page drawn, written at `offset` of the shared memory when it fits the `room` there.
int answerDrawing(const QString& path, const PDFDrawing& drawing, qint64 offset, qint64 room) {
    QImage image = drawn(path, drawing);
    if (image.isNull()) return writeAnswer("end\n");
    if (sharedMemory() < 0) return answerThroughPipe(image);
    if (offset >= 0 && image.sizeInBytes() <= room && written(image, offset))
        return writeAnswer("shared " + shapeOf(image) + "\nend\n");
    // The program finds room for it in the shared memory, then says where (answerPut).
    const QByteArray answer = "drawn " + shapeOf(image) + "\nend\n";
    keptImage() = std::move(image);
    return writeAnswer(answer);
}

// "put <offset>" puts the page drawn last there, "put -" sends it through the pipe.
int answerPut(const QByteArray& where) {
    const QImage image = std::exchange(keptImage(), QImage());
    if (image.isNull()) return writeAnswer("end\n");
    bool ok = false;
    const qint64 offset = where.toLongLong(&ok);
    if (ok && offset >= 0 && written(image, offset))
        return writeAnswer("shared " + shapeOf(image) + "\nend\n");
    return answerThroughPipe(image);
}

// The memory the first pages' images are drawn into: two A4 pages at 96 dpi, as poppler's bitmap and
// the image made of it.
constexpr size_t firstImagesBytes = 16 * 1024 * 1024;

// Makes the memory of the images to come ready before the first one is drawn. Fresh memory is slow
// to come by the first time each of its pages is used, here where poppler draws into it and again
// where the system first reads it to write the image for the program. So images are drawn into
// memory kept from one image to the next (the heap, not a mapping of their own that goes with each),
// and that memory is written here and read by the system once before the first image.
void readyImageMemory() {
    ::mallopt(M_MMAP_THRESHOLD, int(2 * firstImagesBytes));
    ::mallopt(M_TRIM_THRESHOLD, int(4 * firstImagesBytes));
    const std::unique_ptr<char[]> memory(new (std::nothrow) char[firstImagesBytes]);
    const int scratch = ::memfd_create("tessora-reader-warm", MFD_CLOEXEC);
    if (memory && scratch >= 0) {
        std::memset(memory.get(), 0, firstImagesBytes);
        [[maybe_unused]] const ssize_t written = ::pwrite(scratch, memory.get(), firstImagesBytes, 0);
    }
    if (scratch >= 0) ::close(scratch);
}

// Sets up what poppler needs before it draws a first page of its own (its state, the fonts, the
// memory of its images), so that a first file opened after the start does not wait for it.
int answerWarm() {
    readyImageMemory();
    if (const std::unique_ptr<Poppler::Document> document = PDFText::openData(QByteArrayLiteral(
            "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
            "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
            "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 20 20]/Contents 4 0 R"
            "/Resources<</Font<</F1 5 0 R>>>>>>endobj\n"
            "4 0 obj<</Length 30>>stream\nBT /F1 12 Tf 2 5 Td (Aa) Tj ET\nendstream endobj\n"
            "5 0 obj<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>endobj\n"
            "trailer<</Size 6/Root 1 0 R>>\n%%EOF\n"))) {
        setLook(*document, PDFDrawing::Look::viewer);
        if (const std::unique_ptr<Poppler::Page> page = document->page(0)) page->renderToImage(72, 72);
    }
    return writeAnswer("end\n");
}

// "data <bytes>", the bytes written by `write`, "end"; only "end" when the file does not open.
template <typename Write>
int answerData(const QString& path, int pageIndex, const Write& write) {
    Poppler::Document* document = documentAt(path, false);
    const std::unique_ptr<Poppler::Page> page = document ? document->page(pageIndex) : nullptr;
    if (!document) return writeAnswer("end\n");
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_6_0);
    write(page.get(), stream);
    return writeAnswer("data " + QByteArray::number(data.size()) + '\n' + data + "end\n");
}

void writeWords(Poppler::Page* page, QDataStream& stream) {
    const std::vector<std::unique_ptr<Poppler::TextBox>> boxes =
        page ? page->textList() : std::vector<std::unique_ptr<Poppler::TextBox>>();
    stream << qint64(boxes.size());
    for (const std::unique_ptr<Poppler::TextBox>& box : boxes) {
        const QString text = box->text();
        QList<QRectF> glyphs;
        glyphs.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) glyphs.append(box->charBoundingBox(int(i)));
        stream << text << box->boundingBox() << glyphs << box->hasSpaceAfter()
               << (box->nextWord() == nullptr);
    }
}

}  // namespace

QString decodedPath(const QByteArray& encoded) { return QString::fromUtf8(QByteArray::fromBase64(encoded)); }

void setSharedMemory(int descriptor) { sharedMemory() = descriptor; }

int writeAnswer(const QByteArray& bytes) {
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size())) return 1;
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int answerPages(const QString& path, bool framed, bool keep, bool everyPage) {
    std::unique_ptr<Poppler::Document> opened;
    Poppler::Document* document =
        keep ? documentAt(path, true, !everyPage) : (opened = PDFText::openReadable(path)).get();
    const int pages = document ? document->numPages() : 0;
    QByteArray first;
    for (int index = 0; index < (everyPage ? pages : std::min(pages, 1)); ++index) {
        const std::unique_ptr<Poppler::Page> page = document->page(index);
        if (index > 0) continue;
        if (page) page->annotations();
        first = "first " + shapeLine(page.get());
    }
    const QByteArray answer = "pages " + QByteArray::number(pages) + '\n' + (document ? first : "unopened\n");
    return writeAnswer(answer + (framed ? "end\n" : ""));
}

int answerDocumentRequest(const QList<QByteArray>& request) {
    const QByteArray& kind = request.value(0);
    if (kind == "warm") return request.size() == 1 ? answerWarm() : 2;
    if (kind == "put") return request.size() == 2 ? answerPut(request[1]) : 2;
    if (kind != "shapes" && kind != "boxes" && kind != "images" && kind != "draw" && kind != "words" &&
        kind != "search")
        return -1;
    if (request.size() < 2) return 2;
    const QString path = decodedPath(request[1]);
    if (kind == "shapes") return request.size() == 2 ? answerShapes(path) : 2;
    if (kind == "boxes") return request.size() == 2 ? answerBoxes(path) : 2;
    if (kind == "images") return request.size() == 2 ? answerImages(path) : 2;
    bool ok = false;
    const int page = request.value(2).toInt(&ok);
    if (!ok) return 2;
    if (kind == "words" && request.size() == 3) return answerData(path, page, writeWords);
    if (kind == "search" && request.size() == 4) {
        const QString term = QString::fromUtf8(QByteArray::fromBase64(request[3]));
        return answerData(path, page, [&](Poppler::Page* found, QDataStream& stream) {
            stream << (found ? found->search(term, Poppler::Page::IgnoreCase) : QList<QRectF>());
        });
    }
    if (kind != "draw" || (request.size() != 12 && request.size() != 14)) return 2;
    PDFDrawing drawing;
    drawing.page = page;
    drawing.look = request[3] == "1" ? PDFDrawing::Look::recognition : PDFDrawing::Look::viewer;
    drawing.pixelWidth = request[4].toInt();
    drawing.dpi = request[5].toDouble();
    drawing.dpiY = request[6].toDouble();
    drawing.area = QRect(request[7].toInt(), request[8].toInt(), request[9].toInt(), request[10].toInt());
    drawing.asStored = request[11] == "1";
    bool placed = request.size() == 14;
    const qint64 offset = placed ? request[12].toLongLong(&placed) : -1;
    return answerDrawing(path, drawing, placed ? offset : -1, placed ? request[13].toLongLong() : 0);
}

}  // namespace tessora::PDFReaderDocument
