// The OCR gives a PDF its invisible text layer and keeps everything else of it: after the OCR each
// fixture passes qpdf's check, shows what it showed, holds the layer's word where its scan shows it, and
// is, but for its recognised pages' content and the layer's fonts, the same document as qpdf reads it.
#include <gtest/gtest.h>
#include <poppler-qt6.h>

#include <QCryptographicHash>
#include <QFile>
#include <functional>
#include <map>
#include <optional>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFEFStreamObjectHelper.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFFileSpecObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <set>

#include "RenderedPages.h"
#include "ocr/OCRError.h"
#include "ocr/SearchablePDF.h"
#include "ocr/VisionOCR.h"
#include "platform/PDFText.h"
#include "support/PDFChecks.h"
#include "support/PDFFixtures.h"
#include "support/TempDir.h"

using namespace tessora;

namespace {

// A recogniser that finds "Erkannt" on every page it is shown, left of the middle and above it, and
// keeps the images.
struct Recogniser {
    std::vector<QImage> images;
    SearchablePDF::detail::Recognizer function() {
        return [this](const QImage& image, const QStringList&) {
            images.push_back(image);
            const QRectF box(0.1, 0.6, 0.5, 0.2);
            return VisionOCR::pageText({{"Erkannt", box, 1.0f, {{"Erkannt", box}}}});
        };
    }
};

// The PDF read by qpdf from a copy of the bytes.
std::unique_ptr<QPDF> parsed(const QByteArray& data) {
    auto pdf = std::make_unique<QPDF>();
    pdf->setSuppressWarnings(true);
    pdf->processInputSource(std::make_shared<BufferInputSource>("pdf", data.toStdString()));
    return pdf;
}

QByteArray writtenWith(QPDF& pdf, const std::function<void(QPDFWriter&)>& setUp) {
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    setUp(writer);
    writer.write();
    const auto buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

const std::string layerFont = "/TessoraOCR";

bool isLayerFont(const std::string& key) { return key.compare(0, layerFont.size(), layerFont) == 0; }

// The pages that hold one of the text layer's fonts.
std::set<int> layeredPages(QPDF& pdf) {
    std::set<int> layered;
    int index = 0;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        QPDFObjectHandle resources = page.getAttribute("/Resources", false);
        QPDFObjectHandle fonts = resources.isDictionary() ? resources.getKey("/Font") : resources;
        if (fonts.isDictionary())
            for (const std::string& key : fonts.getKeys())
                if (isLayerFont(key)) layered.insert(index);
        ++index;
    }
    return layered;
}

// A document as qpdf reads it, written out from its trailer's /Root and /Info on: each indirect object
// where it is first met, numbered in that order, and as that number where it is met again, so that two
// files compare alike whatever the numbers of their objects; a stream by its dictionary (less /Length)
// and its data as stored. The pages `layered` are taken as pages that receive a text layer: their content
// (less, where the document is `written`, its first and last stream: the saves before the page's content
// and the layer after it) and their resources as they take effect, less the layer's fonts.
class Described {
public:
    Described(QPDF& pdf, const std::set<int>& layered, bool written) : written_(written) {
        const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
        for (const int index : layered)
            if (size_t(index) < pages.size())
                layered_.emplace(pages[size_t(index)].getObjectHandle().getObjGen(), pages[size_t(index)]);
        QPDFObjectHandle trailer = pdf.getTrailer();
        text = "Root " + of(trailer.getKey("/Root")) + "\nInfo " + of(trailer.getKey("/Info"));
    }

    std::string text;

private:
    std::string of(QPDFObjectHandle object) {
        if (!object.isIndirect()) return direct(object);
        const QPDFObjGen id = object.getObjGen();
        if (const auto seen = numbers_.find(id); seen != numbers_.end())
            return '@' + std::to_string(seen->second);
        const std::string number = '#' + std::to_string(numbers_.size()) + ' ';
        numbers_.emplace(id, int(numbers_.size()));
        if (const auto page = layered_.find(id); page != layered_.end())
            return number + layeredPage(page->second);
        return number + direct(object);
    }

