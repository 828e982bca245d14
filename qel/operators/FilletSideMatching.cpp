/*
 * Fits the finished fillet surface's two sides to the input sets and cuts the sets back along the
 * contact lines. collectContactRuns splits each side at its border stations into runs that lie on
 * one surface each; makeContactCurve turns a run into a curve over that surface. sideStrip chains
 * these curves into one strip for alignSidesToSets, and cutAlongRun uses them to trim the faces
 * for trimInputSets. The runs must therefore be collected from the final stations first, and the
 * side curves carry the station parameters.
 */
#include "qel/operators/FilletSurfaceCreator.h"

#include "qel/geometry/Curve3dPoint.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/operators/SurfaceAlignOperator.h"
#include "qel/operators/SurfaceCurveApproxOperator.h"
#include "qel/surfacecurves/CompositeStrip.h"
#include "qel/surfacecurves/CurveOverSurface3d.h"
#include "qel/surfacecurves/CurveSetStrip.h"
#include "qel/surfacecurves/SurfaceCurveStrip.h"
#include "qel/topology/Face.h"
#include "qel/topology/FaceUtils.h"
#include "qel/utils/CreationUtils.h"

namespace {

constexpr double STRIP_GAP = 1.1920928955078125e-7;

// The blend curve from one strip's end into another's start, as a strip; empty when none.
QEL_Strip_ptr bridgeOf(QEL_Strip_ptr const& from, double fromEnd, QEL_Strip_ptr const& to, double toStart)
{
    QEL_Curve3dPoint a, b;
    QEL_Strip_ptr bridge;
    if (!from->evalCurvePointAt(fromEnd, a, 1, QEL_LIMIT_FROM_BELOW) ||
        !to->evalCurvePointAt(toStart, b, 1, QEL_LIMIT_FROM_BELOW))
        return bridge;
    // Both ends handed to the blend must point into the gap, so the start of the following strip
    // is turned round.
    b.revert();
    QEL_ListOfDouble one;
    one.Append(1.0);
    QEL_Curve3d_ptr curve;
    if (QEL_CreationUtils::createBlendCurve(a, b, one, one, curve, false, QEL_3dVector::Unset))
        bridge.Create(new QEL_CurveSetStrip(curve));
    return bridge;
}

// Cuts spans shorter than the length from one end of a trim curve, never its last span.
void dropShortEndSpans(QEL_NurbsCurve2d& curve, double length, bool atEnd)
{
    for (;;) {
        // Fetched anew in each round because trim changes the curve's knots. The knot at index
        // degree ends the first span, and the one at control point count - 2 starts the last.
        const QEL_KnotVector& k = curve.getKnotVector();
        if (k.getSpanCount() < 2)
            return;
        const QEL_Interval domain = k.getDomain();
        const double cut = k.getKnotValue(atEnd ? k.getControlPointCount() - 2 : k.getDegree());
        const double span = atEnd ? domain.getMax() - cut : cut - domain.getMin();
        if (!(span < length) ||
            !curve.trim(atEnd ? QEL_Interval(domain.getMin(), cut) : QEL_Interval(cut, domain.getMax())))
            return;
        // The allowance grows by what was cut. With length 0.1 and end spans 0.04, 0.12 and 0.5,
        // the first goes, then 0.12 falls below 0.14 and goes too, and 0.5 stays.
        length += span;
    }
}

} // namespace

// Needs at least two stations, otherwise no run is made. For a ball radius of 10, stations at 0,
// 5, 9 and 12 with a border at 9 and surfaces 0, 0, 0, 1 give the run 0 to 9.8 on surface 0 and
// the run 8.2 to 12 on surface 1.
void QEL_FilletSurfaceCreator::collectContactRuns(int s)
{
    contactRuns[s].clear();
    const size_t n = stationCount();
    const double reach = 0.08 * ballRadius;
    QEL_ListOfSizeType const& surface = stationSurfaceIndices[s];
    size_t a = 0;
    for (size_t k = 1; k < n; ++k) {
        if (!stationOnBorder[s][k] && k != n - 1)
            continue;
        // Runs overlap where the contact passes to another surface.
        const double lo = stationParameters[a] - (a > 0 && surface[a] != surface[a + 1] ? reach : 0.0);
        const double hi = stationParameters[k] + (k < n - 1 && surface[k] != surface[k + 1] ? reach : 0.0);
        // A crossing station carries the index of the surface being left, so the station that ends
        // a run names the run's surface, and its contact serves as the hint for the curve's end.
        contactRuns[s].push_back({QEL_Interval(lo, hi), surface[k], stationContactParameters[s][k]});
        a = k;
    }
}

