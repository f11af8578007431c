// The PDF reader: reads one PDF's structure or text for the program, in a process of its own that
// the program can stop when poppler does not come to an end.
#include "text/PDFReaderProtocol.h"

int main(int argc, char** argv) { return tessora::PDFReaderProtocol::readerMain(argc, argv); }
