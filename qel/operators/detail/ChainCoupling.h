#pragma once

#include <cstddef>

#include "qel/foundation/ListOfBool.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/Curve3d.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/math/3dPoint.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/Strip.h"

/// The coupling of the chains of the blend and duct creators: which parameters of the different
/// chains lie on one cross line of the result. A coupling holds one ascending parameter list per
/// chain, all of one length; entry i of every list belongs to the same cross line.
namespace qel_detail {

/// Coupling points farther than this from their chain are dropped.
constexpr double COUPLING_DISTANCE = 0.01;
/// Share of a knot span within which a parameter moves onto the span's knot.
constexpr double KNOT_SNAP_SHARE = 0.02;

/// The coupling parameters of the given points: list k of points belongs to chain k (chains
/// without a list get none). A point farther than COUPLING_DISTANCE from its chain, or whose
/// closest parameter is not strictly inside the domain of knotVectors[k], is dropped; a parameter
/// within KNOT_SNAP_SHARE of a span next to a knot moves onto that knot (a second point on the
/// same knot stays that share inside the span, a third is dropped). Every list comes out
/// ascending, duplicate-free and cut to the shortest list's length (entries pair by rank).
void couplingParameters(ListOfQEL_Curve3d_ptr const& chains, ListOfListOfQEL_3dPoint const& points,
                        ListOfQEL_KnotVector const& knotVectors, ListOfQEL_ListOfDouble& parameters);

/// The duct's split parameters, one ascending duplicate-free list per knot vector: the link
/// parameters of chain i (negated where reversed[i]) strictly inside knot vector i's domain,
/// moved onto a knot within KNOT_SNAP_SHARE of a span (dropped where that is a domain end); a link
/// off the knots is kept, its knot inserted into knotVectors[i], only with forceSplitting. Empty
/// lists unless splitAtLinks.
void splitParameters(ListOfQEL_ListOfDouble const& linkParameters, QEL_ListOfBool const& reversed, bool splitAtLinks,
                     bool forceSplitting, ListOfQEL_KnotVector& knotVectors, ListOfQEL_ListOfDouble& parameters);

/// Adds segments to the surface in the direction until it has wanted ones: counted as spans, or
/// with countIntervals as knot intervals (a multiple knot counts several times). Never removes
/// any; an empty surface or a refused insertion is ignored.
void raiseSegments(QEL_ParamDirection direction, std::size_t wanted, bool countIntervals,
                   QEL_NurbsSurface3d_ptr& surface);

/// Settings of the automatic coupling; blendRules selects the blend creator's variant: exactly two
/// chains, the cross-direction section correction of strips, and in the second pass the section
/// point kept when it is a share of the end pieces away from the chain's ends. The duct variant
/// takes two or more chains, prefers the nearest candidate in the second pass and keeps the
/// section point at the distance tolerance from the ends.
struct AutoCouplingOptions {
    double distanceTolerance = 0.01;
    double relativeLengthTolerance = 0.02;
    bool forceLinkCoupling = false;
    bool blendRules = false;
};

/// Couples the chains at their links and kinks: by index when the chains' pieces are alike, else
/// by section planes through the candidates. Both outputs get one list per chain; they stay empty
/// when nothing couples. Every parameter list is strictly ascending and inside its chain's domain.
///@{
void autoCoupling(ListOfQEL_Curve3d_ptr const& chains, ListOfQEL_ListOfDouble const& linkParameters,
                  AutoCouplingOptions const& options, ListOfListOfQEL_3dPoint& points,
                  ListOfQEL_ListOfDouble& parameters);
void autoCoupling(ListOfQEL_Strip_ptr const& chains, ListOfQEL_ListOfDouble const& linkParameters,
                  AutoCouplingOptions const& options, ListOfListOfQEL_3dPoint& points,
                  ListOfQEL_ListOfDouble& parameters);
///@}

/// Sorts the couplings by the first chain's parameter, then removes every coupling that does not
/// advance on every chain against the one before it (the first one where the second clashes).
void orderCouplings(ListOfListOfQEL_3dPoint& points, ListOfQEL_ListOfDouble& parameters);

/// The strips as curves, the same objects.
ListOfQEL_Curve3d_ptr asCurves(ListOfQEL_Strip_ptr const& strips);

bool usableParameter(double t);
bool strictlyInside(QEL_Interval const& domain, double t);
/// Inserts t after the last entry smaller than it (front when none); false, list unchanged, when
/// t is already there.
bool insertAscending(QEL_ListOfDouble& list, double t);

} // namespace qel_detail
