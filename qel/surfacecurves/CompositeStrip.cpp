/*
 * Implements a strip made of a chain of segment strips, each with a flag telling whether its cross
 * direction is turned against the chain's. Edits such as trim or revert run on the strip base and
 * then on the chain, with the state saved first and the flags matched to the surviving segments
 * afterwards. Evaluation looks up the segment for a parameter and turns its result by the flag.
 * Appending compares the surfaces at the joint to choose the flag and may lower the cross
 * derivative depth. Append, the joins and the cylinder conversion also reset the cross function,
 * which rests on the earlier segments.
 */
#include "qel/surfacecurves/CompositeStrip.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "qel/math/Transformation3d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/surfacecurves/CurveSetStrip.h"
#include "qel/surfacecurves/CylinderStrip.h"
#include "qel/surfacecurves/SurfaceCurveStrip.h"

QEL_IMPLEMENT_CLASS(QEL_CompositeStrip)

namespace {

// About 0.1 degree.
constexpr double PARALLEL_TOLERANCE = 0.001745329252;
// The squared sine of 1 degree: normals farther apart meet at a crease when they turn about the
// curve.
constexpr double CREASE_SINE_SQUARED = 0.000304586490452135;

bool isKind(QEL_Strip_ptr const& strip, const char* name)
{
    return strip.IsValid() && strip->IsAKindOf(name);
}

// The neighbour takes the strip into itself: two curve-set strips or two surface-curve strips.
bool absorbStrip(QEL_Strip_ptr const& neighbour, QEL_Strip_ptr const& strip, bool atStart, double gap)
{
    if (isKind(neighbour, QEL_CurveSetStrip::ClassName()) && isKind(strip, QEL_CurveSetStrip::ClassName()))
        return QEL_CurveSetStrip_ptr(neighbour)->append(QEL_CurveSetStrip_ptr(strip), atStart, gap);
    if (isKind(neighbour, QEL_SurfaceCurveStrip::ClassName()) && isKind(strip, QEL_SurfaceCurveStrip::ClassName()))
        return QEL_SurfaceCurveStrip_ptr(neighbour)->append(QEL_SurfaceCurveStrip_ptr(strip), atStart, gap);
    return false;
}

bool finite(QEL_3dVector const& v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]) && v != QEL_3dVector::Unset;
}

} // namespace

QEL_Surface3d* qel_detail::CompositeStripTraits::sharedGeometry(QEL_Curve3d const& curve)
{
    if (!curve.IsAKindOf(QEL_SurfaceCurveStrip::ClassName()))
        return nullptr;
    return static_cast<QEL_SurfaceCurveStrip const&>(curve).getSurface().DataPtr();
}

QEL_CompositeStrip::QEL_CompositeStrip() = default;

QEL_CompositeStrip::QEL_CompositeStrip(ListOfQEL_Strip_ptr const& strips, bool merge, double gap)
{
    appendAll(strips, merge, gap);
}

QEL_CompositeStrip::QEL_CompositeStrip(QEL_Strip_ptr const& strip) : Shell(strip)
{
    if (strip.IsNull() || !strip->isValid())
        return;
    QEL_Strip::operator=(*strip);
    if (strip->IsAKindOf(ClassName()))
        m_flags = static_cast<QEL_CompositeStrip const&>(*strip).m_flags;
    else
        m_flags.Append(false);
}

QEL_CompositeStrip::~QEL_CompositeStrip() = default;

bool QEL_CompositeStrip::isValid() const
{
    // One flag per segment is the rule that the evaluation and the edits index by. The segments'
    // own validity is not asked, only that they exist.
    if (getMaxCrossDerivativeDepth() < 0 || getSegmentCount() == 0 || m_flags.size() != getSegmentCount())
        return false;
    for (std::size_t i = 0; i < getSegmentCount(); ++i)
        if (segments()[i].IsNull())
            return false;
    return true;
}

QEL_Interval QEL_CompositeStrip::getDomain() const
{
    if (!isValid())
        return QEL_Interval();
    return QEL_Interval(segments().Start()->getDomain().getMin(), segments().End()->getDomain().getMax());
}