    std::string direct(QPDFObjectHandle object) {
        if (object.isStream()) {
            const std::shared_ptr<Buffer> data = object.getRawStreamData();
            const QByteArray hash = QCryptographicHash::hash(
                QByteArray(reinterpret_cast<const char*>(data->getBuffer()), qsizetype(data->getSize())),
                QCryptographicHash::Sha1);
            return items(object.getDict(), {"/Length"}) + " stream " + hash.toHex().toStdString();
        }
        if (object.isDictionary()) return items(object);
        if (object.isArray()) {
            std::string out = "[";
            for (QPDFObjectHandle item : object.aitems()) out += ' ' + of(item);
            return out + " ]";
        }
        return object.unparse();
    }

    std::string items(QPDFObjectHandle dictionary, const std::set<std::string>& leftOut = {}) {
        std::string out = "<<";
        for (auto [key, value] : dictionary.ditems())
            if (!leftOut.count(key)) out += ' ' + key + ' ' + of(value);
        return out + " >>";
    }

    std::string layeredPage(QPDFPageObjectHelper page) {
        QPDFObjectHandle dictionary = page.getObjectHandle();
        std::set<std::string> keys;
        for (const std::string& key : dictionary.getKeys()) keys.insert(key);
        keys.insert("/Resources");
        std::string out = "<<";
        for (const std::string& key : keys) {
            out += ' ' + key + ' ';
            if (key == "/Contents") {
                QPDFObjectHandle contents = dictionary.getKey(key);
                std::vector<QPDFObjectHandle> streams = contents.isArray()
                                                            ? contents.getArrayAsVector()
                                                            : std::vector<QPDFObjectHandle>{contents};
                if (written_ && streams.size() >= 2) streams = {streams.begin() + 1, streams.end() - 1};
                out += "contents";
                for (const QPDFObjectHandle& stream : streams) out += ' ' + of(stream);
            } else if (key == "/Resources") {
                out += resources(page.getAttribute("/Resources", false));
            } else {
                out += of(dictionary.getKey(key));
            }
        }
        return out + " >>";
    }

    std::string resources(QPDFObjectHandle resources) {
        std::string out = "<<";
        if (resources.isDictionary())
            for (auto [key, value] : resources.ditems()) {
                if (key != "/Font" || !value.isDictionary()) {
                    out += ' ' + key + ' ' + of(value);
                    continue;
                }
                std::string fonts;
                for (auto [name, font] : value.ditems())
                    if (!isLayerFont(name)) fonts += ' ' + name + ' ' + of(font);
                if (!fonts.empty()) out += " /Font <<" + fonts + " >>";
            }
        return out + " >>";
    }

    bool written_;
    std::map<QPDFObjGen, QPDFPageObjectHelper> layered_;
    std::map<QPDFObjGen, int> numbers_;
};

void expectSameText(const std::string& before, const std::string& after) {
    if (before == after) return;
    const size_t at = size_t(std::mismatch(before.begin(), before.end(), after.begin(), after.end()).first -
                             before.begin());
    const size_t from = at > 300 ? at - 300 : 0;
    ADD_FAILURE() << "The documents differ at character " << at << ".\nBefore: …" << before.substr(from, 600)
                  << "…\nAfter:  …" << after.substr(from, 600) << "…";
}

// The OCR of `input`, whose pages `scans` are recognised, wrote the input and its text layer and nothing
// else: qpdf's check is clean, the document is the same as qpdf reads it but for the layer, each page
// shows what it showed, and each recognised page holds the recogniser's word where its scan shows it.
void expectOnlyTheLayerAdded(const QByteArray& input, const std::set<int>& scans, const QByteArray& output,
                             const test::TempDir& dir) {
    ASSERT_FALSE(output.isEmpty());
    const auto [exitCode, report] = test::qpdfCheck(dir.write("geschrieben.pdf", output));
    EXPECT_EQ(exitCode, 0) << report.toStdString();
    const auto before = parsed(input), after = parsed(output);
    EXPECT_EQ(layeredPages(*after), scans);
    expectSameText(Described(*before, scans, false).text, Described(*after, scans, true).text);

    const auto document = PDFText::openReadable(output);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->numPages(), int(QPDFPageDocumentHelper(*before).getAllPages().size()));
    for (int index = 0; index < document->numPages(); ++index) {
        SCOPED_TRACE("page " + std::to_string(index + 1));
        EXPECT_LT(test::differingShare(test::rendered(input, index), test::rendered(output, index)), 0.001);
        if (!scans.count(index)) continue;
        const std::unique_ptr<Poppler::Page> page = document->page(index);
        // Once, over (0.1, 0.6) to (0.6, 0.8) of the shown page from its lower left, beside what the page
        // shows of its own (a form's values).
        std::vector<QRectF> found;
        for (const std::unique_ptr<Poppler::TextBox>& word : page->textList())
            if (word->text() == "Erkannt") found.push_back(word->boundingBox());
        ASSERT_EQ(found.size(), 1u);
        const QSizeF shown = page->pageSizeF();
        const QPointF middle = found[0].center();
        EXPECT_NEAR(middle.x(), 0.35 * shown.width(), 0.05 * shown.width());
        EXPECT_NEAR(middle.y(), 0.3 * shown.height(), 0.1 * shown.height());
    }
}

