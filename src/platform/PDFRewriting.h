#pragma once

class QPDF;
class QPDFWriter;

// Writing a PDF that qpdf has read, with what a program added to it, so that the file keeps what it is
// made of: the OCR's text layer and the viewer's highlights and notes are written this way.
namespace tessora::PDFRewriting {

// The part of PDF/A that the document's XMP metadata claims it conforms to (pdfaid:part, as an element or
// an attribute); 0 for none, also where the metadata cannot be read. Metadata stored filtered is not
// read: PDF/A does not let it be. Never throws.
int claimedPDFAPart(QPDF& pdf);

// Whether the document is signed: its form says it holds signatures (/SigFlags bit 1), or a signature
// field holds a signature value that names the bytes it covers. Writing such a file anew invalidates its
// signature, so no writer here does. A form that cannot be read counts as holding none. Never throws.
bool isSigned(QPDF& pdf);

// Sets `writer`, made for `pdf`, to write the document as it was read: each stream as it is stored
// (nothing decoded, nothing compressed anew, so streams a program adds are to be compressed by it), its
// object streams and its encryption as it had them, linearized where it was. A file that claims PDF/A
// keeps the rules that the writing touches: a line end before each stream's end, and for part 1 no
// object streams (and so no cross-reference stream). Never throws.
void writeAsRead(QPDFWriter& writer, QPDF& pdf);

}  // namespace tessora::PDFRewriting
