/*
 * Answers with the system's wall clock and real sleeps, through one shared instance without state.
 */
#include "import/ImportClock.h"

#include <chrono>
#include <thread>

namespace tessora {

double ImportClock::now() const {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

void ImportClock::sleep(double seconds) const {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

const ImportClock& ImportClock::system() {
    // Made on the first call, which C++ keeps thread-safe.
    static const ImportClock clock;
    return clock;
}

}  // namespace tessora
