#pragma once
// TArray<T>: a dynamic array with shared storage. Assignment shares the storage (no copy), element
// writes go to the shared storage, SetLength gives this reference storage of its own first when the
// storage is shared. The storage lives as long as any reference to it.
#include "platform/rtl/Exceptions.h"

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <vector>

namespace soap {

template <class T> class TArray {
public:
    TArray() = default;
    TArray(std::initializer_list<T> items) : p_(std::make_shared<std::vector<T>>(items)) {}

    size_t Length() const { return p_ ? p_->size() : 0; }
    bool Empty() const { return Length() == 0; }

    T& operator[](size_t i) const {
        if (i >= Length()) throw rtl::Exception("Range check error");
        return (*p_)[i];
    }

    void SetLength(size_t n) {
        if (!p_)
            p_ = std::make_shared<std::vector<T>>();
        else if (p_.use_count() > 1)
            p_ = std::make_shared<std::vector<T>>(*p_);
        p_->resize(n);
    }

    // Appends to this reference's storage (made its own first when shared, as SetLength).
    void Append(T value) {
        SetLength(Length());
        p_->push_back(std::move(value));
    }
    // Arrays of messages: the array takes the object (the holder that gets the array owns it).
    template <class U>
    requires std::is_pointer_v<T> && std::is_convertible_v<U*, T>
    void Append(std::unique_ptr<U> object) {
        SetLength(Length());
        p_->push_back(object.release());
    }

    bool SharesStorageWith(const TArray& other) const { return p_ && p_ == other.p_; }

    T* begin() const { return p_ ? p_->data() : nullptr; }
    T* end() const { return p_ ? p_->data() + p_->size() : nullptr; }

private:
    std::shared_ptr<std::vector<T>> p_;
};

} // namespace soap
