#pragma once

#include <signal.h>

#include <QObject>
#include <array>
#include <functional>

class QSocketNotifier;

namespace tessora {

// The requests of the system to end the program: SIGTERM (a desktop session's logout, systemd's stop
// and the shutdown), SIGINT (Strg+C in a terminal) and SIGHUP (its terminal gone). Each leads to
// `quit` on the GUI thread, from the event loop, so that the program ends as "Beenden" ends it: the
// edits still pending saved, the runs stopped as at a quit, the library closed, the readers ended.
// The handler only writes the signal's number into a pipe that a socket notifier reads (nothing else
// may run inside a signal handler); a signal that comes before the event loop runs is taken once it
// does, and one that comes while the program already ends changes nothing. A signal the program was
// started with ignored (nohup) stays ignored. One object for the process, made on the GUI thread once
// the application object exists; its end gives the signals back the actions they had before.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(std::function<void()> quit, QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // The signals handled.
    static constexpr std::array<int, 3> handled = {SIGTERM, SIGINT, SIGHUP};

private:
    void take();

    std::function<void()> quit_;
    std::array<struct sigaction, handled.size()> previous_{};
    QSocketNotifier* notifier_ = nullptr;
    bool quitting_ = false;
};

}  // namespace tessora
