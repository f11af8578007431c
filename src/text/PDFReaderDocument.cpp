#include "text/PDFReaderDocument.h"

#include <poppler-qt6.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QDataStream>
#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <cstdio>
#include <cstring>
#include <memory>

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
};

Kept& kept() {
    static Kept document;
    return document;
}

// The document at `path`: the kept one while the file is as it was, else the file opened anew (and
// kept); null when poppler cannot open it.
Poppler::Document* documentAt(const QString& path, bool anew) {
    Kept& k = kept();
    const QFileInfo file(path);
    if (!anew && k.path == path && k.size == file.size() && k.modified == file.lastModified())
        return k.document.get();
    k.document = PDFText::openReadable(path);
    k.path = path;
    k.size = file.size();
    k.modified = file.lastModified();
    return k.document.get();
}

QString decodedPath(const QByteArray& encoded) { return QString::fromUtf8(QByteArray::fromBase64(encoded)); }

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
    const int pages = document ? document->numPages() : 0;
    QByteArray answer = "shapes " + QByteArray::number(pages) + '\n';
    for (int index = 0; index < pages; ++index) answer += shapeLine(document->page(index).get());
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
    Poppler::Document* document = documentAt(path, false);
    const std::unique_ptr<Poppler::Page> page = document ? document->page(drawing.page) : nullptr;
    if (!page) return {};
    setLook(*document, drawing.look);
    double dpi = drawing.dpi;
    if (drawing.pixelWidth > 0) {
        const double width = page->pageSizeF().width();
        if (!(width > 0)) return {};
        dpi = 72.0 * drawing.pixelWidth / width;
    }
    const QRect& area = drawing.area;
    return area.isNull() ? page->renderToImage(dpi, dpi)
                         : page->renderToImage(dpi, dpi, area.x(), area.y(), area.width(), area.height());
}

// The memory shared with the program for images (setSharedMemory), mapped as far as it was needed.
struct Shared {
    int descriptor = -1;
    uchar* mapped = nullptr;
    size_t size = 0;
};

Shared& shared() {
    static Shared memory;
    return memory;
}

// The shared memory at least `bytes` long, mapped; null when there is none or it cannot grow.
uchar* sharedRoom(size_t bytes) {
    Shared& memory = shared();
    if (memory.descriptor < 0) return nullptr;
    if (bytes <= memory.size) return memory.mapped;
    if (memory.mapped) ::munmap(memory.mapped, memory.size);
    memory.mapped = nullptr;
    memory.size = 0;
    if (::ftruncate(memory.descriptor, off_t(bytes)) != 0) return nullptr;
    void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, memory.descriptor, 0);
    if (mapped == MAP_FAILED) return nullptr;
    memory.mapped = static_cast<uchar*>(mapped);
    memory.size = bytes;
    return memory.mapped;
}

int answerDrawing(const QString& path, const PDFDrawing& drawing) {
    const QImage image = drawn(path, drawing);
    if (image.isNull()) return writeAnswer("end\n");
    const size_t bytes = size_t(image.sizeInBytes());
    const QByteArray shape = QByteArray::number(image.width()) + ' ' + QByteArray::number(image.height()) +
                             ' ' + QByteArray::number(image.bytesPerLine()) + ' ' +
                             QByteArray::number(int(image.format())) + ' ' +
                             QByteArray::number(qint64(bytes));
    // In the shared memory where there is one, so that the image does not go through the pipe.
    if (uchar* room = sharedRoom(bytes)) {
        std::memcpy(room, image.constBits(), bytes);
        return writeAnswer("shared " + shape + "\nend\n");
    }
    const QByteArray header = "image " + shape + '\n';
    if (std::fwrite(header.constData(), 1, size_t(header.size()), stdout) != size_t(header.size()) ||
        std::fwrite(image.constBits(), 1, bytes, stdout) != bytes)
        return 1;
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

void setSharedMemory(int descriptor) { shared().descriptor = descriptor; }

int writeAnswer(const QByteArray& bytes) {
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size())) return 1;
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int answerPages(const QString& path, bool framed, bool keep) {
    std::unique_ptr<Poppler::Document> opened;
    Poppler::Document* document =
        keep ? documentAt(path, true) : (opened = PDFText::openReadable(path)).get();
    const int pages = document ? document->numPages() : 0;
    QByteArray first;
    for (int index = 0; index < pages; ++index) {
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
    if (kind != "shapes" && kind != "draw" && kind != "words" && kind != "search") return -1;
    if (request.size() < 2) return 2;
    const QString path = decodedPath(request[1]);
    if (kind == "shapes") return request.size() == 2 ? answerShapes(path) : 2;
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
    if (kind != "draw" || request.size() != 10) return 2;
    PDFDrawing drawing;
    drawing.page = page;
    drawing.look = request[3] == "1" ? PDFDrawing::Look::recognition : PDFDrawing::Look::viewer;
    drawing.pixelWidth = request[4].toInt();
    drawing.dpi = request[5].toDouble();
    drawing.area = QRect(request[6].toInt(), request[7].toInt(), request[8].toInt(), request[9].toInt());
    return answerDrawing(path, drawing);
}

}  // namespace tessora::PDFReaderDocument
