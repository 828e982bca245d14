#pragma once

#include "qel/foundation/BaseUnknown.h"

#include <type_traits>

/// What every smart pointer class shares: one pointee and the kind tests, so that any smart
/// pointer converts to any other by its pointee's kind.
class QEL_SmartPointerBase {
public:
    virtual ~QEL_SmartPointerBase() = default;
    /// The pointee's class name; "" when empty.
    virtual const char* IsA() const = 0;
    /// Whether the pointee is of kind name (its class or a base); false when empty.
    virtual bool IsAKindOf(const char* name) const = 0;

protected:
    /// Copies nothing: the derived class shares the source's pointee itself.
    ///@{
    QEL_SmartPointerBase() = default;
    QEL_SmartPointerBase(const QEL_SmartPointerBase&) {}
    QEL_SmartPointerBase& operator=(const QEL_SmartPointerBase&) { return *this; }
    ///@}

    /// The object this smart pointer holds one reference to, or null.
    QEL_BaseUnknown* m_pointee = nullptr;

    /// The object that other holds, or null.
    static QEL_BaseUnknown* pointeeOf(const QEL_SmartPointerBase& other) { return other.m_pointee; }
};

template <class X>
class QEL_SmartPointer;

namespace qel_detail {
/// True when Derived is a class derived from Base, not Base itself.
template <class Base, class Derived>
constexpr bool isProperBase = !std::is_same<Base, Derived>::value && std::is_base_of<Base, Derived>::value;

/// The pointee class of a smart pointer class (X for X_ptr); void for any other type.
///@{
template <class X>
X* smartPointee(const QEL_SmartPointer<X>*);
void* smartPointee(const void*);
template <class P>
using SmartPointee = std::remove_pointer_t<decltype(smartPointee(static_cast<const P*>(nullptr)))>;
///@}
} // namespace qel_detail

/// The smart pointer of the reference-counted class X, base of its X_ptr class.
///
/// Intrusive smart pointers. Every reference-counted class X has a real class X_ptr (so it can be
/// forward-declared), made by QEL_DECLARE_SMART_POINTER(X) right after X. All of them share the
/// layout of QEL_SmartPointerBase: a virtual table and one pointee, so a conversion reads the
/// source's pointee directly once the source has passed the kind test.
///
/// Conversions between kinds:
/// - Upcasts are implicit: an X_ptr is made from the smart pointer of any class derived from X
///   without a test, since that cannot fail. So a call picks the overload of the exact or a base
///   kind and never considers an unrelated one.
/// - Any other kind converts only explicitly, X_ptr(other), or by assignment, p = other: the
///   pointee's class-name test decides and a foreign kind gives an empty smart pointer.
/// - Create (and Convert) adopts the reference that the caller hands over: p.Create(new X(...))
///   leaves the new object with the count 1 it was born with.
/// - The raw-pointer constructor X_ptr(p) and assignment p = raw add a reference of their own.
///
/// There are no move operations: a moved smart pointer is copied and the source destroyed.
template <class X>
class QEL_SmartPointer : public QEL_SmartPointerBase {
public:
    ~QEL_SmartPointer() override { Clear(); }

    /// Adopts the reference the caller hands over (a new object's first one). A pointer of a
    /// foreign kind is neither adopted nor released: the smart pointer ends up empty.
    ///@{
    void Create(const QEL_BaseUnknown* p) { replace(CheckType(p)); }
    void Convert(const QEL_BaseUnknown* p) { replace(CheckType(p)); }
    static void Convert(QEL_SmartPointer& target, const QEL_BaseUnknown* p) { target.Convert(p); }
    ///@}

    /// Releases the pointee; the smart pointer becomes empty.
    void Clear() { replace(nullptr); }

    /// Whether the smart pointer is empty.
    ///@{
    bool IsNull() const { return m_pointee == nullptr; }
    bool operator!() const { return m_pointee == nullptr; }
    ///@}
    /// Whether it holds an object.
    bool IsValid() const { return m_pointee != nullptr; }

    /// The object, or null when empty.
    X* DataPtr() const { return static_cast<X*>(m_pointee); }
    /// The object; the smart pointer must not be empty (not checked).
    ///@{
    X* operator->() const { return DataPtr(); }
    X& operator*() const { return *DataPtr(); }
    ///@}

    /// The pointee's class name; "" when empty.
    const char* IsA() const override { return m_pointee ? m_pointee->IsA() : ""; }
    /// Whether the pointee is of kind name; false when empty.
    bool IsAKindOf(const char* name) const override { return m_pointee && m_pointee->IsAKindOf(name); }

protected:
    /// Shares p, adding a reference; empty for null.
    explicit QEL_SmartPointer(X* p) { share(p); }
    /// Shares other's object, one reference more; empty from an empty source.
    QEL_SmartPointer(const QEL_SmartPointer& other) : QEL_SmartPointerBase() { share(other.DataPtr()); }
    /// An upcast: Y derives from X, so no test is needed.
    template <class Y>
    explicit QEL_SmartPointer(const QEL_SmartPointer<Y>& other) : QEL_SmartPointerBase()
    {
        share(other.DataPtr());
    }
    /// Shares the source's object (one reference more) when it is of kind X; otherwise empty.
    explicit QEL_SmartPointer(const QEL_SmartPointerBase& other)
    {
        if (other.IsAKindOf(X::ClassName()))
            share(static_cast<X*>(pointeeOf(other)));
    }

