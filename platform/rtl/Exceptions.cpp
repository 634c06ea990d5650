/*
 * Raises the silent abort and builds the text an exception is shown with, naming its kind when the
 * message is blank.
 */
#include "platform/rtl/Exceptions.h"

#include "platform/rtl/ExceptionText.h"

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include <cxxabi.h>

namespace rtl {

void Abort() {
    throw EAbort();
}

std::string ExceptionMessage(const std::exception& e) {
    std::string msg = e.what() ? e.what() : "";
    // Any character other than whitespace keeps the message as it is.
    if (msg.find_first_not_of(" \t\r\n") != std::string::npos) return msg;
    std::string kind;
    if (const auto* r = dynamic_cast<const Exception*>(&e)) {
        kind = r->ClassName();
    } else {
        int status = 0;
        // The demangled name is freed with std::free; if demangling fails, the raw type name is
        // used.
        std::unique_ptr<char, void (*)(void*)> name(
            abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status), std::free);
        kind = status == 0 && name ? name.get() : typeid(e).name();
    }
    return "Ocorreu um erro do tipo " + kind + " sem descrição.";
}

} // namespace rtl
