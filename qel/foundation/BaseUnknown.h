#pragma once

/// Root of every shared (reference-counted) object of the library.
///
/// Objects are born with one reference that belongs to their creator; the last Release deletes
/// them. Type tests go by class name, not by RTTI: each class names itself with
/// QEL_DECLARE_CLASS in its body and QEL_IMPLEMENT_CLASS in its source.
class QEL_BaseUnknown {
public:
    /// A new object with one reference, its creator's.
    QEL_BaseUnknown() = default;
    /// A copy is a new, unshared object: it does not take the source's count.
    ///@{
    QEL_BaseUnknown(const QEL_BaseUnknown&) {}
    QEL_BaseUnknown& operator=(const QEL_BaseUnknown&) { return *this; }
    ///@}

    // The declaration order fixes the virtual table: keep it.

    /// The name of the object's class, as its ClassName gives it.
    virtual const char* IsA() const;
    /// Whether name is, character by character, the name of the object's class or of one of its
    /// reference-counted bases; false for null.
    virtual bool IsAKindOf(const char* name) const;
    /// Runs when the last reference is released.
    virtual ~QEL_BaseUnknown();
    /// Adds a reference; returns the new count.
    virtual int AddRef() const;
    /// Drops a reference; the release that brings the count to exactly 0 deletes the object.
    /// Returns the new count.
    virtual int Release() const;
    /// True exactly when other is this very object.
    virtual bool operator==(const QEL_BaseUnknown& other) const;
    /// The negation of operator==.
    virtual bool operator!=(const QEL_BaseUnknown& other) const;
    /// False: shared objects have no order.
    virtual bool operator<(const QEL_BaseUnknown& other) const;
    /// The negation of operator<, so true for every pair, an object with itself included.
    virtual bool operator>(const QEL_BaseUnknown& other) const;
    /// Whether the leak registry releases the object itself before it counts leaks; false.
    virtual bool IsSingleton() const;
    /// Whether the object stays out of the leak count and report; false.
    virtual bool IgnoreInMemoryCheck() const;
    /// Called by the leak registry on every singleton before it releases them; does nothing.
    virtual void ClearDependencies();

    /// The number of references held on the object now.
    int RefCount() const { return m_refCount; }
    /// The class name this class answers to IsA and IsAKindOf with.
    static const char* ClassName() { return _ClassName; }

private:
    static const char* const _ClassName;
    /// Plain integer: one object is used by one thread at a time.
    mutable int m_refCount = 1;
};

namespace qel_detail {
/// Exact, case-sensitive comparison of class-name texts; a null name matches nothing.
bool sameClassName(const char* name, const char* className);
}

// Inside the body of a reference-counted class X with the direct reference-counted base Base.
// Leaves the access at public.
#define QEL_DECLARE_CLASS(X, Base)                                        \
private:                                                                  \
    static const char* const _ClassName;                                  \
    using QEL_DirectBase = Base;                                          \
                                                                          \
public:                                                                   \
    static const char* ClassName() { return _ClassName; }                 \
    const char* IsA() const override { return _ClassName; }               \
    bool IsAKindOf(const char* name) const override;

// In the source file of X, at namespace scope.
#define QEL_IMPLEMENT_CLASS(X)                                            \
    const char* const X::_ClassName = #X;                                 \
    bool X::IsAKindOf(const char* name) const                             \
    {                                                                     \
        /* The same text is most often the same pointer. */               \
        return name == _ClassName ||                                      \
               qel_detail::sameClassName(name, _ClassName) ||             \
               QEL_DirectBase::IsAKindOf(name);                           \
    }