QEL_CompositeStrip::Snapshot QEL_CompositeStrip::snapshot() const
{
    // Raw addresses serve as identity only, so followSegments can recognise a segment after the
    // chain was cut, split or reordered; they are not dereferenced.
    Snapshot s;
    for (std::size_t i = 0; i < getSegmentCount(); ++i) {
        s.segments.push_back(segments()[i].DataPtr());
        s.flags.push_back(getOrientationFlag(i));
    }
    return s;
}

void QEL_CompositeStrip::followSegments(Snapshot const& before)
{
    const std::size_t n = getSegmentCount();
    // -1: a piece that was not in the chain (a split), taking its successor's flag.
    std::vector<int> flags(n, -1);
    for (std::size_t j = 0; j < n; ++j) {
        const auto at = std::find(before.segments.begin(), before.segments.end(), segments()[j].DataPtr());
        if (at != before.segments.end())
            flags[j] = before.flags[static_cast<std::size_t>(at - before.segments.begin())] ? 1 : 0;
    }
    // Runs from the end so that a row of new pieces hands the flag towards the front: A (true),
    // new, new, B (false) gives false to both. A new last piece takes the flag of the one before
    // it, or false if that is new too.
    for (std::size_t j = n; j-- > 0;)
        if (flags[j] < 0)
            flags[j] = j + 1 < n ? flags[j + 1] : (j > 0 && flags[j - 1] > 0 ? 1 : 0);
    m_flags.RemoveAll(true);
    for (std::size_t j = 0; j < n; ++j)
        m_flags.Append(flags[j] > 0);
}

void QEL_CompositeStrip::segmentMoved(QEL_Interval const& from, QEL_Interval const& to)
{
    changeCrossDirectionDomain(from, to);
}

template <class BaseEdit, class ChainEdit>
bool QEL_CompositeStrip::baseThenChain(BaseEdit const& baseEdit, ChainEdit const& chainEdit)
{
    if (!isValid())
        return false;
    const State before = saveState();
    const Snapshot kept = snapshot();
    // The chain edit is skipped when the base edit fails. Either failure restores the saved state,
    // and the flags are matched again on both paths so that they line up with the segments that
    // now stand.
    const bool answer = baseEdit() && chainEdit();
    if (!answer)
        restoreState(before);
    followSegments(kept);
    return answer;
}

bool QEL_CompositeStrip::transform(QEL_Transformation3d const& trafo)
{
    // The qualified calls name the base versions; a plain transform would come back to this
    // override and not end.
    return baseThenChain([&] { return QEL_Strip::transform(trafo); }, [&] { return Shell::transform(trafo); });
}

bool QEL_CompositeStrip::setDomain(QEL_Interval const& domain)
{
    return baseThenChain([&] { return QEL_Strip::setDomain(domain); }, [&] { return Shell::setDomain(domain); });
}

bool QEL_CompositeStrip::trim(QEL_Interval const& range)
{
    return baseThenChain([&] { return QEL_Strip::trim(range); }, [&] { return Shell::trim(range); });
}

bool QEL_CompositeStrip::extend(QEL_Interval const& range)
{
    return baseThenChain([&] { return QEL_Strip::extend(range); }, [&] { return Shell::extend(range); });
}

bool QEL_CompositeStrip::revert()
{
    if (!baseThenChain([&] { return QEL_Strip::revert(); }, [&] { return Shell::revert(); }))
        return false;
    // The flags were already carried along with their segments, so only their sense is left to
    // turn: A (false), B (true) reversed to B, A reads true, false and becomes false, true.
    m_flags.negate();
    return true;
}

bool QEL_CompositeStrip::isClosed(double tol) const
{
    return isValid() && QEL_Curve3d::isClosed(tol);
}

bool QEL_CompositeStrip::getInnerDiscontinuities(QEL_ListOfDouble& parameters, int continuity, bool candidatesOnly,
                                                 bool geometric) const
{
    return QEL_Strip::getInnerDiscontinuities(parameters, continuity, candidatesOnly, geometric);
}

bool QEL_CompositeStrip::reparameterize(QEL_ListOfDouble const&, QEL_ListOfDouble const&)
{
    return false;
}

