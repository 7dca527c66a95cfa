#pragma once

// Rendering and exporting stop through the libraries' one cancellation type.
#include "OvenquillCore/Cancellation.h"
