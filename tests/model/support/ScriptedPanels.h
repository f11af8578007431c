#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <vector>

#include "model/PlatformPanels.h"

namespace tessora::test {

// The platform's panels as a script: a test queues the answer of each panel the model is to show, in
// order per kind, and afterwards looks at what was asked. A panel the script has no answer for fails the
// test and is answered as cancelled.
class ScriptedPanels : public PlatformPanels {
public:
    // Answers, taken from the front.
    std::deque<QStringList> openAnswers;               // empty list: cancelled
    std::deque<std::optional<QString>> saveAnswers;    // absent: cancelled
    std::deque<bool> confirmAnswers;                   // false: "Abbrechen"
    std::deque<std::optional<QString>> promptAnswers;  // absent: "Abbrechen"

    // Requests, in the order asked.
    std::vector<OpenPanel> openRequests;
    std::vector<SavePanel> saveRequests;
    std::vector<Confirmation> confirmRequests;
    std::vector<TextPrompt> promptRequests;
    QStringList revealed;  // paths shown in the file manager
    QStringList opened;    // paths opened with their default application
    QStringList progress;  // titles of the progress notices shown while the model waited

    QStringList runOpenPanel(const OpenPanel& panel) override {
        openRequests.push_back(panel);
        return take(openAnswers, "open panel");
    }
    std::optional<QString> runSavePanel(const SavePanel& panel) override {
        saveRequests.push_back(panel);
        return take(saveAnswers, "save panel");
    }
    bool confirm(const Confirmation& alert) override {
        confirmRequests.push_back(alert);
        return take(confirmAnswers, "confirmation");
    }
    std::optional<QString> prompt(const TextPrompt& alert) override {
        promptRequests.push_back(alert);
        return take(promptAnswers, "text prompt");
    }
    void revealInFileManager(const QString& path) override { revealed << path; }
    void openWithDefaultApplication(const QString& path) override { opened << path; }
    void showBlockingProgress(const QString& title, const std::function<void()>& wait) override {
        progress << title;
        wait();
        if (afterBlockingWork) afterBlockingWork();
    }
    // Called once the blocking work has ended, while the model still waits for the notice to close.
    std::function<void()> afterBlockingWork;

    // Every queued answer was used.
    bool allAnswered() const {
        return openAnswers.empty() && saveAnswers.empty() && confirmAnswers.empty() && promptAnswers.empty();
    }

private:
    // The value-initialised answer (empty list, absent, false) is the cancelled one.
    template <typename Answer>
    static Answer take(std::deque<Answer>& answers, const char* kind) {
        Answer answer{};
        if (answers.empty())
            ADD_FAILURE() << "unscripted " << kind;
        else
            std::swap(answer, answers.front()), answers.pop_front();
        return answer;
    }
};

}  // namespace tessora::test
