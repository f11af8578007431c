#pragma once

#include <QString>

#include "platform/UserError.h"

namespace tessora {

// The failure of the text recognition of one page image.
class VisionOCRError : public UserError {
public:
    enum class Kind { requestFailed };

    static VisionOCRError requestFailed(const QString& description) {
        return VisionOCRError(Kind::requestFailed, description);
    }

    Kind kind() const noexcept { return kind_; }
    // The recogniser's own description of the failure.
    const QString& description() const noexcept { return description_; }

private:
    VisionOCRError(Kind kind, const QString& description)
        : UserError(QStringLiteral("Die Texterkennung ist fehlgeschlagen: ") + description),
          kind_(kind),
          description_(description) {}

    Kind kind_;
    QString description_;
};

}  // namespace tessora
