/*
 * Supplies the space-curve rules that the generic connecting shell is instantiated with, and the
 * strip-typed entry points of the operator. One group of rules picks a container for a chain and
 * can merge a chain's last strip with its first one; the other works on closed curves. For those,
 * a centre, a start point and an oriented normal are derived per curve, and from these values come
 * the decision to reverse a neighbour and a pair of axes for each of two neighbours. Strips go in
 * as plain curves and are copied out of the result lists as strips again.
 */
#include "qel/operators/Curve3dConnectOperator.h"

#include <cmath>

#include "qel/curves/CompositeCurve.h"
#include "qel/geometry/Geometry3d.h"
#include "qel/operators/detail/CurveConnectCatenas.h"
#include "qel/operators/detail/CurveConnectChains.h"
#include "qel/operators/detail/CurveConnectOrientation.h"
#include "qel/surfacecurves/CompositeStrip.h"
#include "qel/surfacecurves/CompositeSurfaceCurve.h"
#include "qel/surfacecurves/SurfaceCurve.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/MeasureUtils.h"

QEL_IMPLEMENT_LIST(ListOfQEL_Curve3d_ptr)

namespace qel_detail {

namespace {
constexpr double SURFACE_TOLERANCE = 1.490116119385e-08;
// Compared with a squared length, so the limit on the length itself is about 1.22e-4.
constexpr double DEGENERATE_NORMAL = 1.490116119385e-8;
constexpr std::size_t MEAN_PLANE_SAMPLES = 24;

// All curves lie on surface curves of one surface.
bool onOneSurface(ListOfQEL_Curve3d_ptr const& chain)
{
    QEL_Surface3d_ptr first;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const QEL_SurfaceCurve_ptr curve(chain[i]);
        if (curve.IsNull() || curve->getSurface().IsNull())
            return false;
        // Each later surface is compared with the first one, not with its neighbour, so small
        // differences cannot add up along the chain.
        if (i == 0)
            first = curve->getSurface();
        else if (!curve->getSurface()->isEqual(*first, SURFACE_TOLERANCE))
            return false;
    }
    return true;
}
} // namespace

double Curve3dConnectTraits::closeness() { return QEL_Geometry3d::ROUGH_CLOSENESS_TOLERANCE; }

// Tries the most specific container first: strips, then curves on one surface, then plain space
// curves. One member that is not a strip rules out the first choice, and one without a surface
// rules out the second. An empty chain counts as strips, because the loop finds nothing to
// contradict it.
QEL_Curve3d_ptr Curve3dConnectTraits::connectContainer(CurveList const& chain, bool merging, bool linearPT,
                                                       double gap, bool cylinderStrips, QEL_ListOfDouble& joints,
                                                       QEL_ListOfBool& added)
{
    bool allStrips = true;
    for (std::size_t i = 0; i < chain.size(); ++i)
        allStrips = allStrips && chain[i]->IsAKindOf("QEL_Strip");
    if (allStrips)
        return connectInContainer<QEL_CompositeStrip_ptr, QEL_CompositeStrip, QEL_Strip_ptr, CurvePtr>(
            chain, merging, linearPT, gap, joints, added, [cylinderStrips](QEL_CompositeStrip_ptr const& strip) {
                if (cylinderStrips)
                    strip->createCylinderStrips();
                strip->unifyBaseOrientation();
            });
    if (!onOneSurface(chain))
        return connectInContainer<QEL_CompositeCurve3d_ptr, QEL_CompositeCurve3d, CurvePtr, CurvePtr>(
            chain, merging, linearPT, gap, joints, added, [](QEL_CompositeCurve3d_ptr const&) {});
    return connectInContainer<QEL_CompositeSurfaceCurve_ptr, QEL_CompositeSurfaceCurve, QEL_SurfaceCurve_ptr,
                              CurvePtr>(chain, merging, linearPT, gap, joints, added,
                                        [](QEL_CompositeSurfaceCurve_ptr const&) {});
}

