#pragma once

#include <cstddef>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/GeometryEnumerations.h"

class QEL_KnotVector;
class QEL_NurbsSurface3d_ptr;

/// The C0 record of a NURBS surface and the restoration of its continuity on a surface with the
/// same seams. Every argument array holds two lists, u then v; element d lists the inner knots of
/// direction d whose multiplicity equals the degree (the seams), ascending: the seam parameter t,
/// the knots a and b around it, the knot index s of its first occurrence (also the index of the
/// control row the surface interpolates there), and the rows of the other direction at which the
/// seam is C1 (every crossing seam plus a clamped boundary row that is C1) or only G1 (a clamped
/// boundary row). Nothing is reported; a null array does nothing.
namespace qel_detail {

/// The six arrays of one record, as the offset methods keep it.
struct SeamRecord {
    QEL_ListOfDouble parameters[2], prevKnots[2], nextKnots[2];
    QEL_ListOfSizeType indices[2];
    ListOfQEL_ListOfSizeType c1Rows[2], g1Rows[2];
};

void determineC0data(QEL_ListOfDouble* c0Parameters, QEL_ListOfDouble* prevKnots, QEL_ListOfDouble* nextKnots,
                     QEL_ListOfSizeType* c0Indices, ListOfQEL_ListOfSizeType* c1Rows,
                     ListOfQEL_ListOfSizeType* g1Rows, QEL_NurbsSurface3d_ptr const& surface);

/// After one knot was inserted in direction dir at knotIndex.
void updateC0indices(QEL_ListOfSizeType* c0Indices, ListOfQEL_ListOfSizeType* c1Rows,
                     ListOfQEL_ListOfSizeType* g1Rows, QEL_ParamDirection dir, size_t knotIndex);

/// Re-reads t, a and b at the recorded indices from two knot vectors (u, v).
void updateC0parameters(QEL_ListOfDouble* c0Parameters, QEL_ListOfDouble* prevKnots, QEL_ListOfDouble* nextKnots,
                        QEL_ListOfSizeType const* c0Indices, QEL_KnotVector const* knotVectors);

/// Moves control points beside the seams so that the surface is exactly C1 (or G1) where the record
/// says so, then reconciles the points around every crossing of a u-seam with a v-seam. A seam
/// whose knots are not a < t < b, and a row or crossing whose points cannot all be read, are skipped.
void restoreC0conti(QEL_ListOfDouble const* c0Parameters, QEL_ListOfDouble const* prevKnots,
                    QEL_ListOfDouble const* nextKnots, QEL_ListOfSizeType const* c0Indices,
                    ListOfQEL_ListOfSizeType const* c1Rows, ListOfQEL_ListOfSizeType const* g1Rows,
                    QEL_NurbsSurface3d_ptr& surface);

} // namespace qel_detail
