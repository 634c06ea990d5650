#pragma once
// TRemotable: the base of every SOAP message class and of the scalar wrappers.
// A message class is described by its TTypeInfo (member table); each class's constructor records it
// so that the object knows its class at every stage of its life, destruction included.
#include "platform/soap/TypeInfo.h"

#include <functional>
#include <memory>

namespace soap {

class TRemotable {
public:
    TRemotable();
    virtual ~TRemotable();
    TRemotable(const TRemotable&) = delete;
    TRemotable& operator=(const TRemotable&) = delete;

    static const TTypeInfo& ClassInfo();
    const TTypeInfo& ClassType() const { return *type_; }
    const char* ClassName() const { return type_->Name; }
    bool InheritsFrom(const TTypeInfo& t) const { return type_->InheritsFrom(t); }

protected:
    // Called by each class's constructor with its own description.
    void SetClassType(const TTypeInfo& t) { type_ = &t; }

private:
    const TTypeInfo* type_;
};

// Test seam: called as each remotable object finishes its destruction, after everything it owned
// (children first, parent last). Not thread-safe: set it only while no messages are in use.
using TDestroyObserver = std::function<void(const TRemotable& object)>;
void SetDestroyObserver(TDestroyObserver observer); // empty function: none

// Base of the port types (invokable interfaces).
class IInvokable {
public:
    virtual ~IInvokable() = default;
};

} // namespace soap
