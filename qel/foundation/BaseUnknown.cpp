/*
 * Keeps the reference count of shared objects and supplies the defaults that derived classes
 * override. A type test climbs from the derived class through its direct bases and ends here.
 */
#include "qel/foundation/BaseUnknown.h"

#include <cstring>

bool qel_detail::sameClassName(const char* name, const char* className)
{
    // Only name may be null; className goes straight to strcmp and must be a valid string.
    return name != nullptr && std::strcmp(name, className) == 0;
}

const char* const QEL_BaseUnknown::_ClassName = "QEL_BaseUnknown";

const char* QEL_BaseUnknown::IsA() const { return _ClassName; }

bool QEL_BaseUnknown::IsAKindOf(const char* name) const
{
    return qel_detail::sameClassName(name, _ClassName);
}

QEL_BaseUnknown::~QEL_BaseUnknown() = default;

int QEL_BaseUnknown::AddRef() const { return ++m_refCount; }

int QEL_BaseUnknown::Release() const
{
    // The count is kept in a local because the member no longer exists after delete this.
    const int count = --m_refCount;
    // Only the release that reaches exactly zero deletes; an over-release is the caller's error
    // and must not delete twice.
    if (count == 0)
        delete this;
    return count;
}

bool QEL_BaseUnknown::operator==(const QEL_BaseUnknown& other) const { return this == &other; }

bool QEL_BaseUnknown::operator!=(const QEL_BaseUnknown& other) const { return !(*this == other); }

bool QEL_BaseUnknown::operator<(const QEL_BaseUnknown&) const { return false; }

// Calls the virtual operator<, so overriding that one changes this result too.
bool QEL_BaseUnknown::operator>(const QEL_BaseUnknown& other) const { return !(*this < other); }

bool QEL_BaseUnknown::IsSingleton() const { return false; }

bool QEL_BaseUnknown::IgnoreInMemoryCheck() const { return false; }

void QEL_BaseUnknown::ClearDependencies() {}