// --- fixtures ---

QPDFObjectHandle made(QPDF& pdf, const std::string& text) {
    return pdf.makeIndirectObject(QPDFObjectHandle::parse(text));
}

// A PDF of blank scans of 400 × 300 points, read by qpdf for editing.
std::unique_ptr<QPDF> scans(int count) {
    return parsed(
        test::scannedPDF(std::vector<test::ScanPage>(size_t(count), test::ScanPage{QSizeF(400, 300), {}})));
}

std::vector<QPDFObjectHandle> pagesOf(QPDF& pdf) {
    std::vector<QPDFObjectHandle> pages;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages())
        pages.push_back(page.getObjectHandle());
    return pages;
}

// Adds a page of 400 × 300 points with the line in Helvetica, inside the marked content of `mark` (none
// where empty).
QPDFObjectHandle addTextPage(QPDF& pdf, const std::string& line, const std::string& mark = {}) {
    QPDFObjectHandle page = QPDFObjectHandle::parse(
        "<< /Type /Page /MediaBox [0 0 400 300] /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 "
        "/BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >> >> >>");
    const std::string text = "BT /F1 12 Tf 40 250 Td (" + line + ") Tj ET";
    page.replaceKey("/Contents", pdf.newStream(mark.empty() ? text : mark + " BDC " + text + " EMC"));
    QPDFPageObjectHelper added(pdf.makeIndirectObject(page));
    QPDFPageDocumentHelper(pdf).addPage(added, false);
    return added.getObjectHandle();
}

QByteArray stored(QPDF& pdf) { return test::written(pdf); }

// Two scans with a form: a text field "Name" with a widget on each page, a parent "Adresse" with the kids
// "Strasse" on the first page and "Ort" on the second, and a signature field that holds no signature.
QByteArray formPDF() {
    auto pdf = scans(2);
    std::vector<QPDFObjectHandle> pages = pagesOf(*pdf);
    QPDFObjectHandle name = made(*pdf, "<< /FT /Tx /T (Name) /V (Erika) /DA (/Helv 10 Tf 0 g) >>");
    QPDFObjectHandle address = made(*pdf, "<< /T (Adresse) >>");
    const auto widget = [&](const std::string& entries, QPDFObjectHandle parent, size_t page) {
        QPDFObjectHandle w =
            made(*pdf, "<< /Type /Annot /Subtype /Widget /F 4 /Rect [40 40 240 60] " + entries + " >>");
        w.replaceKey("/Parent", parent);
        w.replaceKey("/P", pages[page]);
        return w;
    };
    QPDFObjectHandle first = widget("", name, 0), second = widget("", name, 1);
    name.replaceKey("/Kids", QPDFObjectHandle::newArray({first, second}));
    QPDFObjectHandle street = widget("/FT /Tx /T (Strasse) /V (Hauptstraße 1)", address, 0);
    QPDFObjectHandle town = widget("/FT /Tx /T (Ort) /V (Berlin)", address, 1);
    address.replaceKey("/Kids", QPDFObjectHandle::newArray({street, town}));
    QPDFObjectHandle signature =
        made(*pdf, "<< /Type /Annot /Subtype /Widget /FT /Sig /T (Unterschrift) /F 132 /Rect [0 0 0 0] >>");
    signature.replaceKey("/P", pages[1]);
    pages[0].replaceKey("/Annots", QPDFObjectHandle::newArray({first, street}));
    pages[1].replaceKey("/Annots", QPDFObjectHandle::newArray({second, town, signature}));
    QPDFObjectHandle form = QPDFObjectHandle::parse(
        "<< /DA (/Helv 0 Tf 0 g) /NeedAppearances true /DR << /Font << /Helv << /Type /Font /Subtype "
        "/Type1 /BaseFont /Helvetica >> >> >> >>");
    form.replaceKey("/Fields", QPDFObjectHandle::newArray({name, address, signature}));
    pdf->getRoot().replaceKey("/AcroForm", form);
    return stored(*pdf);
}

