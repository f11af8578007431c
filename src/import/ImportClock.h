#pragma once

namespace tessora {

// The import's source of the current time and of sleeping, so that the rules on quiet and grace times
// can be tested without waiting. Times are seconds since 1970.
class ImportClock {
public:
    virtual ~ImportClock() = default;
    virtual double now() const;
    // Blocks the calling thread.
    virtual void sleep(double seconds) const;

    // The system's clock.
    static const ImportClock& system();
};

}  // namespace tessora
