#include "ui/window/SharedViews.h"