// Two tagged pages, the first a scan marked as a figure, the second real text marked as a paragraph,
// with page actions and tab order, and the catalog's entries besides: optional content, page labels,
// viewer preferences, an opening action, a named destination and an attachment.
QByteArray taggedPDF() {
    auto pdf = scans(1);
    QPDFObjectHandle scan = pagesOf(*pdf)[0];
    QPDFObjectHandle content = scan.getKey("/Contents");
    const std::shared_ptr<Buffer> drawn = content.getStreamData();
    content.replaceStreamData(
        "/Figure << /MCID 0 >> BDC\n" +
            std::string(reinterpret_cast<const char*>(drawn->getBuffer()), drawn->getSize()) + "EMC\n",
        QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    QPDFObjectHandle text = addTextPage(*pdf, "Ein Absatz mit echtem Text", "/P << /MCID 0 >>");
    QPDFObjectHandle root = made(*pdf, "<< /Type /StructTreeRoot /ParentTreeNextKey 2 >>");
    QPDFObjectHandle top = made(*pdf, "<< /Type /StructElem /S /Document >>");
    QPDFObjectHandle figure = made(*pdf, "<< /Type /StructElem /S /Figure /K 0 /Alt (Gescannter Brief) >>");
    QPDFObjectHandle paragraph = made(*pdf, "<< /Type /StructElem /S /P /K 0 >>");
    top.replaceKey("/P", root);
    for (const auto& [element, page] : {std::pair{figure, scan}, std::pair{paragraph, text}}) {
        QPDFObjectHandle e = element;
        e.replaceKey("/P", top);
        e.replaceKey("/Pg", page);
    }
    top.replaceKey("/K", QPDFObjectHandle::newArray({figure, paragraph}));
    root.replaceKey("/K", top);
    QPDFObjectHandle parents = QPDFObjectHandle::parse("<< /Nums [0 [] 1 []] >>");
    parents.getKey("/Nums").getArrayItem(1).appendItem(figure);
    parents.getKey("/Nums").getArrayItem(3).appendItem(paragraph);
    root.replaceKey("/ParentTree", parents);
    int index = 0;
    for (QPDFObjectHandle page : {scan, text}) {
        page.replaceKey("/StructParents", QPDFObjectHandle::newInteger(index++));
        page.replaceKey("/Tabs", QPDFObjectHandle::newName("/S"));
    }
    scan.replaceKey("/AA", QPDFObjectHandle::parse("<< /O << /S /Named /N /NextPage >> >>"));
    text.replaceKey("/AA", QPDFObjectHandle::parse("<< /C << /S /URI /URI (https://example.org/) >> >>"));

    QPDFObjectHandle catalog = pdf->getRoot();
    catalog.replaceKey("/StructTreeRoot", root);
    catalog.replaceKey("/MarkInfo", QPDFObjectHandle::parse("<< /Marked true >>"));
    catalog.replaceKey("/Lang", QPDFObjectHandle::newString("de-DE"));
    QPDFObjectHandle layer = made(*pdf, "<< /Type /OCG /Name (Stempel) >>");
    QPDFObjectHandle properties = QPDFObjectHandle::parse("<< /OCGs [] /D << /ON [] >> >>");
    properties.getKey("/OCGs").appendItem(layer);
    properties.getKey("/D").getKey("/ON").appendItem(layer);
    catalog.replaceKey("/OCProperties", properties);
    catalog.replaceKey("/PageLabels", QPDFObjectHandle::parse("<< /Nums [0 << /S /r >> 1 << /S /D >>] >>"));
    catalog.replaceKey("/ViewerPreferences", QPDFObjectHandle::parse("<< /DisplayDocTitle true >>"));
    QPDFObjectHandle opening = QPDFObjectHandle::parse("[null /Fit]");
    opening.setArrayItem(0, text);
    catalog.replaceKey("/OpenAction", opening);
    QPDFEmbeddedFileDocumentHelper(*pdf).replaceEmbeddedFile(
        "beleg.txt",
        QPDFFileSpecObjectHelper::createFileSpec(
            *pdf, "beleg.txt", QPDFEFStreamObjectHelper::createEFStream(*pdf, std::string("Beleg"))));
    QPDFObjectHandle destinations = QPDFObjectHandle::parse("<< /Names [(Absatz) [null /XYZ 40 260 0]] >>");
    destinations.getKey("/Names").getArrayItem(1).setArrayItem(0, text);
    catalog.getKey("/Names").replaceKey("/Dests", destinations);
    return stored(*pdf);
}

// Two scans with bookmarks that go to a place, open a web page, turn the page, start another file and go
// to a place in another PDF, in colours and bold and italic type.
QByteArray bookmarkedPDF() {
    auto pdf = scans(2);
    std::vector<QPDFObjectHandle> pages = pagesOf(*pdf);
    QPDFObjectHandle outlines = made(*pdf, "<< /Type /Outlines >>");
    const auto item = [&](const std::string& title, const std::string& entries, QPDFObjectHandle parent) {
        QPDFObjectHandle o = made(*pdf, "<< " + entries + " >>");
        o.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(title));
        o.replaceKey("/Parent", parent);
        return o;
    };
    QPDFObjectHandle invoice =
        item("Rechnung", "/C [0.8 0 0] /F 2 /Count 4 /Dest [null /XYZ 0 300 0]", outlines);
    invoice.getKey("/Dest").setArrayItem(0, pages[0]);
    const std::vector<QPDFObjectHandle> kids = {
        item("Website", "/A << /S /URI /URI (https://example.org/rechnung) >> /C [0 0 1]", invoice),
        item("Nächste Seite", "/A << /S /Named /N /NextPage >> /F 1", invoice),
        item("Beleg öffnen", "/A << /S /Launch /F (beleg.pdf) /NewWindow true >> /F 3", invoice),
        item("Anderes PDF", "/A << /S /GoToR /F (vertrag.pdf) /D [0 /Fit] >> /C [0 0.5 0]", invoice),
    };
    for (size_t i = 0; i < kids.size(); ++i) {
        QPDFObjectHandle kid = kids[i];
        if (i > 0) kid.replaceKey("/Prev", kids[i - 1]);
        if (i + 1 < kids.size()) kid.replaceKey("/Next", kids[i + 1]);
    }
    invoice.replaceKey("/First", kids.front());
    invoice.replaceKey("/Last", kids.back());
    QPDFObjectHandle second =
        item("Seite 2", "/A << /S /GoTo /D [null /FitH 200] >> /F 2 /C [0.2 0.2 0.2]", outlines);
    second.getKey("/A").getKey("/D").setArrayItem(0, pages[1]);
    invoice.replaceKey("/Next", second);
    second.replaceKey("/Prev", invoice);
    outlines.replaceKey("/First", invoice);
    outlines.replaceKey("/Last", second);
    outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(6));
    pdf->getRoot().replaceKey("/Outlines", outlines);
    pdf->getRoot().replaceKey("/PageMode", QPDFObjectHandle::newName("/UseOutlines"));
    return stored(*pdf);
}

