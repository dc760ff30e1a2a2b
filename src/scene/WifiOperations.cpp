#include "scene/Operations.h"
#include "scene/OperationsKit.h"

namespace quenlit {

void Operations::AddWifiOperations() {}

}  // namespace quenlit
