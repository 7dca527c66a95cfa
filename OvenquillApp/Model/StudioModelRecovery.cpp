// Recovery of recordings that an interruption left in a package.

#include "OvenquillApp/Model/StudioModel.h"

namespace ovenquill {

void StudioModel::recoverInterruptedRecordings(const std::filesystem::path& url) {
    if (!isOpenPackage(url)) return;
    // The scan for pending-recording markers and the takes and notices made
    // from them belong here; until then opening a package recovers nothing.
}

}  // namespace ovenquill