// Merges the last strip with the first across the closure of the list, which gets one entry
// shorter on success. On failure the result is null and the list keeps its entries, so a caller
// has to test the pointer.
QEL_Curve3d_ptr Curve3dConnectTraits::joinClosure(CurveList& curves, double gap)
{
    const CurvePtr first = curves.Start();
    const CurvePtr last = curves.End();
    const QEL_CompositeStrip_ptr firstComposite(first);
    const QEL_CompositeStrip_ptr lastComposite(last);
    const QEL_Strip_ptr firstStrip(first);
    const QEL_Strip_ptr lastStrip(last);
    if (firstComposite.IsValid() && lastStrip.IsValid()) {
        if (!firstComposite->append(lastStrip, true, true, gap))
            return CurvePtr();
        curves.RemoveEnd();
        return first;
    }
    // The composite at the end takes in the first strip and the start entry goes: A, B, C becomes
    // B, CA.
    if (firstStrip.IsValid() && lastComposite.IsValid()) {
        if (!lastComposite->append(firstStrip, true, false, gap))
            return CurvePtr();
        curves.RemoveStart();
        return last;
    }
    // Neither end could take the other in, so a new composite is built around the last strip and
    // the first is appended to it. It is stored in slot 0 before the end entry is dropped: A, B, C
    // becomes CA, B.
    if (firstStrip.IsValid() && lastStrip.IsValid()) {
        QEL_CompositeStrip_ptr joined;
        joined.Create(new QEL_CompositeStrip(lastStrip));
        if (!joined->isValid() || !joined->append(firstStrip, true, false, gap))
            return CurvePtr();
        curves[0] = CurvePtr(joined);
        curves.RemoveEnd();
        return curves[0];
    }
    return CurvePtr();
}

// Returns false, with the outputs untouched, unless the curve is closed and each sample can be
// evaluated.
bool Curve3dConnectTraits::eval_mean_plane(CurvePtr const& curve, Point& centre, Point& start, Normal& normal)
{
    if (curve.IsNull() || !curve->isValid() || !curve->isClosed(QEL_Geometry3d::ROUGH_CLOSENESS_TOLERANCE))
        return false;
    QEL_ListOfDouble relative(MEAN_PLANE_SAMPLES + 1);
    // Fractions 0, 1/24, ... 1 of the arc length, which keeps the samples evenly spaced however
    // the curve is parameterised.
    for (std::size_t k = 0; k <= MEAN_PLANE_SAMPLES; ++k)
        relative.Append(static_cast<double>(k) / static_cast<double>(MEAN_PLANE_SAMPLES));
    QEL_ListOfDouble params;
    QEL_MeasureUtils::getParamsOfRelArcLength(curve, relative, params, nullptr,
                                              QEL_MeasureUtils::default_arc_length_tol);
    if (params.size() < MEAN_PLANE_SAMPLES)
        return false;
    // The 25th fraction is left out: on a closed curve it meets the first sample again and would
    // weigh that point twice.
    ListOfQEL_3dPoint points(MEAN_PLANE_SAMPLES);
    QEL_3dVector sum;
    for (std::size_t k = 0; k < MEAN_PLANE_SAMPLES; ++k) {
        QEL_3dPoint p;
        if (params[k] == QEL_UNSET || !curve->evalPointAt(params[k], p, QEL_LIMIT_FROM_BELOW))
            return false;
        points.Append(p);
        sum += p - QEL_3dPoint::Origin;
    }
    QEL_3dPoint c;
    QEL_3dVector a1;
    QEL_3dVector a2;
    QEL_3dVector a3;
    const bool axes = QEL_ConstructionUtils::evalMainAxesSystem(points, c, a1, a2, a3);
    // Without main axes the centre falls back to the average of the samples.
    if (!axes)
        c = QEL_3dPoint::Origin + sum * (1.0 / static_cast<double>(MEAN_PLANE_SAMPLES));
    const QEL_3dVector r = points[0] - c;
    const QEL_3dVector t = curve->getTangentAt(params[0], QEL_LIMIT_FROM_BELOW);
    QEL_3dVector n = axes ? a3 : CrossProduct(r, t);
    // The sign of a main axis says nothing about the running direction, so it is fixed here: the
    // curve turns counterclockwise about n at its start. With r = (1,0,0) and t = (0,1,0), n =
    // (0,0,1) stays; with t = (0,-1,0) it is flipped. The cross product used without axes has this
    // sense already.
    if (axes && TripleProduct(r, t, n) < 0.0)
        n = -n;
    // Written as a negated comparison so that a NaN length also ends up with the z axis.
    if (!(n.LengthSqr() >= DEGENERATE_NORMAL))
        n = QEL_3dVector::ZAxis;
    else
        n.normalize();
    centre = c;
    start = points[0];
    normal = n;
    return true;
}

