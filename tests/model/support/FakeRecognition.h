#pragma once

#include <QImage>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "model/support/Waiting.h"
#include "ocr/SearchablePDF.h"

namespace tessora::test {

// A recogniser of rendered pages for the model's tests. It reads a page with anything dark on it as the
// line `words` and a blank page as nothing, and it can be held, so that a test decides when the page
// under recognition is done. Copies of recognizer() share this object's state.
class FakeRecognition {
public:
    static inline const QString words = QStringLiteral("Stromrechnung Abschlag Zählerstand");

    SearchablePDF::detail::Recognizer recognizer() const {
        return [state = state_](const QImage& image, const QStringList&) {
            {
                std::unique_lock lock(state->mutex);
                ++state->started;
                state->changed.wait(lock, [&] { return !state->held; });
            }
            OCRPageText page;
            if (!hasInk(image)) return page;
            page.lines.push_back({words, QRectF(0.1, 0.6, 0.8, 0.2), 0.9f});
            page.text = words;
            page.confidence = 0.9;
            return page;
        };
    }

    // Pages wait from now on until release().
    void hold() {
        std::lock_guard lock(state_->mutex);
        state_->held = true;
    }
    void release() {
        {
            std::lock_guard lock(state_->mutex);
            state_->held = false;
        }
        state_->changed.notify_all();
    }
    // How many pages in all have reached the recogniser so far.
    int started() const {
        std::lock_guard lock(state_->mutex);
        return state_->started;
    }
    // Processes events until `count` pages in all have reached the recogniser.
    bool waitForPages(int count) const {
        return waitUntil([&] { return started() >= count; });
    }

private:
    static bool hasInk(const QImage& image) {
        const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
        for (int y = 0; y < gray.height(); ++y) {
            const uchar* line = gray.constScanLine(y);
            for (int x = 0; x < gray.width(); ++x)
                if (line[x] < 128) return true;
        }
        return false;
    }

    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool held = false;
        int started = 0;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace tessora::test
