/*
 * Runs each unit's initialization forward and its finalization backward, sharing the per-unit
 * InitCount so a unit named by several tables starts on its first count and ends on its last;
 * initialized_ marks how far this table got.
 */
#include "platform/rtl/Units.h"

#include <exception>

namespace rtl {

void TUnitTable::Initialize() {
    for (; initialized_ < units_.size(); ++initialized_) {
        const TUnitInfo* u = units_[initialized_];
        if (u->InitCount++ == 0 && u->Initialization) {
            try {
                u->Initialization();
            } catch (...) {
                // Undoing the count leaves initialized_ on this unit, so Finalize skips it and a
                // later Initialize tries it again.
                --u->InitCount;
                throw;
            }
        }
    }
}

void TUnitTable::Finalize() {
    std::exception_ptr first;
    while (initialized_ > 0) {
        const TUnitInfo* u = units_[--initialized_];
        if (--u->InitCount == 0 && u->Finalization) {
            try {
                u->Finalization();
            } catch (...) {
                if (!first) first = std::current_exception();
            }
        }
    }
    if (first) std::rethrow_exception(first);
}

} // namespace rtl
