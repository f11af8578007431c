#include <QMenuBar>
#include "model/AppState.h"
#include "app/main/Entry.h"