    /// Shares other's object in place of its own (released after); nothing when both hold the
    /// same object.
    void assign(const QEL_SmartPointer& other)
    {
        if (other.m_pointee != m_pointee)
            shareInstead(other.DataPtr());
    }
    /// As above when other's object is of kind X; otherwise the smart pointer becomes empty.
    void assign(const QEL_SmartPointerBase& other)
    {
        if (pointeeOf(other) == m_pointee)
            return;
        shareInstead(other.IsAKindOf(X::ClassName()) ? static_cast<X*>(pointeeOf(other)) : nullptr);
    }
    /// Shares p, adding a reference, when it is of kind X; otherwise the smart pointer becomes
    /// empty. Nothing when p is the object held already.
    void assign(const QEL_BaseUnknown* p)
    {
        if (p != m_pointee)
            shareInstead(CheckType(p));
    }

private:
    static X* CheckType(const QEL_BaseUnknown* p)
    {
        return p && p->IsAKindOf(X::ClassName()) ? static_cast<X*>(const_cast<QEL_BaseUnknown*>(p)) : nullptr;
    }

    void share(X* p)
    {
        if (p)
            p->AddRef();
        m_pointee = p;
    }

    /// The new reference is taken before the old one is released: releasing first would free
    /// the source of "p = p->child" before it is read.
    void shareInstead(X* p)
    {
        if (p)
            p->AddRef();
        replace(p);
    }

    /// Takes p (whose reference is already accounted for) and releases the old pointee last.
    void replace(X* p)
    {
        QEL_BaseUnknown* old = m_pointee;
        m_pointee = p;
        if (old)
            old->Release();
    }
};

/// Empty with empty; otherwise through the pointee's own operator==, so a class with an equality
/// of its own (the analysis-result elements compare ids) decides for its smart pointers.
template <class X>
bool operator==(const QEL_SmartPointer<X>& a, const QEL_SmartPointer<X>& b)
{
    if (a.IsNull() || b.IsNull())
        return a.IsNull() && b.IsNull();
    return *a.DataPtr() == *b.DataPtr();
}

/// The negation of ==.
template <class X>
bool operator!=(const QEL_SmartPointer<X>& a, const QEL_SmartPointer<X>& b)
{
    return !(a == b);
}

/// Declares the smart pointer class X_ptr of the reference-counted class X, with:
/// - X_ptr(X* p = nullptr): shares p, adding a reference; by default an empty pointer.
/// - X_ptr(const Y_ptr&) for a class Y derived from X, implicit: shares the source's object (one
///   reference more); empty from an empty source.
/// - explicit X_ptr(const QEL_SmartPointerBase&): shares the source's object (one reference
///   more) when it is of kind X; otherwise empty, and the source's count is unchanged.
/// - operator= from an X_ptr, from any smart pointer (with that kind test) and from a raw pointer
///   (adds a reference; a foreign kind gives empty): each releases what the target held unless
///   the source holds the same object.
#define QEL_DECLARE_SMART_POINTER(X)                                                \
    class X##_ptr : public QEL_SmartPointer<X> {                                    \
    public:                                                                         \
        X##_ptr(X* p = nullptr) : QEL_SmartPointer<X>(p) {}                         \
        X##_ptr(const X##_ptr& other) : QEL_SmartPointer<X>(other) {}               \
        template <class Y, std::enable_if_t<qel_detail::isProperBase<X, Y>, int> = 0>  \
        X##_ptr(const QEL_SmartPointer<Y>& other) : QEL_SmartPointer<X>(other) {}   \
        explicit X##_ptr(const QEL_SmartPointerBase& other)                         \
            : QEL_SmartPointer<X>(other) {}                                         \
        X##_ptr& operator=(const X##_ptr& other)                                    \
        {                                                                           \
            assign(static_cast<const QEL_SmartPointer<X>&>(other));                 \
            return *this;                                                           \
        }                                                                           \
        X##_ptr& operator=(const QEL_SmartPointerBase& other)                       \
        {                                                                           \
            assign(other);                                                          \
            return *this;                                                           \
        }                                                                           \
        X##_ptr& operator=(const QEL_BaseUnknown* p)                                \
        {                                                                           \
            assign(p);                                                              \
            return *this;                                                           \
        }                                                                           \
    };

QEL_DECLARE_SMART_POINTER(QEL_BaseUnknown)
