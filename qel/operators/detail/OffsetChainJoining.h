#pragma once

// Joint continuities of the offset input and the joining of the trivial roads' pieces into
// chains, written once for every dimension.

#include <cstddef>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/Interval.h"
#include <type_traits>
#include <vector>

#include "qel/geometry/Deviation.h"
#include "qel/operators/detail/OffsetCurveOptions.h"
#include "qel/utils/NurbsCurveUtils.h"

namespace qel_detail {

/// The continuity two curve points keep, 0 to 2, at most the order continuity is kept to.
template <class CurvePoint>
int measuredContinuity(CurvePoint const& a, CurvePoint const& b, OffsetCurveOptions const& o)
{
    int c = 1;
    if (!(QEL_Deviation::G1(a, b) <= o.maxAngleTolerance))
        c = 0;
    else if (QEL_Deviation::G2(a, b) <= o.curvatureDeviationTolerance)
        c = 2;
    return c < o.keepContinuityOrder ? c : o.keepContinuityOrder;
}

/// The joints of a composite input (empty for any other curve), their continuities and that of a
/// closed input's seam: -1 where not measured, 0 at a closed seam unless continuity is kept.
template <class CurvePoint, class CompositePtr, class CurvePtr>
void measureJoints(CurvePtr const& curve, OffsetCurveOptions const& o, bool closed, QEL_ListOfDouble& joints,
                   std::vector<int>& jointContinuity, int& seamContinuity)
{
    const CompositePtr composite(curve);
    joints.RemoveAll(true);
    if (composite.IsValid())
        for (std::size_t k = 0; k + 1 < composite->getSegmentCount(); ++k)
            joints.Append(composite->getSegment(k)->getDomain().getMax());
    jointContinuity.assign(joints.size(), -1);
    seamContinuity = closed ? 0 : -1;
    if (!o.keepContinuity)
        return;
    for (std::size_t k = 0; k < joints.size(); ++k) {
        CurvePoint a, b;
        if (composite->getSegment(k)->evalCurvePointAt(joints[k], a, 2, QEL_LIMIT_FROM_BELOW) &&
            composite->getSegment(k + 1)->evalCurvePointAt(joints[k], b, 2, QEL_LIMIT_FROM_ABOVE))
            jointContinuity[k] = measuredContinuity(a, b, o);
    }
    const QEL_Interval D = curve->getDomain();
    CurvePoint a, b;
    if (closed && curve->evalCurvePointAt(D.getMax(), a, 2, QEL_LIMIT_FROM_BELOW) &&
        curve->evalCurvePointAt(D.getMin(), b, 2, QEL_LIMIT_FROM_ABOVE))
        seamContinuity = measuredContinuity(a, b, o);
}

/// Appends the chains of consecutive pieces to out: a piece goes onto the chain when it meets the
/// chain's end within the connect tolerance, or, keeping continuity, after its joint continuity
/// is restored; otherwise it starts a new chain. A chain of one piece is that piece. A closed
/// input then joins its last chain to the first at the seam (position only unless continuity is
/// kept, nothing across a kinked seam).
template <class Composite, class CompositePtr, class CurvePtr, class NurbsList, class CurveList>
void joinOffsetPieces(NurbsList const& pieces, std::vector<int> const& joints, OffsetCurveOptions const& o,
                      bool closed, bool seamKinked, int seamContinuity, CurveList& out)
{
    using NurbsPtr = typename std::decay<decltype(pieces[0])>::type;
    if (pieces.size() == 0)
        return;
    CompositePtr chain;
    auto closeChain = [&]() {
        if (chain->getSegmentCount() == 1)
            out.Append(chain->getSegment(0));
        else if (chain->getSegmentCount() > 1)
            out.Append(CurvePtr(chain));
    };
    auto startChain = [&](NurbsPtr const& piece) {
        chain.Create(new Composite());
        chain->append(CurvePtr(piece), false, false, o.connectTolerance);
    };
    startChain(pieces[0]);
    for (std::size_t k = 1; k < pieces.size(); ++k) {
        NurbsPtr next = pieces[k];
        const int continuity = k - 1 < joints.size() ? joints[k - 1] : -1;
        bool appended = false;
        if (o.keepContinuity && continuity > 0) {
            NurbsPtr last(chain->getSegmentAtEnd());
            QEL_NurbsCurveUtils::connectCurves(last, next, continuity);
            appended = chain->append(CurvePtr(next), false, false, o.connectTolerance);
        } else if (chain->getPointAtEnd().Dist(next->getPointAtStart()) <= o.connectTolerance) {
            appended = chain->append(CurvePtr(next), false, false, o.connectTolerance);
        }
        if (!appended) {
            closeChain();
            startChain(next);
        }
    }
    closeChain();
    if (closed && out.size() > 0) {
        CurvePtr first = out.Start(), last = out.End();
        if (o.keepContinuity && seamContinuity > 0)
            QEL_NurbsCurveUtils::connectCurves(last, first, seamContinuity);
        else if (!seamKinked && seamContinuity >= 0)
            QEL_NurbsCurveUtils::connectCurves(last, first, 0);
    }
}

} // namespace qel_detail