bool Curve3dConnectTraits::needsReversal(Point const& prevCentre, Normal const& prevNormal, Point const& centre,
                                         Normal const& normal)
{
    const double d = normal * prevNormal;
    if (std::fabs(d) > connect::NORMAL_COSINE)
        return d < 0.0;
    // Normals far apart: reversed when they point to different sides of the step between centres.
    const QEL_3dVector v = centre - prevCentre;
    // With v = (1,0,1) and a previous normal (0,0,1), the normal (1,0,0) gives 1 and stays, while
    // (-1,0,0) gives -1 and is reversed. A step at right angles to either normal gives 0, which
    // means no reversal.
    return (v * normal) * (v * prevNormal) < 0.0;
}

// Builds two axes for each mean plane, with matching first axes, so that a direction in one plane
// has a counterpart in the other.
void Curve3dConnectTraits::frames(Point const& prevCentre, Point const& prevStart, Normal const& prevNormal,
                                  Point const& centre, Normal const& normal, Vector& prevU, Vector& prevW, Vector& u,
                                  Vector& w)
{
    (void)centre;
    if (normal * prevNormal > connect::NORMAL_COSINE) {
        prevU = prevStart - prevCentre;
        // For a unit normal this is prevU less its part along the normal, that is, the previous
        // start direction projected into the new plane.
        u = CrossProduct(CrossProduct(normal, prevU), normal);
    } else {
        // The line where the two mean planes meet.
        prevU = CrossProduct(prevNormal, normal);
        // Sharing the axis makes the two frames differ by a turn about that line. For normals
        // (0,0,1) and (1,0,0) it is (0,1,0), with prevW = (-1,0,0) and w = (0,0,1).
        u = prevU;
    }
    prevU.normalize();
    u.normalize();
    prevW = CrossProduct(prevNormal, prevU);
    w = CrossProduct(normal, u);
}

// Generates the shell's member code for these traits in this translation unit, where the trait
// functions are defined.
template class CurveConnectShell<Curve3dConnectTraits>;

} // namespace qel_detail

QEL_Curve3dConnectOperator::~QEL_Curve3dConnectOperator() = default;

void QEL_Curve3dConnectOperator::setInputList(ListOfQEL_Strip_ptr const& strips)
{
    // Resizing and then assigning each slot replaces any earlier input; an empty list clears it.
    m_inputCurves.resize(strips.size());
    for (std::size_t k = 0; k < strips.size(); ++k)
        m_inputCurves[k] = QEL_Curve3d_ptr(strips[k]);
}

std::size_t QEL_Curve3dConnectOperator::getResultList(ListOfQEL_Strip_ptr& out, std::size_t i) const
{
    return copyMembers<QEL_Strip_ptr>(m_resultChains, i, out);
}

std::size_t QEL_Curve3dConnectOperator::getResultCatenaList(ListOfQEL_Strip_ptr& out, std::size_t i) const
{
    return copyMembers<QEL_Strip_ptr>(m_resultCatenas, i, out);
}

void QEL_Curve3dConnectOperator::orientCurves(ListOfQEL_Strip_ptr& strips, QEL_ListOfBool& reversed,
                                              QEL_ListOfBool& seams, bool seamOption, double seamValue, bool unify,
                                              double unifyAngle, QEL_3dPoint const& reference)
{
    orientList(strips, reversed, seams, seamOption, seamValue, unify, unifyAngle, reference);
}