bool QEL_CompositeStrip::smoothParameterization(bool keepWeights, QEL_ListOfDouble* oldBreaks,
                                                QEL_ListOfDouble* newBreaks)
{
    if (!isValid())
        return false;
    resetCrossFunction();
    // Local lists are needed because the cross directions must follow the same change even when
    // the caller passes null for both; on failure the caller still receives what was filled.
    QEL_ListOfDouble olds, news;
    const bool answer = Shell::smoothParameterization(keepWeights, &olds, &news);
    if (answer)
        changeCrossDirectionParameters(olds, news);
    if (oldBreaks)
        *oldBreaks = olds;
    if (newBreaks)
        *newBreaks = news;
    return answer;
}

bool QEL_CompositeStrip::shiftSeam(double t, bool atKnot, double relativeTolerance, double tolerance)
{
    const QEL_Interval domain = getDomain();
    const bool single = getSegmentCount() == 1;
    const Snapshot kept = snapshot();
    const State before = saveState();
    const bool shifted = Shell::shiftSeam(t, atKnot, relativeTolerance, tolerance);
    followSegments(kept);
    if (!shifted) {
        restoreState(before);
        return false;
    }
    // A seam already at an end of the old domain needs no shift, so the cross directions stay as
    // they are.
    if (t == domain[0] || t == domain[1])
        return true;
    if (single) {
        // The segment moved its own seam: its cross directions replace the chain's.
        resetCrossDirection();
        appendCrossDirections(*segments()[0]);
    } else if (segments()[0].DataPtr() == kept.segments[0]) {
        // The cut fell on the chain's start or end: no rotation.
        return true;
    }
    return shiftSeamPost(t, atKnot, relativeTolerance);
}

bool QEL_CompositeStrip::reduceSeamContinuity(int continuity)
{
    if (!isValid())
        return false;
    // A single segment owns the seam, so it does the reduction itself; with more segments the seam
    // lies between two of them.
    if (getSegmentCount() == 1)
        return segments()[0]->reduceSeamContinuity(continuity);
    return QEL_Strip::reduceSeamContinuity(continuity);
}

QEL_3dPoint QEL_CompositeStrip::getPointAt(double t, QEL_LimitSide side) const
{
    const std::size_t i = getSegmentIndexForParameter(t, side);
    // A parameter without a segment gives the origin, not an unset point.
    if (i >= getSegmentCount())
        return QEL_3dPoint(0, 0, 0);
    return segments()[i]->getPointAt(t, side);
}

bool QEL_CompositeStrip::segmentPoint(double t, QEL_Surface3dPoint& point, std::size_t depth, QEL_LimitSide side,
                                      bool base) const
{
    const std::size_t i = getSegmentIndexForParameter(t, side);
    if (i >= getSegmentCount()) {
        point.reset();
        return false;
    }
    QEL_Strip const& segment = *segments()[i];
    if (!(base ? segment.evalBaseSurfacePointAt(t, point, depth, side) : segment.evalSurfacePointAt(t, point, depth, side)))
        return false;
    // A set flag means that the segment's normal points against the chain's. Both turns below
    // reverse the normal, so neighbouring segments agree across their joint.
    if (m_flags[i]) {
        // The strip surface turns by its two parameters, the germ only across.
        if (base)
            point.revert(QEL_PARAM_U);
        else
            point.swapUV();
    }
    return true;
}

bool QEL_CompositeStrip::evalSurfacePointAt(double t, QEL_Surface3dPoint& point, std::size_t depth,
                                            QEL_LimitSide side) const
{
    return segmentPoint(t, point, depth, side, false);
}

bool QEL_CompositeStrip::evalBaseSurfacePointAt(double t, QEL_Surface3dPoint& point, std::size_t depth,
                                                QEL_LimitSide side) const
{
    return segmentPoint(t, point, depth, side, true);
}