// Trims the last run out of the side curve in place, so callers must go through the runs in
// ascending order and not use the side curve afterwards. An empty result means the run gave no
// curve. baseKnots is written only for a NURBS side curve and otherwise keeps the caller's value.
QEL_SurfaceCurve_ptr QEL_FilletSurfaceCreator::makeContactCurve(int s, size_t run, QEL_Curve3d_ptr const& side,
                                                                bool startFlag, bool endFlag,
                                                                QEL_KnotVector& baseKnots) const
{
    QEL_SurfaceCurve_ptr contact;
    ContactRun const& r = contactRuns[s][run];
    // The last run may take the side curve itself: the copies are made before it.
    QEL_Curve3d_ptr curve = run + 1 == contactRuns[s].size() ? side : QEL_Curve3d_ptr(side->clone());
    if (curve.IsNull() || !curve->trim(r.interval) || r.surface >= setSurfaces[s].size())
        return contact;
    if (curve->IsAKindOf(QEL_NurbsCurve3d::ClassName()))
        baseKnots = QEL_NurbsCurve3d_ptr(curve)->getKnotVector();
    const QEL_2dPoint hints[2] = {QEL_2dPoint::Unset, r.endHint};
    const bool flags[2] = {startFlag, endFlag};
    contact.Create(new QEL_CurveOverSurface3d(curve, setSurfaces[s][r.surface], boundaryCurves[s][r.surface],
                                              boundaryPolylines[s][r.surface], QEL_3dVector::Unset, hints, flags,
                                              4.0 * ballRadius, 0.25 * ballRadius));
    return contact;
}

QEL_Strip_ptr QEL_FilletSurfaceCreator::sideStrip(int s, QEL_Surface3d_ptr const& surface) const
{
    QEL_Strip_ptr result;
    QEL_Curve3d_ptr side;
    if (!surface->createIsoCurve(QEL_PARAM_V, double(s), side))
        return result;
    // A closed spine has no free ends, so the enlarging flags count only at the outer ends of an
    // open one.
    const bool open = !spineClosed;
    ListOfQEL_Strip_ptr strips;
    const size_t count = contactRuns[s].size();
    for (size_t i = 0; i < count; ++i) {
        QEL_KnotVector knots;
        const QEL_SurfaceCurve_ptr curve = makeContactCurve(s, i, side, i == 0 && open && enlarging[s][0],
                                                            i + 1 == count && open && enlarging[s][1], knots);
        // A run without a valid curve is left out; the hole it leaves is bridged when the chain is
        // put together.
        if (curve.IsNull() || !curve->isValid())
            continue;
        QEL_Strip_ptr strip;
        strip.Create(new QEL_SurfaceCurveStrip(curve));
        strips.Append(strip);
    }
    if (strips.size() == 0)
        return result;
    const double p0 = stationParameters[0], pe = stationParameters.End();
    if (!open) {
        QEL_Strip_ptr const& first = strips[0];
        QEL_Strip_ptr const& last = strips.End();
        const QEL_Interval d0 = first->getDomain(), d1 = last->getDomain();
        if (last->getPointAt(d1.getMax()).Dist(first->getPointAt(d0.getMin())) >
            QEL_Geometry3d::ROUGH_CLOSENESS_TOLERANCE) {
            const QEL_Strip_ptr bridge = bridgeOf(last, d1.getMax(), first, d0.getMin());
            if (!bridge.IsNull()) {
                // The bridge goes to the end that falls shorter of the stations' range. With
                // stations from 0 to 100 and strips from 3 to 99, the start lacks 3 and the end 1,
                // so the bridge is put in front.
                if (d0.getMin() - p0 <= pe - d1.getMax())
                    strips.Append(bridge);
                else
                    strips.Prepend(bridge);
            }
        }
    }
    if (strips.size() == 1)
        return strips[0];
    QEL_CompositeStrip* chain = new QEL_CompositeStrip(strips[0]);
    QEL_Strip_ptr held;
    // From here the handle owns the chain, and the raw pointer is kept only for calls of the
    // composite's own methods.
    held.Create(chain);
    for (size_t i = 1; i < strips.size(); ++i) {
        // A strip that does not join directly gets a blend in between and is then tried once more
        // with the same gap.
        if (chain->append(strips[i], true, false, STRIP_GAP))
            continue;
        const QEL_Strip_ptr bridge =
            bridgeOf(held, chain->getDomain().getMax(), strips[i], strips[i]->getDomain().getMin());
        if (!bridge.IsNull())
            chain->append(bridge, true, false, STRIP_GAP);
        chain->append(strips[i], true, false, STRIP_GAP);
    }
    chain->smoothParameterization(false, nullptr, nullptr);
    chain->removeArtificialDiscontinuities();
    if (chain->getSegmentCount() == 1)
        return QEL_Strip_ptr(chain->getSegment(0));
    return held;
}