// A scan as a scanner writes it to PDF/A-1b.
QByteArray pdfA1bPDF() {
    return test::claimingPDFA1b(test::scannedPDF({test::ScanPage{QSizeF(400, 300), {}}}));
}

// The layout PDF/A-1 asks for, and the layer's font embedded.
void expectPDFA1Layout(const QByteArray& written) {
    EXPECT_EQ(test::pdfA1LayoutFaults(written), QStringList());
    const auto pdf = parsed(written);
    QPDFObjectHandle fonts = pagesOf(*pdf)[0].getKey("/Resources").getKey("/Font");
    for (const std::string& key : fonts.getKeys())
        EXPECT_TRUE(fonts.getKey(key)
                        .getKey("/DescendantFonts")
                        .getArrayItem(0)
                        .getKey("/FontDescriptor")
                        .getKey("/FontFile2")
                        .isStream())
            << key;
}

// A scan whose one image is clipped to its upper half: words of the lower half are hidden.
QByteArray clippedPDF() {
    const QByteArray scan =
        test::scannedPDF({test::ScanPage{QSizeF(400, 300), {"Sichtbar", "", "", "", "", "Geheim 4711"}, 20}});
    auto pdf = parsed(scan);
    QPDFObjectHandle content = pagesOf(*pdf)[0].getKey("/Contents");
    const std::shared_ptr<Buffer> drawn = content.getStreamData();
    content.replaceStreamData(
        "q 0 150 400 150 re W n\n" +
            std::string(reinterpret_cast<const char*>(drawn->getBuffer()), drawn->getSize()) + "Q\n",
        QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    return stored(*pdf);
}

struct Fixture {
    const char* name;
    std::function<QByteArray()> build;
    std::set<int> scans;  // the pages recognised
    std::function<void(const QByteArray& written)> alsoCheck = {};
};

SearchablePDFResult ocr(const QString& path, Recogniser& recogniser) {
    return SearchablePDF::detail::makeSearchable(path, {"de-DE"}, {}, {}, recogniser.function());
}

// The OCR of each fixture recognises its scans, reads its layer's words back once each and writes the
// fixture with its layer and nothing else (expectOnlyTheLayerAdded).
void expectEachKeptButItsLayer(const std::vector<Fixture>& fixtures) {
    test::TempDir dir;
    for (const Fixture& fixture : fixtures) {
        SCOPED_TRACE(fixture.name);
        const QByteArray input = fixture.build();
        Recogniser recogniser;
        const SearchablePDFResult result = ocr(dir.write("eingang.pdf", input), recogniser);
        EXPECT_EQ(recogniser.images.size(), fixture.scans.size());
        EXPECT_EQ(result.pageCount, int(QPDFPageDocumentHelper(*parsed(input)).getAllPages().size()));
        EXPECT_EQ(result.text.count("Erkannt"), qsizetype(fixture.scans.size()));
        expectOnlyTheLayerAdded(input, fixture.scans, result.data, dir);
        if (fixture.alsoCheck && !result.data.isEmpty()) fixture.alsoCheck(result.data);
    }
}

}  // namespace

