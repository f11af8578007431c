#pragma once

#include <sys/types.h>

#include <QString>
#include <optional>

namespace tessora {

// The import folder "Import" of a library folder, where the user and a scanner put the files to import.
namespace ImportFolder {

// The import folder of the library folder `root`, with "." and ".." resolved.
QString of(const QString& root);

// Makes the import folder of `root` unless it is one already (also through a link), with `mode`
// exactly when given; `root` itself is never made. Throws UserError when that fails: the German
// sentence that names the import folder as unusable, says what lies in its place (a file, a link to
// nothing, a link that leads back to itself) or why it cannot be made, and what the user can do;
// or, while `root` is no folder, that the library folder is missing. The path of the folder.
QString ensure(const QString& root, std::optional<mode_t> mode = std::nullopt);

}  // namespace ImportFolder

}  // namespace tessora
