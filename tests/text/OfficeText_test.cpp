/*
 * Checks how office documents become plain text, from whole-file extraction down to the bounds on
 * a single conversion. Each test writes its documents into its own temporary directory, runs
 * TextExtractor or TextConversion on them and compares the text, the source and, where it matters,
 * the outcome. Word .doc files go through an external catdoc, which the tests replace with small
 * shell scripts by changing PATH for the whole process, so that change has to be undone before the
 * next step. The later tests set tight limits on time, output and entry size, and end with a Pages
 * preview that is too costly to read.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>

#include "Fixtures.h"
#include "platform/TextConversion.h"
#include "support/PDFFixtures.h"
#include "support/ReaderTimeLimit.h"
#include "support/TempDir.h"
#include "text/PDFVerdicts.h"
#include "text/TextExtractor.h"

using namespace tessora;
using tessora::test::TempDir;

namespace {

constexpr char kWordNamespace[] = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// The body goes in as raw markup, so callers escape their own text and declare any prefix other
// than w themselves.
QByteArray wordDocument(const QByteArray& body) {
    return QByteArray(
               "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document xmlns:w=\"") +
           kWordNamespace + "\"><w:body>" + body + "</w:body></w:document>";
}

QByteArray openDocument(const QByteArray& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:text>" +
           body + "</office:text></office:body></office:document-content>";
}

// Puts a fake "catdoc" first on the PATH for the life of the object.
class FakeCatdoc {
public:
    // The old PATH is saved before it is changed, and it stays behind the new directory so that
    // scripts can still find tools such as sleep and yes. The script needs the execute permission
    // to be run by name. The destructor restores PATH before the members, and with them the
    // directory, go away.
    explicit FakeCatdoc(const QByteArray& script) : oldPath_(qgetenv("PATH")) {
        const QString tool = dir_.write("bin/catdoc", "#!/bin/sh\n" + script);
        QFile::setPermissions(tool, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("PATH", QFile::encodeName(dir_.file("bin")) + ":" + oldPath_);
    }
    ~FakeCatdoc() { qputenv("PATH", oldPath_); }

private:
    TempDir dir_;
    QByteArray oldPath_;
};

}  // namespace

TEST(OfficeText, ConvertsWordOpenDocumentWebArchiveAndPages) {
    TempDir dir;
    // The markup holds things that must leave no trace in the text: the tab stop in the paragraph
    // properties, the deleted run and the PAGE field instruction. The Choice and Fallback branches
    // carry the same word, which may appear only once.
    test::writeZip(
        dir.file("brief.docx"),
        {{"[Content_Types].xml", "<Types/>"},
         {"word/document.xml",
          wordDocument("<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs></w:pPr>"
                       "<w:r><w:t>Sehr geehrte</w:t></w:r><w:r><w:t xml:space=\"preserve\"> Frau</w:t>"
                       "</w:r><w:del><w:r><w:delText>gelöscht</w:delText></w:r></w:del></w:p>"
                       "<w:p><w:r><w:t>A</w:t><w:tab/><w:t>B</w:t><w:br/><w:t>C</w:t></w:r>"
                       "<w:r><w:instrText>PAGE</w:instrText></w:r></w:p>"
                       "<w:p><mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/"
                       "markup-compatibility/2006\"><mc:Choice Requires=\"wps\"><w:r><w:t>Kasten</w:t>"
                       "</w:r></mc:Choice><mc:Fallback><w:r><w:t>Kasten</w:t></w:r></mc:Fallback>"
                       "</mc:AlternateContent></w:p>")}});
    // The upper-case extension must be recognised too. The tracked deletion and the annotation
    // with its author are dropped, the text around the annotation joins up as "Notiz Ende", and
    // text:s with a count of 3 becomes three spaces.
    test::writeZip(
        dir.file("notiz.ODT"),
        {{"mimetype", "application/vnd.oasis.opendocument.text"},
         {"content.xml",
          openDocument("<text:tracked-changes><text:changed-region><text:deletion><text:p>weg</text:p>"
                       "</text:deletion></text:changed-region></text:tracked-changes>"
                       "<text:h>Titel</text:h><text:p>a<text:s text:c=\"3\"/>b<text:tab/>c"
                       "<text:line-break/>d &amp; \xC3\xA4</text:p><text:p>Notiz<office:annotation "
                       "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:creator>Ann</dc:creator>"
                       "<text:p>Kommentar</text:p></office:annotation> Ende</text:p>")}});
    // The byte 0xDC is Ü in windows-1252. Its literal is split because a hex escape would
    // otherwise take in the following "be" as more digits. The title, the style and the script are
    // left out, even though the script contains a tag in a string.
    dir.write("seite.webarchive",
              test::webArchive("<html><head><title>T</title><style>p{color:red}</style>"
                               "<script>var x = '<p>';</script></head><body><h1>\xDC"
                               "berschrift</h1>"
                               "<p>Ein   Absatz &amp; mehr&nbsp;&#8364; &#x41;</p><div>Zwei<br>Drei</div>"
                               "<table><tr><td>x</td><td>y</td></tr></table></body></html>",
                               "text/html", "windows-1252"));
    test::writePdf(dir.file("preview.pdf"), {{QByteArray("Vorschau")}});
    QFile preview(dir.file("preview.pdf"));
    ASSERT_TRUE(preview.open(QIODevice::ReadOnly));
    const QByteArray previewPdf = preview.readAll();
    // The same preview is stored once inside a zip and once in a plain directory, as a Pages
    // document can be either. The next one, neu.pages, has no preview PDF and must come out empty.
    test::writeZip(dir.file("dokument.pages"),
                   {{"index.xml", "<x/>"}, {"QuickLook/Preview.pdf", previewPdf}});
    dir.write("paket.pages/QuickLook/Preview.pdf", previewPdf);
    test::writeZip(dir.file("neu.pages"), {{"Index/Document.iwa", "binary"}, {"preview.jpg", "\xFF\xD8"}});
    test::writeZip(dir.file("leer.docx"), {{"word/document.xml", wordDocument("")}});
    dir.write("kein-zip.odt", "plain text, not a package");

    struct Case {
        const char* name;
        QString text;  // empty: the empty result
    };
    const std::vector<Case> cases = {
        {"brief.docx", "Sehr geehrte Frau\nA\tB\nC\nKasten\n"},
        {"notiz.ODT", QString::fromUtf8("Titel\na   b\tc\nd & ä\nNotiz Ende\n")},
        {"seite.webarchive",
         QString::fromUtf8("Überschrift\nEin Absatz & mehr €, A\nZwei\nDrei\nx\ty").replace(",", "")},
        {"dokument.pages", "Vorschau"},
        {"paket.pages", "Vorschau"},
        {"neu.pages", ""},
        {"leer.docx", ""},
        {"kein-zip.odt", ""},
        {"fehlt.docx", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ExtractedText extracted = TextExtractor::extract(dir.file(c.name));
        // An empty result must also lack a source, which tells it apart from a conversion that
        // succeeded. fehlt.docx is never written and stands for the absent file.
        if (c.text.isEmpty()) {
            EXPECT_EQ(extracted.text, "");
            EXPECT_FALSE(extracted.source.has_value());
            continue;
        }
        EXPECT_EQ(extracted.source, "textutil");
        EXPECT_EQ(extracted.pageCount, 0);
        EXPECT_FALSE(extracted.title.has_value());
        if (QString(c.name).endsWith("pages"))
            EXPECT_EQ(extracted.text.trimmed(), c.text);
        else
            EXPECT_EQ(extracted.text, c.text);
    }
}

TEST(OfficeText, WebArchivePagesAreDecodedToTheirEnd) {
    TempDir dir;
    struct Case {
        const char* encoding;
        QByteArray page;
        QString text;
    };
    // The first two code pages contain combining marks, so a decoder may hold a letter back until
    // it sees what follows. The last case has no complete character at all and must yield one
    // replacement character.
    const std::vector<Case> cases = {
        {"windows-1255", "<p>\xF9\xEC\xE5\xED</p>", QString::fromUtf8("שלום")},
        {"windows-1258", "<p>H\xE0 Nam</p>", QString::fromUtf8("Hà Nam")},
        // A converter that takes in a lone shift byte and still reports an error.
        {"ISO-2022-CN-EXT", "\x0E", QString(QChar(0xFFFD))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        const QString file = dir.write("seite.webarchive", test::webArchive(c.page, "text/html", c.encoding));
        EXPECT_EQ(TextExtractor::extract(file).text, c.text);
    }
}

TEST(OfficeText, DamagedWebArchivesGiveNothing) {
    TempDir dir;
    // Without an encoding the archive has 7 objects, so its offset table takes 7 x 4 = 28 bytes
    // and the trailer 32. Those 60 bytes are the ones flipped one by one at the end of the test.
    QByteArray archive = test::webArchive("<p>Hallo</p>", "text/html", "");
    EXPECT_EQ(TextExtractor::extract(dir.write("gut.webarchive", archive)).text, "Hallo");
    EXPECT_EQ(
        TextExtractor::extract(dir.write("text.webarchive", test::webArchive("a <b>", "text/plain", "")))
            .text,
        "a <b>");
    EXPECT_EQ(
        TextExtractor::extract(dir.write("bild.webarchive", test::webArchive("\x89PNG", "image/png", "")))
            .source,
        std::nullopt);
    // The trailer is located from the end of the file, so losing 10 bytes shifts each of its
    // fields.
    QByteArray truncated = archive.left(archive.size() - 10);
    EXPECT_EQ(TextExtractor::extract(dir.write("kurz.webarchive", truncated)).source, std::nullopt);
    // An offset table pointing past the data.
    QByteArray wild = archive;
    // The last 8 bytes hold the position of the offset table. Filled with 0x7F they stay positive
    // even as a signed 64-bit number, so a check for negative values alone would not catch them.
    for (int i = 1; i <= 8; ++i) wild[wild.size() - i] = char(0x7F);
    EXPECT_EQ(TextExtractor::extract(dir.write("wild.webarchive", wild)).source, std::nullopt);
    // Every single byte of the trailer and the offset table damaged in turn: never a crash.
    for (qsizetype at = archive.size() - 60; at < archive.size(); ++at) {
        QByteArray damaged = archive;
        damaged[at] = char(~damaged[at]);
        // The result is ignored on purpose, since some flipped bytes may still leave a readable
        // archive.
        TextExtractor::extract(dir.write("x.webarchive", damaged));
    }
}

// catdoc gets the file as one argument whatever its name; what it prints is taken as UTF-8.
TEST(OfficeText, WordDocumentsGoThroughCatdoc) {
    TempDir dir;
    const QString hostile = dir.write("Brief $(rm -rf) 'x' \"y\" ;.doc", "\xD0\xCF\x11\xE0");
    {
        // The script prints each argument in brackets, so a name split or expanded by a shell
        // would show up as different brackets. The octal escapes are the two UTF-8 bytes of ä.
        FakeCatdoc catdoc("for a in \"$@\"; do printf '[%s]' \"$a\"; done\nprintf '\\n\\303\\244'\n");
        const ExtractedText extracted = TextExtractor::extract(hostile);
        EXPECT_EQ(extracted.text, "[-d][utf-8][-w][" + hostile + QString::fromUtf8("]\nä"));
        EXPECT_EQ(extracted.source, "textutil");
    }
    {
        // Octal 374 and 337 are ü and ß in Latin-1, and 0xFC can't occur in UTF-8.
        FakeCatdoc catdoc("printf 'Gr\\374\\337e'\n");
        EXPECT_EQ(TextExtractor::extract(hostile).source, std::nullopt) << "output that is not UTF-8";
    }
    // Starts as the opposite of what the next block expects, so the check proves that the call set
    // it. The later block without catdoc relies on the same change in reverse.
    TextExtractor::Outcome outcome = TextExtractor::Outcome::unreadable;
    {
        FakeCatdoc catdoc("echo Fehler >&2\nexit 1\n");
        EXPECT_EQ(TextExtractor::extract(hostile, &outcome).source, std::nullopt) << "no output";
        EXPECT_EQ(outcome, TextExtractor::Outcome::read) << "catdoc's answer on the file";
    }
    {
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(dir.path()));
        EXPECT_EQ(TextExtractor::extract(hostile, &outcome).source, std::nullopt) << "no catdoc";
        EXPECT_EQ(outcome, TextExtractor::Outcome::unreadable) << "no catdoc";
        qputenv("PATH", oldPath);
    }
}

// A converter that hangs is killed after its time; one that never stops writing is cut off.
TEST(OfficeText, ConvertersAreBoundedInTimeAndOutput) {
    TempDir dir;
    const QString doc = dir.write("a.doc", "x");
    TextConversion::Limits limits;
    limits.timeoutMs = 300;
    limits.maxOutputBytes = 1000;
    {
        // exec puts sleep in the shell's place, so killing the converter ends the sleep itself.
        // The "teil" already printed must not be returned as if it were the whole text.
        FakeCatdoc catdoc("printf teil\nexec sleep 30\n");
        bool failed = false;
        EXPECT_EQ(TextConversion::toText(doc, limits, &failed), QByteArray());
        EXPECT_TRUE(failed) << "a conversion out of time read nothing of the file";
    }
    {
        FakeCatdoc catdoc("exec yes Zeile\n");
        // The time limit is raised so that the output bound is what stops the converter. 1000
        // bytes hold 166 lines of 6 bytes and the first 4 bytes of another.
        limits.timeoutMs = 20000;
        const QByteArray output = TextConversion::toText(doc, limits);
        EXPECT_EQ(output.size(), 1000);
        EXPECT_TRUE(output.startsWith("Zeile\nZeile\n"));
    }
    {
        // Output cut inside a character still reads as UTF-8 up to the cut.
        FakeCatdoc catdoc("while :; do printf '\\303\\244\\303\\244\\n'; done\n");
        // The bound of 7 counts characters: the expected text has 7 of them, line breaks included,
        // but takes 12 bytes in UTF-8.
        const ExtractedText extracted = TextExtractor::detail::extractViaTextUtil(doc, 7);
        EXPECT_EQ(extracted.source, "textutil");
        EXPECT_EQ(extracted.text, QString::fromUtf8("ää\nää\nä"));
    }

    // A zip entry is read only up to its bound, however far it unpacks.
    const QByteArray run = "<w:r><w:t>" + QByteArray(1000, 'w') + "</w:t></w:r>";
    test::writeZip(dir.file("gross.docx"),
                   {{"word/document.xml", wordDocument("<w:p>" + run.repeated(500) + "</w:p>")}});
    TextConversion::Limits entry;
    // Each run takes 1022 bytes of markup and text, so 64 KiB hold roughly 64 of the 500 runs. The
    // cut leaves the XML unfinished, yet the text before it must still come back.
    entry.maxEntryBytes = 64 * 1024;
    const QByteArray fromPrefix = TextConversion::toText(dir.file("gross.docx"), entry);
    EXPECT_GT(fromPrefix.size(), 10000);
    EXPECT_LT(fromPrefix.size(), 64 * 1024);
    TextConversion::Limits output;
    output.maxOutputBytes = 100;
    EXPECT_EQ(TextConversion::toText(dir.file("gross.docx"), output), QByteArray(100, 'w'));
    // With the default limits the whole text arrives: 500,000 letters and the line break that ends
    // the paragraph.
    EXPECT_EQ(TextConversion::toText(dir.file("gross.docx")).size(), 500 * 1000 + 1);
}

// A huge comment, CDATA section or processing instruction is read once, not again for every piece of
// input, so it converts well within the time bound; past the bound nothing is given.
TEST(OfficeText, HugeMarkupTokensConvertWithinTheTimeBound) {
    TempDir dir;
    // 32 MiB of one repeated letter, which packs into a small zip entry but has to be scanned in
    // full once unpacked.
    const QByteArray filler(32 << 20, 'x');
    const QByteArray paragraph = "<w:p><w:r><w:t>Anfang</w:t></w:r></w:p>";
    const QByteArray end = "<w:p><w:r><w:t>Ende</w:t></w:r></w:p>";
    test::writeZip(dir.file("kommentar.docx"),
                   {{"word/document.xml", wordDocument(paragraph + "<!--" + filler + "-->" + end)}});
    test::writeZip(dir.file("anweisung.docx"),
                   {{"word/document.xml", wordDocument(paragraph + "<?tessora " + filler + "?>" + end)}});
    test::writeZip(dir.file("cdata.odt"),
                   {{"content.xml", openDocument("<text:p>Anfang</text:p><text:p><![CDATA[" + filler +
                                                 "]]></text:p><text:p>Ende</text:p>")}});
    TextConversion::Limits limits;
    limits.timeoutMs = 20000;
    EXPECT_EQ(TextConversion::toText(dir.file("kommentar.docx"), limits), "Anfang\nEnde\n");
    EXPECT_EQ(TextConversion::toText(dir.file("anweisung.docx"), limits), "Anfang\nEnde\n");
    // The CDATA section is text: it comes back up to the bound of the output.
    const QByteArray cdata = TextConversion::toText(dir.file("cdata.odt"), limits);
    // Holds only while the default output bound is smaller than the 32 MiB section and the few
    // bytes around it.
    EXPECT_EQ(cdata.size(), limits.maxOutputBytes);
    EXPECT_TRUE(cdata.startsWith("Anfang\nxxx"));

    // With no time at all the result is empty, not the part read so far, even for the section
    // whose text was cut at the output bound above.
    limits.timeoutMs = 0;
    EXPECT_EQ(TextConversion::toText(dir.file("kommentar.docx"), limits), QByteArray());
    EXPECT_EQ(TextConversion::toText(dir.file("cdata.odt"), limits), QByteArray());
}

// A Pages document's preview PDF is read by the PDF reader under its limits, never in this process: a
// preview built to keep poppler busy (form XObjects ten to a level, four levels deep) ends within the
// reader's time without text, is known to the verdicts by the document's content, and takes this
// process no memory.
TEST(OfficeText, APagesPreviewIsReadWithinThePDFReadersLimits) {
    TempDir dir;
    const QString pages = dir.file("verschachtelt.pages");
    test::writeZip(pages, {{"index.xml", "<x/>"}, {"QuickLook/Preview.pdf", test::nestedFormsPDF(10, 4, "Vorschau")}});
    const test::ReaderTimeLimit shortTime(std::chrono::seconds(1));
    // On Linux ru_maxrss is in KiB and is a high-water mark that never falls, so the difference
    // taken below shows only growth past the earlier peak. The first reading comes after the
    // fixture is written, which keeps the cost of building it out of the count.
    const auto peakKiB = [] {
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        return qint64(usage.ru_maxrss);
    };
    const qint64 before = peakKiB();
    TextExtractor::Outcome outcome = TextExtractor::Outcome::read;
    const ExtractedText extracted = TextExtractor::extract(pages, &outcome);
    EXPECT_EQ(outcome, TextExtractor::Outcome::beyondLimits);
    EXPECT_EQ(extracted.text, "");
    EXPECT_FALSE(extracted.source.has_value());
    EXPECT_LT(peakKiB() - before, 32 * 1024);
    // The verdict is looked up by a hash of the Pages file, not of the preview inside it.
    EXPECT_TRUE(PDFVerdicts::isBeyondLimits(PDFVerdicts::contentHash(pages)));
}