TEST(WholeDocument, TheOCRAddsItsTextLayerAndKeepsEverythingElse) {
    const std::vector<Fixture> fixtures{
        {"a form with a field on both pages and a parent with kids on both",
         formPDF,
         {0, 1},
         [](const QByteArray& written) {
             const auto pdf = parsed(written);
             // Each page's widgets by the names of their fields.
             std::vector<std::vector<std::string>> widgets;
             QPDFAcroFormDocumentHelper form(*pdf);
             for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*pdf).getAllPages()) {
                 widgets.emplace_back();
                 for (QPDFAnnotationObjectHelper& widget : form.getWidgetAnnotationsForPage(page))
                     widgets.back().push_back(form.getFieldForAnnotation(widget).getFullyQualifiedName());
             }
             EXPECT_EQ(widgets, (std::vector<std::vector<std::string>>{
                                    {"Name", "Adresse.Strasse"}, {"Name", "Adresse.Ort", "Unterschrift"}}));
         }},
        {"a tagged PDF, a scan and a page of text, with page actions and tab order", taggedPDF, {0}},
        {"bookmarks with actions, colours and styles", bookmarkedPDF, {0, 1}},
        {"a PDF/A-1b scan", pdfA1bPDF, {0}, expectPDFA1Layout},
        {"a scan clipped to its upper half", clippedPDF, {0}},
    };
    expectEachKeptButItsLayer(fixtures);
}

