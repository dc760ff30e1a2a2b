#include <chrono>
#include "util/Threadless.h"
