/*
 * Changes the values of a scalar curve piece by piece: rescale trims a copy of the curve to each
 * parameter step, maps that piece's values affinely, and appends it to a result that replaces the
 * curve only once all steps have succeeded. The rest instantiates the generic shell for scalar
 * points.
 */
#include "qel/nurbs/NurbsCurve1d.h"

#include <new>

#include "qel/math/Transformation1d.h"
#include "qel/nurbs/detail/NurbsCurveShellImpl.h"

template class qel_detail::NurbsCurveShell<qel_detail::NurbsCurve1dTraits>;

QEL_IMPLEMENT_CLASS(QEL_NurbsCurve1d)
QEL_IMPLEMENT_LIST(QEL_NurbsCurve1d_ptr)
QEL_IMPLEMENT_MATRIX(QEL_NurbsCurve1d_ptr, ListOfQEL_NurbsCurve1d_ptr);

QEL_NurbsCurve1d::~QEL_NurbsCurve1d() = default;

bool QEL_NurbsCurve1d::isLine() const { return getControlPointCount() == 2 && !isRational(); }

// Built on a copy and taken over at the end, so that a failing piece leaves the curve as it was.
bool QEL_NurbsCurve1d::rescale(QEL_ListOfDouble const& params, QEL_ListOfDouble const& from,
                               QEL_ListOfDouble const& to)
{
    constexpr double JOIN_TOLERANCE = 1.1920928955078125e-7;
    const size_t n = params.size();
    if (n < 2 || from.size() < n || to.size() < n || !isValid())
        return false;
    QEL_NurbsCurve1d result;
    for (size_t j = 0; j + 1 < n; ++j) {
        QEL_NurbsCurve1d piece(*this);
        // With from 0, 1, 3 and to 0, 2, 3 the first piece is stretched by 2 and the second shrunk
        // by 1/2; both send 1 to 2, so pieces that met at 1 still meet.
        const QEL_Transformation1d map(QEL_Interval(from[j], from[j + 1]), QEL_Interval(to[j], to[j + 1]));
        if (!piece.trim(QEL_Interval(params[j], params[j + 1])) || !piece.transform(map))
            return false;
        if (j == 0) {
            result = piece;
        } else {
            QEL_NurbsCurve1d_ptr next;
            next.Create(new (std::nothrow) QEL_NurbsCurve1d(piece));
            if (!result.append(next, false, JOIN_TOLERANCE))
                return false;
        }
    }
    result.removeArtificialDiscontinuities();
    *this = result;
    return true;
}
