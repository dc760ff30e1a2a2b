// A message under construction: key/value text pairs in wire order (a key may repeat).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace quenlit {

using MessagePairs = std::vector<std::pair<std::string, std::string>>;

}  // namespace quenlit
