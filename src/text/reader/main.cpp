// The PDF reader: reads one PDF's structure or text for the program, in a process of its own that
// the program can stop when poppler does not come to an end.
#include "text/PDFReading.h"

int main(int argc, char** argv) { return tessora::PDFReading::readerMain(argc, argv); }
