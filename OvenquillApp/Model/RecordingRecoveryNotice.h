#pragma once

#include "OvenquillCore/Text.h"

#include <filesystem>

namespace ovenquill {

// A notice about an interrupted recording of the open project that needs the
// user's attention, with the file to show in the file manager. Identified by
// `id`.
struct RecordingRecoveryNotice {
    Text id;
    Text title;
    Text detail;
    std::filesystem::path locationURL;

    friend bool operator==(const RecordingRecoveryNotice&, const RecordingRecoveryNotice&) = default;
};

}  // namespace ovenquill
