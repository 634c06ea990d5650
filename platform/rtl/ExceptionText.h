#pragma once
// The text an exception is shown or printed with.
#include <exception>
#include <string>

namespace rtl {

// Its message, or, for one raised with an empty or blank text, its kind (the class name) and that it
// came without a description, so that no window, box or last-chance message is left with nothing to
// read or copy.
std::string ExceptionMessage(const std::exception& e);

} // namespace rtl
