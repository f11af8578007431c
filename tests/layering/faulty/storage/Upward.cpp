#include "storage/Library.h"
#include "platform/Paths.h"
#include "model/AppState.h"