void QEL_FilletSurfaceCreator::alignSidesToSets(QEL_Surface3d_ptr& surface, size_t stretch) const
{
    QEL_SurfaceAlignOperator align;
    const bool enlargingAny = enlarging[0][0] || enlarging[0][1] || enlarging[1][0] || enlarging[1][1];
    // Full blending is asked for only where an open spine has an end to enlarge.
    align.setBlendFactor(!spineClosed && enlargingAny ? 1.0 : 0.0);
    align.setStretchCount(stretch);
    const QEL_SurfaceSide sides[2] = {QEL_SIDE_V_MIN, QEL_SIDE_V_MAX};
    align.setInputSurface(surface);
    for (int s = 0; s < 2; ++s) {
        align.setContinuity(sides[s], 0);
        align.setParameterAdoption(sides[s], false);
        // A side that is not matched gets an empty strip. Both strips are derived from the surface
        // as it came in, since it is replaced only after the run.
        align.setInputStrip(sides[s], matching[s] ? sideStrip(s, surface) : QEL_Strip_ptr());
    }
    // An aligned surface that is not a finite NURBS net is not taken.
    if (align.run() && finiteSurface(align.getResult()))
        surface = align.getResult();
}

void QEL_FilletSurfaceCreator::trimInputSets(QEL_Surface3d_ptr const& surface)
{
    const bool open = !spineClosed;
    for (int s = 0; s < 2; ++s) {
        if (!trim[s])
            continue;
        // The result starts as the whole input set, so a run that cannot be cut leaves its element
        // as it was.
        resultSets[s] = inputSets[s];
        QEL_Curve3d_ptr side;
        if (!surface->createIsoCurve(QEL_PARAM_V, double(s), side))
            continue;
        const size_t count = contactRuns[s].size();
        const bool closedSingle = count == 1 && spineClosed && continuity >= 0;
        for (size_t i = 0; i < count; ++i)
            cutAlongRun(s, i, surface, side, open && matching[s] && i == 0 && enlarging[s][0],
                        open && matching[s] && i + 1 == count && enlarging[s][1], closedSingle);
    }
}

