// The tests build their calls with the public call builder.
#pragma once
#include "tvkrmd/call_builder.hpp"

namespace tvkrmd::test {
using tvkrmd::CallBuilder;
}  // namespace tvkrmd::test
