#pragma once

#include <cstddef>

#include "qel/foundation/List.h"
#include "qel/foundation/SmartPointer.h"
#include "qel/geometry/GeometryEnumerations.h"

class QEL_2dVector;
class QEL_Geometry_ptr;
class ListOfQEL_Geometry_ptr;

/// Abstract root of every geometric object: curves, surfaces, meshes, faces, topologies, vertices
/// and polylines all derive from it through QEL_Geometry1d, QEL_Geometry2d or QEL_Geometry3d.
/// It holds no data of its own.
class QEL_Geometry : public QEL_BaseUnknown {
    QEL_DECLARE_CLASS(QEL_Geometry, QEL_BaseUnknown)

    QEL_Geometry() = default;
    ~QEL_Geometry() override;

    /// The dimension of the space the object lives in (1 scalar, 2 planar, 3 space), and whether
    /// the object is valid. The declaration order continues the virtual table of QEL_BaseUnknown:
    /// keep it.
    ///@{
    virtual int getDimension() const = 0;
    virtual bool isValid() const = 0;
    ///@}
    /// A new object of the same concrete class with equal content.
    virtual QEL_Geometry_ptr clone() const = 0;

    /// Maps a one-sided limit through a parameter change with derivative d: a negative d swaps
    /// the sides (0 becomes 1, anything else 0); zero, -0.0 and NaN keep the side.
    static void evalLimit(QEL_LimitSide side, double const& d, QEL_LimitSide& result);
    /// The same rule for u (component 0 of d) and v (component 1).
    static void evalLimits(QEL_LimitSide side, QEL_2dVector const& d, QEL_LimitSide& resultU,
                           QEL_LimitSide& resultV);

    /// Re-expresses the derivatives of a source curve in the parameter of a reference curve.
    /// Both arrays hold depth + 1 blocks of n doubles (position, then derivatives). Finds the
    /// parameter change s = phi(t), one order at a time, for which the component along B_1 of
    /// every derivative of B(phi(t)) equals that of A_k, and writes the derivatives of the
    /// composed curve into blocks 1..depth of result (block 0 is never written). Returns false,
    /// leaving result untouched, for n = 0, a null array, or a first derivative of either array
    /// with squared length below 1.490116119385e-8.
    static bool getAdaptedDerivatives(std::size_t n, int depth, double const* reference,
                                      double const* source, double* result);

    /// Resizes output to the length of input and stores a clone of every non-empty element;
    /// an empty input element leaves the output element as it was.
    static void cloneList(ListOfQEL_Geometry_ptr const& input, ListOfQEL_Geometry_ptr& output);

protected:
    /// Copying is for the clone of a concrete class; there is no content to copy here.
    ///@{
    QEL_Geometry(const QEL_Geometry& other) : QEL_BaseUnknown() { *this = other; }
    QEL_Geometry& operator=(const QEL_Geometry&) { return *this; }
    ///@}
};
QEL_DECLARE_SMART_POINTER(QEL_Geometry)
QEL_DECLARE_LIST(QEL_Geometry_ptr)
