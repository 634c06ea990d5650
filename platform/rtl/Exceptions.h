#pragma once
// The runtime's exception hierarchy. Every error of the module is an Exception carrying
// the system's own message text; database errors carry the driver's text.
#include <stdexcept>
#include <string>

namespace rtl {

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    // Class name as the platform reports it ("Exception", "EConvertError", ...).
    virtual const char* ClassName() const noexcept { return "Exception"; }
    std::string Message;
};

#define RTL_EXCEPTION(Name, Base)                                                                            \
    class Name : public Base {                                                                               \
    public:                                                                                                  \
        using Base::Base;                                                                                    \
        const char* ClassName() const noexcept override { return #Name; }                                    \
    }

RTL_EXCEPTION(EConvertError, Exception);
RTL_EXCEPTION(EListError, Exception);
RTL_EXCEPTION(EStringListError, EListError);
RTL_EXCEPTION(EDatabaseError, Exception);
RTL_EXCEPTION(EInvalidOperation, Exception);
RTL_EXCEPTION(EInvalidArgument, Exception);
RTL_EXCEPTION(EVariantError, Exception);
RTL_EXCEPTION(EInOutError, Exception);
RTL_EXCEPTION(EFOpenError, EInOutError);   // "Cannot open file \"%s\". %s"
RTL_EXCEPTION(EFCreateError, EInOutError); // "Cannot create file \"%s\". %s"
RTL_EXCEPTION(EInvalidCast, Exception);    // "Invalid class typecast"
RTL_EXCEPTION(EClassNotFound, Exception);
RTL_EXCEPTION(EOverflow, Exception);
RTL_EXCEPTION(EZeroDivide, Exception);

// Silent abort: stops a handler without any message box.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
    const char* ClassName() const noexcept override { return "EAbort"; }
};
[[noreturn]] void Abort();

} // namespace rtl