bool QEL_CompositeStrip::append(QEL_Strip_ptr const& strip, bool merge, bool atStart, double gap)
{
    // The same strip cannot stand twice in the chain, since one object has one domain and could
    // not fill two places along the parameter.
    if (strip.IsNull() || !strip->isValid() || holds(strip))
        return false;
    if (strip->IsAKindOf(ClassName()))
        return appendSegmentsOf(strip, merge, atStart, gap);
    // The first strip sets the depths and is not moved; gap and merge play no part.
    if (getSegmentCount() == 0) {
        editSegments().Append(strip);
        m_flags.RemoveAll(true);
        m_flags.Append(false);
        setMaxCrossDerivativeDepth(strip->getMaxCrossDerivativeDepth());
        setCrossDerivativeDepth(strip->getCrossDerivativeDepth());
        resetCrossFunction();
        return true;
    }
    QEL_Strip_ptr const neighbour = atStart ? segments().Start() : segments().End();
    if (neighbour.IsNull() || m_flags.size() != getSegmentCount())
        return false;
    const bool flag = atStart ? m_flags.Start() : m_flags.End();
    const int own = strip->getMaxCrossDerivativeDepth();
    // On success the neighbour has grown and the counts of segments and flags stay the same; a
    // refusal falls through to the ordinary append. Depths are only lowered, as the chain can
    // offer no more than its weakest segment.
    if (merge && absorbStrip(neighbour, strip, atStart, gap)) {
        if (neighbour->getMaxCrossDerivativeDepth() < getMaxCrossDerivativeDepth())
            setMaxCrossDerivativeDepth(neighbour->getMaxCrossDerivativeDepth());
        if (neighbour->getCrossDerivativeDepth() < getCrossDerivativeDepth())
            setCrossDerivativeDepth(neighbour->getCrossDerivativeDepth());
        resetCrossFunction();
        return true;
    }
    // One derivative is enough to compare normals, none if either side has no cross derivatives:
    // depths 3 and 2 give 1, depths 3 and 0 give 0.
    const int d = std::max(0, std::min({1, getMaxCrossDerivativeDepth(), own}));
    const QEL_Interval next = neighbour->getDomain();
    const QEL_Interval ownDomain = strip->getDomain();
    const QEL_Surface3dPoint P =
        neighbour->getBaseSurfacePointAt(atStart ? next[0] : next[1], static_cast<std::size_t>(d), QEL_LIMIT_FROM_BELOW);
    const QEL_Surface3dPoint Q = strip->getBaseSurfacePointAt(atStart ? ownDomain[1] : ownDomain[0],
                                                              static_cast<std::size_t>(d), QEL_LIMIT_FROM_BELOW);
    // The negated comparison also refuses a NaN distance.
    if (!(P.Position().Dist(Q.Position()) <= gap))
        return false;
    // Comes before this method changes depths, tolerance, flags and lists for the new segment, so
    // a refusal here needs no undo of them.
    if (!moveNextTo(strip, neighbour, atStart))
        return false;

    if (own < getMaxCrossDerivativeDepth())
        setMaxCrossDerivativeDepth(own);
    if (strip->getCrossDerivativeDepth() < getCrossDerivativeDepth())
        setCrossDerivativeDepth(strip->getCrossDerivativeDepth());
    bool newFlag = false;
    if (getMaxCrossDerivativeDepth() > 0 && d > 0) {
        const QEL_3dVector NP = P.getNormal(), NQ = Q.getNormal();
        const QEL_3dVector TP = P.Derivative(0, 1), TQ = Q.Derivative(0, 1);
        if (finite(NP) && finite(NQ)) {
            const double n = NP * NQ;
            // Opposed normals give the new strip the other flag: with NP = (0, 0, 1), NQ = (0, 0,
            // -1) and a neighbour flag of true, n is -1 and the new flag is false. For normals
            // that are not parallel, the sign of the two curve tangents' product counts as well.
            const bool opposed = NP.isParallel(NQ, PARALLEL_TOLERANCE) ? n < 0 : (TP * TQ) * n < 0;
            newFlag = opposed ? !flag : flag;
            const QEL_3dVector X = CrossProduct(NP, NQ);
            // X is the axis about which the normals turn. If it runs along the curve and the angle
            // lies between 1 and 179 degrees, the surfaces meet in a crease without a common cross
            // derivative, so the depth drops to 0.
            if (X.LengthSqr() > CREASE_SINE_SQUARED &&
                (X.isParallel(TP, PARALLEL_TOLERANCE) || X.isParallel(TQ, PARALLEL_TOLERANCE)))
                setMaxCrossDerivativeDepth(0);
        } else {
            // Without two usable normals the neighbour's flag is carried on.
            newFlag = flag;
        }
    }
    if (gap > getGapTolerance())
        setGapTolerance(gap);
    resetCrossFunction();
    if (atStart) {
        editSegments().Prepend(strip);
        m_flags.Prepend(newFlag);
        prependCrossDirections(*strip);
    } else {
        editSegments().Append(strip);
        m_flags.Append(newFlag);
        appendCrossDirections(*strip);
    }
    return true;
}

