#include "model/TextReads.h"

#include "model/ReaderFailures.h"
#include "storage/Library.h"
#include "text/Tokenizer.h"

namespace tessora::TextReads {

void store(Library& library, const LibraryDocument& document, const ExtractedText& extracted) {
    const FeatureMap features = Tokenizer::features(extracted.text, document.name);
    library.db().transaction([&] {
        // The import takes the file's creation date where its caller gave none; a read it did not get
        // left the document without one.
        if (extracted.creationDate && library.hasUnreadText(document.id))
            library.takeDocumentDate(document.id, *extracted.creationDate);
        library.storeText(document.id, extracted.text, extracted.source, extracted.pageCount, features.terms,
                          features.tokenCount);
        ReaderFailures::dropAfterRead(library, document.id);
    });
}

}  // namespace tessora::TextReads
