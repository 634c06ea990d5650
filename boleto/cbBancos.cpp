/*
 * Returns the bank units as one list, built on the first call and kept for the rest of the run. A
 * function-local static is initialised once, even when several threads make the first call
 * together. The list holds the addresses of the unit objects declared in the cbCob headers, and
 * its order is the order in which the module's unit table receives them.
 */
#include "boleto/cbBancos.h"

#include "boleto/cbCob001.h"
#include "boleto/cbCob004.h"
#include "boleto/cbCob021.h"
#include "boleto/cbCob033.h"
#include "boleto/cbCob094.h"
#include "boleto/cbCob104.h"
#include "boleto/cbCob133.h"
#include "boleto/cbCob212.h"
#include "boleto/cbCob224.h"
#include "boleto/cbCob237.h"
#include "boleto/cbCob246.h"
#include "boleto/cbCob274.h"
#include "boleto/cbCob275.h"
#include "boleto/cbCob329.h"
#include "boleto/cbCob336.h"
#include "boleto/cbCob341.h"
#include "boleto/cbCob347.h"
#include "boleto/cbCob356.h"
#include "boleto/cbCob399.h"
#include "boleto/cbCob409.h"
#include "boleto/cbCob422.h"
#include "boleto/cbCob453.h"
#include "boleto/cbCob457.h"
#include "boleto/cbCob479.h"
#include "boleto/cbCob594.h"
#include "boleto/cbCob604.h"
#include "boleto/cbCob643.h"
#include "boleto/cbCob653.h"
#include "boleto/cbCob707.h"
#include "boleto/cbCob745.h"
#include "boleto/cbCob748.h"
#include "boleto/cbCob756.h"

namespace boleto {

const std::vector<const rtl::TUnitInfo*>& UnidadesBancos() {
    // There are 32 entries, one per included header. Adding a bank takes both an include and an
    // entry here, placed where its registration order requires.
    static const std::vector<const rtl::TUnitInfo*> unidades{
        &unit_cbCob707, &unit_cbCob237, &unit_cbCob001, &unit_cbCob004, &unit_cbCob275, &unit_cbCob356,
        &unit_cbCob033, &unit_cbCob341, &unit_cbCob453, &unit_cbCob422, &unit_cbCob399, &unit_cbCob479,
        &unit_cbCob409, &unit_cbCob347, &unit_cbCob653, &unit_cbCob745, &unit_cbCob748, &unit_cbCob756,
        &unit_cbCob104, &unit_cbCob246, &unit_cbCob212, &unit_cbCob643, &unit_cbCob224, &unit_cbCob021,
        &unit_cbCob604, &unit_cbCob329, &unit_cbCob457, &unit_cbCob094, &unit_cbCob274, &unit_cbCob594,
        &unit_cbCob133, &unit_cbCob336,
    };
    return unidades;
}

} // namespace boleto
