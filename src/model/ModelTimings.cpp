/*
 * Copies a set of durations and scales the copy.
 */
#include "model/ModelTimings.h"

#include <algorithm>

namespace tessora {

ModelTimings ModelTimings::scaled(double factor) const {
    ModelTimings result = *this;
    // A field missing from this list would keep its unscaled value. The cast drops fractions: at
    // factor 0.001, 250 ms gives 0.25, then 0, which is raised to 1.
    for (Duration* d : {&result.toastLifetime, &result.modelRebuildDebounce, &result.importEventDebounce,
                        &result.rescanAfterRun, &result.deferredRescan, &result.followUpInterval,
                        &result.launchImportDelay, &result.launchOCRDelay, &result.searchDebounce,
                        &result.inspectorAutosave, &result.panelReplacement, &result.closeWaitLimit})
        *d = Duration(std::max<Duration::rep>(1, Duration::rep(double(d->count()) * factor)));
    return result;
}

}  // namespace tessora
