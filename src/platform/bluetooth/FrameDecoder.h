// The link framing is shared with the Wi-Fi Direct stand-in; it lives with the other
// local-network pieces.
#pragma once

#include "platform/net/FrameDecoder.h"
