// Operations whose subjects are not built yet. Each is a placeholder that does nothing (and answers an
// empty result); it moves into the file of its subject, with its real body, when that is built.
#include "model/AppState.h"

namespace tessora {




}  // namespace tessora
