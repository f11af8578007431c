#pragma once

namespace tessora::test {

// Makes file permissions hold for the calling thread while the object lives: for root, whom modes do
// not stop, the thread gives up its capabilities to override them and takes them back at the end.
// Other users need nothing. `holds()` is false when the capabilities could not be given up.
class PermissionsHold {
public:
    PermissionsHold();
    ~PermissionsHold();
    PermissionsHold(const PermissionsHold&) = delete;
    PermissionsHold& operator=(const PermissionsHold&) = delete;

    bool holds() const { return holds_; }

private:
    bool holds_ = false;
    bool dropped_ = false;
};

}  // namespace tessora::test
