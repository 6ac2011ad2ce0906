// The unit table.
#include "forrtl/lub_table.hpp"

namespace tvkrmd::rtl {
namespace {
constinit UnitSlot g_unit_slots[kUnitSlots]{};
}  // namespace

UnitSlot *unit_slots() { return g_unit_slots; }

}  // namespace tvkrmd::rtl
