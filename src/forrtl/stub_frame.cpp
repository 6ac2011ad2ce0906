// TEMPORARY: the implicit connection until OPEN and file connection land.
// A unit that is not connected cannot be used yet; tests connect units
// through tests/support/unit_fixture.
#include "forrtl/connect.hpp"

namespace tvkrmd::rtl {

status_t for__open_default(Lub *, Access, OpenStatus, Form) { return severe(26); }

}  // namespace tvkrmd::rtl
