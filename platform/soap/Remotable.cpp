/*
 * Holds the base class's own description and one process-wide destroy observer. Each TRemotable
 * starts as the base type until its class's constructor calls SetClassType. Its destructor calls
 * the observer, when one is set.
 */
#include "platform/soap/Remotable.h"

namespace soap {

namespace {
TDestroyObserver& Observer() {
    static TDestroyObserver observer;
    return observer;
}

const TTypeInfo remotableInfo{"TRemotable",        "",      TTypeKind::Class, nullptr, {}, {},
                              TMemberKind::String, nullptr, nullptr};
} // namespace

const TTypeInfo& TRemotable::ClassInfo() {
    return remotableInfo;
}

TRemotable::TRemotable() : type_(&remotableInfo) {}

TRemotable::~TRemotable() {
    if (Observer()) Observer()(*this);
}

bool TStoredTest::operator()(const TRemotable& object) const {
    return !Flag || object.*Flag;
}

void SetDestroyObserver(TDestroyObserver observer) {
    Observer() = std::move(observer);
}

bool TTypeInfo::InheritsFrom(const TTypeInfo& other) const {
    for (const TTypeInfo* t = this; t; t = t->Parent)
        if (t == &other) return true;
    // A class whose Parent chain ends in nullptr still counts as inheriting from the base.
    return &other == &remotableInfo && Kind == TTypeKind::Class;
}

} // namespace soap
