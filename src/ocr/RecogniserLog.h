#pragma once

#include <QLoggingCategory>
#include <string>

// The recogniser's libraries' own messages in the program's log instead of on its standard error:
// Leptonica's (also those of its use inside Tesseract) and Tesseract's. They speak of the libraries'
// work on one page ("max found at sweep edge"), which the OCR's outcome already tells, so the category
// "tessora.ocr" leaves out all but Leptonica's errors, which come as warnings, unless the log's rules ask
// for its information (QT_LOGGING_RULES="tessora.ocr.info=true").
Q_DECLARE_LOGGING_CATEGORY(recogniserLog)

namespace tessora::RecogniserLog {

// Sends Leptonica's messages into the log from now on and readies the file for Tesseract's. Any thread;
// the calls after the first do nothing.
void install();

// The file Tesseract is to write its messages to (its parameter "debug_file"), a file in memory that
// forward() reads, or /dev/null where none can be made. Installs first.
const std::string& tesseractFile();

// Passes what Tesseract has written since the last call into the log. Any thread.
void forward();

}  // namespace tessora::RecogniserLog