void QEL_CompositeStrip::unifyBaseOrientation()
{
    bool following = false, free = false;
    for (std::size_t i = 0; i < getSegmentCount(); ++i) {
        QEL_Strip_ptr const& s = segments()[i];
        if (isKind(s, QEL_SurfaceCurveStrip::ClassName()))
            (QEL_SurfaceCurveStrip_ptr(s)->getMatchParamDirection() != QEL_PARAM_BOTH ? following : free) = true;
        else if (isKind(s, QEL_CylinderStrip::ClassName()))
            following = true;
        else
            free = true;
    }
    // Acts only on a mixed chain: a cylinder strip beside a curve-set strip gets an orthogonal
    // base, two cylinder strips stay as they are.
    if (!following || !free)
        return;
    for (std::size_t i = 0; i < getSegmentCount(); ++i) {
        QEL_Strip_ptr const& s = segments()[i];
        if (isKind(s, QEL_SurfaceCurveStrip::ClassName()))
            QEL_SurfaceCurveStrip_ptr(s)->setForceOrthogonalBase(true);
        else if (isKind(s, QEL_CylinderStrip::ClassName()))
            QEL_CylinderStrip_ptr(s)->setForceOrthogonalBase(true);
    }
    // The chain's cross function was built on the former bases.
    resetCrossFunction();
}

bool QEL_CompositeStrip::createCylinderStrips()
{
    const std::size_t n = getSegmentCount();
    if (!isValid() || n < 2 || getMaxCrossDerivativeDepth() >= 1)
        return false;
    const auto curveSet = [&](std::size_t i) { return isKind(segments()[i], QEL_CurveSetStrip::ClassName()); };
    // Finds the leading and trailing runs of curve-set strips. In a chain of curve set, curve set,
    // surface curve, curve set, first and last are both 2, so strips 0 and 1 take the direction at
    // the start of strip 2 and strip 3 takes that at its end. A curve-set strip between two others
    // stays.
    std::size_t first = 0;
    while (first < n && curveSet(first))
        ++first;
    if (first == n)
        return false;
    std::size_t last = n - 1;
    while (curveSet(last))
        --last;
    // Replacements go into a copy of the list, so a failure at the second end leaves the chain
    // untouched.
    ListOfQEL_Strip_ptr work(segments());
    // Cylinder strips on the curves of a run, across along the base cross derivative at t of
    // the proper strip; false, nothing installed, when that point or a new strip fails.
    const auto replaceRun = [&](std::size_t from, std::size_t to, std::size_t proper, double t, QEL_LimitSide side) {
        const QEL_Surface3dPoint P = segments()[proper]->getBaseSurfacePointAt(t, 1, side);
        const QEL_3dVector across = P.Derivative(1, 0);
        if (P.Position() == QEL_3dPoint::Unset || !finite(across))
            return false;
        for (std::size_t j = from; j < to; ++j) {
            QEL_Strip_ptr cylinder;
            cylinder.Create(new QEL_CylinderStrip(QEL_CurveSetStrip_ptr(segments()[j])->getCurve(), across));
            if (!cylinder->isValid())
                return false;
            work[j] = cylinder;
        }
        return true;
    };
    if (first > 0 &&
        !replaceRun(0, first, first, segments()[first]->getDomain()[0], QEL_LIMIT_FROM_ABOVE))
        return false;
    if (last + 1 < n && !replaceRun(last + 1, n, last, segments()[last]->getDomain()[1], QEL_LIMIT_FROM_BELOW))
        return false;
    if (first == 0 && last + 1 == n)
        return false;
    editSegments() = work;
    resetCrossFunction();
    // The chain takes the smallest depth of its segments, at most 4, so a curve-set strip left in
    // the middle can still hold it down.
    int depth = 4;
    for (std::size_t i = 0; i < n; ++i)
        depth = std::min(depth, segments()[i]->getMaxCrossDerivativeDepth());
    setMaxCrossDerivativeDepth(depth);
    setCrossDerivativeDepth(depth);
    if (depth > 0)
        for (std::size_t i = 0; i + 1 < n; ++i) {
            // Compares the segments' own normals at each joint, so the flags follow from the first
            // one: with a product of -1 between segments 1 and 2 and flag 1 false, flag 2 becomes
            // true.
            const QEL_3dVector a = segments()[i]->getBaseNormalAt(segments()[i]->getDomain()[1], QEL_LIMIT_FROM_BELOW);
            const QEL_3dVector b =
                segments()[i + 1]->getBaseNormalAt(segments()[i + 1]->getDomain()[0], QEL_LIMIT_FROM_BELOW);
            m_flags[i + 1] = a * b >= 0 ? m_flags[i] : !m_flags[i];
        }
    return true;
}