void QEL_FilletSurfaceCreator::cutAlongRun(int s, size_t run, QEL_Surface3d_ptr const& fillet,
                                           QEL_Curve3d_ptr const& side, bool startFlag, bool endFlag,
                                           bool closedSingle)
{
    QEL_KnotVector knots;
    const QEL_SurfaceCurve_ptr contact = makeContactCurve(s, run, side, startFlag, endFlag, knots);
    if (contact.IsNull() || !contact->isValid() || !knots.isValid(true))
        return;
    QEL_CurveOnSurface3d_ptr onSurface;
    double deviation = 0.0, t0 = 0.0, t1 = 0.0, shift = 0.02;
    QEL_3dPoint a, b;
    QEL_ApproxUtils::Weight weight(smoothingFactor > 0.0 ? smoothingFactor : 0.001);
    // The knots of the trimmed side curve are the starting knots of the fit. Parameters are kept,
    // which lets t below address both the parameter curve and the fillet's U direction.
    QEL_SurfaceCurveApproxOperator::adaptKnotVector(contact, knots, onSurface, deviation, a, b, t0, t1, 0, 0, 3, false,
                                                    closedSingle, true, QEL_ApproxUtils::KeepParameters, QEL_UNSET, 0,
                                                    0, false, deviationTolerance, 0.01, shift, weight);
    if (onSurface.IsNull() || onSurface->getParameterCurve().IsNull() ||
        !onSurface->getParameterCurve()->IsAKindOf(QEL_NurbsCurve2d::ClassName()))
        return;
    QEL_NurbsCurve2d_ptr curve(onSurface->getParameterCurve()->clone());
    QEL_Surface3d_ptr const& input = setSurfaces[s][contactRuns[s][run].surface];

    // The side point lies off the contact line towards the fillet: that region is cut away.
    const double t = curve->getDomain().getMid();
    const QEL_2dPoint uv = curve->getPointAt(t);
    QEL_Surface3dPoint onInput, onFillet;
    if (!input->evalSurfacePointAt(uv.x, uv.y, onInput, 1) || !fillet->evalSurfacePointAt(t, double(s), onFillet, 1))
        return;
    const QEL_2dVector image = onInput.getImage(onFillet.Derivative(0, 1));
    // The fillet's V derivative points into the fillet at side 0 and out of it at side 1, hence
    // the opposite signs.
    double pu = uv.x + (s == 0 ? 0.1 : -0.1) * image.x, pv = uv.y + (s == 0 ? 0.1 : -0.1) * image.y;
    input->getDomain(QEL_PARAM_U).ropeValue(pu);
    input->getDomain(QEL_PARAM_V).ropeValue(pv);

    // Short end spans go first because the extension below is a share of the end span: a span of
    // 0.01 would lengthen the curve by only 0.004. The side point was taken before this, while the
    // curve still had its fitted domain.
    dropShortEndSpans(*curve, 0.01 * ballRadius, false);
    dropShortEndSpans(*curve, 0.01 * ballRadius, true);
    const QEL_KnotVector& k = curve->getKnotVector();
    const QEL_Interval domain = k.getDomain();
    const QEL_Interval first = k.getSpan(0), last = k.getSpan(k.getSpanCount() - 1);
    // Lengthens the curve at both ends so that it can reach across the face's border. A domain of
    // 0 to 10 with end spans 2 and 1 becomes -0.8 to 10.4.
    curve->extend(QEL_Interval(domain.getMin() - 0.4 * first.getLength(), domain.getMax() + 0.4 * last.getLength()));

    const size_t index = contactRuns[s][run].surface;
    QEL_Geometry3d_ptr const element = resultSets[s][index];
    QEL_Face_ptr face;
    // An element already cut by an earlier run is a face and is cut further; a bare surface is
    // first wrapped in one.
    if (element->IsAKindOf(QEL_Face::ClassName()))
        face = QEL_Face_ptr(element);
    else
        face.Create(new QEL_Face(input, QEL_Face::DEFAULT_GAP_TOLERANCE, QEL_Face::DEFAULT_OUT_TOLERANCE));
    ListOfQEL_Face_ptr faces;
    if (!QEL_FaceUtils::addTrim(face, curve, QEL_2dPoint(pu, pv), faces, true, 1e-5) || faces.size() == 0)
        return;
    for (size_t i = 0; i < faces.size(); ++i)
        faces[i]->closeLoopGaps(true);
    // The first piece takes the old place and the others go to the end, because the runs address
    // elements by the index of their surface.
    resultSets[s][index] = faces[0];
    for (size_t i = 1; i < faces.size(); ++i)
        resultSets[s].Append(faces[i]);
}
