#pragma once

#include <gtest/gtest.h>

#include "ocr/VisionOCR.h"

// Recognition with the real data; skips with the reason when the German data is not installed.
#define REQUIRE_GERMAN_DATA()                                                                      \
    if (!tessora::VisionOCR::supportedLanguages().contains("de-DE"))                               \
    GTEST_SKIP() << "Tesseract's German data (deu.traineddata, Debian package tesseract-ocr-deu) " \
                    "is not installed"