QEL_Strip_ptr QEL_CompositeStrip::mergedPair(QEL_Strip_ptr const& a, QEL_Strip_ptr const& b) const
{
    // Works on clones, because the merge changes its first strip in place and a refusal must leave
    // the chain's strips unchanged.
    const QEL_Strip_ptr first(a->clone()), second(b->clone());
    if (first.IsNull() || second.IsNull())
        return QEL_Strip_ptr();
    if (isKind(first, QEL_SurfaceCurveStrip::ClassName()) && isKind(second, QEL_SurfaceCurveStrip::ClassName())) {
        const QEL_ParamDirection p = QEL_SurfaceCurveStrip_ptr(first)->getMatchParamDirection();
        const QEL_ParamDirection q = QEL_SurfaceCurveStrip_ptr(second)->getMatchParamDirection();
        // Two strips bound to different directions stay apart; one with QEL_PARAM_BOTH goes with
        // either.
        if (p != q && p != QEL_PARAM_BOTH && q != QEL_PARAM_BOTH)
            return QEL_Strip_ptr();
    }
    return absorbStrip(first, second, false, getGapTolerance()) ? first : QEL_Strip_ptr();
}

bool QEL_CompositeStrip::joinIntoOneCurve()
{
    // The first segment's own curve stays as it is: the join runs on a copy.
    QEL_NurbsCurve3d_ptr joined = segments()[0]->getNurbsCurve(true);
    if (joined.IsNull())
        return false;
    for (std::size_t i = 1; i < getSegmentCount(); ++i) {
        const QEL_NurbsCurve3d_ptr piece = segments()[i]->getNurbsCurve(false);
        if (piece.IsNull() || !joined->append(piece, false, getGapTolerance()))
            return false;
    }
    if (!joined->smoothParameterization(false, nullptr, nullptr) || !joined->removeArtificialDiscontinuities())
        return false;
    // The chain is replaced only after the new strip proves valid, so a false answer leaves
    // segments and flags in place.
    QEL_Strip_ptr one;
    one.Create(new QEL_CurveSetStrip(QEL_Curve3d_ptr(joined)));
    if (!one->isValid())
        return false;
    ListOfQEL_Strip_ptr list(10);
    list.Append(one);
    editSegments() = list;
    m_flags.RemoveAll(true);
    m_flags.Append(false);
    resetCrossFunction();
    return true;
}

bool QEL_CompositeStrip::removeArtificialDiscontinuities()
{
    if (!isValid() || !QEL_Strip::removeArtificialDiscontinuities())
        return false;
    if (getSegmentCount() == 1)
        return segments()[0]->removeArtificialDiscontinuities();
    for (std::size_t i = 0; i < getSegmentCount(); ++i)
        if (!segments()[i]->removeArtificialDiscontinuities())
            return false;
    // Without cross derivatives and with NURBS-like content the whole chain becomes one curve
    // strip, and that attempt's answer is final; the pairwise merge below is not tried after it.
    if (getMaxCrossDerivativeDepth() == 0 && isNurbsLike())
        return joinIntoOneCurve();
    std::size_t i = 0;
    while (i + 1 < getSegmentCount()) {
        // The index stays in place after a merge, so the merged strip is tried with the next one:
        // if A takes B, the result then meets C. The merged strip keeps the flag at i.
        const QEL_Strip_ptr merged = mergedPair(segments()[i], segments()[i + 1]);
        if (merged.IsNull()) {
            ++i;
            continue;
        }
        merged->removeArtificialDiscontinuities();
        editSegments()[i] = merged;
        editSegments().RemovePosition(i + 1);
        m_flags.RemovePosition(i + 1);
        resetCrossFunction();
    }
    return true;
}