namespace {

// The scan's one page with its content replaced.
QByteArray withContent(const std::string& content, int pages = 1) {
    auto pdf = scans(pages);
    for (QPDFObjectHandle page : pagesOf(*pdf))
        page.getKey("/Contents")
            .replaceStreamData(content, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    return stored(*pdf);
}

// `base`, a file with a cross-reference table, with an incremental update appended that holds its first
// page as `edit` leaves it and the objects `edit` makes.
QByteArray withUpdate(const QByteArray& base, const std::function<void(QPDF&, QPDFObjectHandle page)>& edit) {
    auto pdf = parsed(base);
    QPDFObjectHandle page = pagesOf(*pdf)[0];
    const int firstNew = int(pdf->getObjectCount()) + 1;
    edit(*pdf, page);
    std::vector<QPDFObjectHandle> changed{page};
    for (QPDFObjectHandle object : pdf->getAllObjects())
        if (object.getObjectID() >= firstNew) changed.push_back(object);
    QByteArray file = base, table = "xref\n";
    for (QPDFObjectHandle object : changed) {
        table += QByteArray::number(object.getObjectID()) + " 1\n" +
                 QByteArray::number(file.size()).rightJustified(10, '0') + " 00000 n \n";
        file += QByteArray::number(object.getObjectID()) + " 0 obj\n" +
                QByteArray::fromStdString(object.unparseResolved()) + "\nendobj\n";
    }
    const qsizetype lastTable = base.lastIndexOf("startxref") + 9;
    const QByteArray previous = base.mid(lastTable, base.indexOf("%%EOF", lastTable) - lastTable).trimmed();
    const qsizetype tableAt = file.size();
    file += table + "trailer\n<< /Size " + QByteArray::number(qsizetype(pdf->getObjectCount()) + 1) +
            " /Root " + QByteArray::fromStdString(pdf->getRoot().unparse()) + " /Prev " + previous +
            " >>\nstartxref\n" + QByteArray::number(tableAt) + "\n%%EOF\n";
    return file;
}

}  // namespace

// Files built every way a PDF may be: the OCR keeps each as it was but for the layer, which lies where the
// scan shows its word whatever the page's content leaves of its graphics state, and keeps what the file
// is made of where the writing would change it.
TEST(WholeDocument, EveryBuildOfAFileIsKept) {
    const std::string drawing = "q 400 0 0 300 0 0 cm /Im0 Do Q\n";
    const auto encrypted = [] {
        auto pdf = scans(1);
        return writtenWith(*pdf, [](QPDFWriter& writer) {
            writer.setR6EncryptionParameters("", "eigner", true, true, true, true, true, false, qpdf_r3p_low,
                                             true);
        });
    };
    const auto linearized = [] {
        auto pdf = scans(2);
        return writtenWith(*pdf, [](QPDFWriter& writer) { writer.setLinearization(true); });
    };
    const auto withObjectStreams = [] {
        auto pdf = scans(2);
        return writtenWith(*pdf, [](QPDFWriter& writer) { writer.setObjectStreamMode(qpdf_o_generate); });
    };
    const auto updated = [] {
        return withUpdate(
            test::scannedPDF({test::ScanPage{QSizeF(400, 300), {}}}), [](QPDF& pdf, QPDFObjectHandle page) {
                QPDFObjectHandle note = pdf.makeIndirectObject(QPDFObjectHandle::parse(
                    "<< /Type /Annot /Subtype /Text /Rect [300 250 320 270] /Contents (Nachtrag) >>"));
                page.replaceKey("/Annots", QPDFObjectHandle::newArray({note}));
            });
    };
    const auto inherited = [] {
        auto pdf = scans(2);
        std::vector<QPDFObjectHandle> pages = pagesOf(*pdf);
        QPDFObjectHandle tree = pdf->getRoot().getKey("/Pages");
        tree.replaceKey("/Resources", pages[0].getKey("/Resources"));
        tree.replaceKey("/MediaBox", pages[0].getKey("/MediaBox"));
        for (QPDFObjectHandle page : pages) {
            page.removeKey("/Resources");
            page.removeKey("/MediaBox");
        }
        return stored(*pdf);
    };
    const auto shared = [] {
        auto pdf = scans(2);
        std::vector<QPDFObjectHandle> pages = pagesOf(*pdf);
        QPDFObjectHandle resources = pdf->makeIndirectObject(pages[0].getKey("/Resources"));
        for (QPDFObjectHandle page : pages) {
            page.replaceKey("/Resources", resources);
            page.replaceKey("/Contents", pages[0].getKey("/Contents"));
        }
        return stored(*pdf);
    };
    const auto inAForm = [&] {
        auto pdf = scans(1);
        QPDFObjectHandle page = pagesOf(*pdf)[0];
        QPDFObjectHandle form = pdf->newStream(drawing);
        form.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        form.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
        form.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 400 300]"));
        form.getDict().replaceKey("/Resources", page.getKey("/Resources"));
        QPDFObjectHandle resources = QPDFObjectHandle::parse("<< /XObject << >> >>");
        resources.getKey("/XObject").replaceKey("/Fm0", form);
        page.replaceKey("/Resources", resources);
        page.getKey("/Contents")
            .replaceStreamData("/Fm0 Do\n", QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
        return stored(*pdf);
    };
    const auto inStreams = [] {
        auto pdf = scans(1);
        QPDFObjectHandle page = pagesOf(*pdf)[0];
        page.replaceKey("/Contents", QPDFObjectHandle::newArray({pdf->newStream("q 400 0 0 300 0 0 cm"),
                                                                 pdf->newStream("/Im0 Do Q")}));
        return stored(*pdf);
    };
    const auto turned = [] {
        return test::scannedPDF(
            {test::ScanPage{QSizeF(400, 300), {}, 20, 90}, test::ScanPage{QSizeF(400, 300), {}, 20, 270}});
    };
    const auto setOff = [] {
        auto pdf = scans(1);
        QPDFObjectHandle page = pagesOf(*pdf)[0];
        page.replaceKey("/MediaBox", QPDFObjectHandle::parse("[100 50 500 350]"));
        page.getKey("/Contents")
            .replaceStreamData("q 400 0 0 300 100 50 cm /Im0 Do Q\n", QPDFObjectHandle::newNull(),
                               QPDFObjectHandle::newNull());
        return stored(*pdf);
    };
    const auto countingNoPage = [] {
        auto pdf = scans(1);
        pdf->getRoot().getKey("/Pages").replaceKey("/Count", QPDFObjectHandle::newInteger(0));
        return stored(*pdf);
    };
    const std::vector<Fixture> fixtures{
        {"encrypted with an owner password",
         encrypted,
         {0},
         [](const QByteArray& written) {
             const auto pdf = parsed(written);
             int revision = 0, permissions = 0;
             EXPECT_TRUE(pdf->isEncrypted(revision, permissions));
             EXPECT_EQ(revision, 6);
             EXPECT_FALSE(pdf->allowModifyAll());
         }},
        {"linearized",
         linearized,
         {0, 1},
         [](const QByteArray& written) { EXPECT_TRUE(parsed(written)->isLinearized()); }},
        {"with object streams",
         withObjectStreams,
         {0, 1},
         [](const QByteArray& written) {
             int inStreams = 0;
             for (const auto& [id, entry] : parsed(written)->getXRefTable())
                 inStreams += entry.getType() == 2;
             EXPECT_GT(inStreams, 0);
         }},
        {"with an incremental update", updated, {0}},
        {"resources and media box inherited from the page tree", inherited, {0, 1}},
        {"pages sharing one content stream and one resources dictionary", shared, {0, 1}},
        {"content in a form XObject", inAForm, {0}},
        {"content in two streams", inStreams, {0}},
        {"content without a save", [&] { return withContent("400 0 0 300 0 0 cm /Im0 Do\n"); }, {0}},
        {"content leaving saves open", [&] { return withContent("q q 400 0 0 300 0 0 cm /Im0 Do\n"); }, {0}},
        {"content restoring more than it saved", [&] { return withContent("Q " + drawing); }, {0}},
        {"content ending in a text object",
         [&] { return withContent(drawing + "BT 3 Tr 2 0 0 2 0 0 Tm\n"); },
         {0}},
        {"pages turned by a quarter", turned, {0, 1}},
        {"a media box set off from the origin", setOff, {0}},
        {"a page tree that counts no page", countingNoPage, {0}},
    };
    expectEachKeptButItsLayer(fixtures);
}

// A signed document is never written anew, as that would invalidate its signature: its OCR ends before
// any page is recognised, with the reason why, and the file stays byte for byte as it was.
TEST(WholeDocument, ASignedDocumentIsLeftAsItIs) {
    test::TempDir dir;
    for (const test::SignedVersion& c : test::signedVersions(stored(*scans(1)))) {
        SCOPED_TRACE(c.name);
        const QString path = dir.write("signiert.pdf", c.pdf);
        Recogniser recogniser;
        std::optional<OCRError::Kind> refused;
        try {
            ocr(path, recogniser);
        } catch (const OCRError& error) {
            refused = error.kind();
        }
        EXPECT_EQ(refused, OCRError::Kind::signedPDF);
        EXPECT_TRUE(recogniser.images.empty());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), c.pdf);
    }
}
