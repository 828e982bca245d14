/*
 * Evaluates a face's state bits from the cheapest and most basic test to the most expensive. The
 * bits named in the mask are cleared first, then the surface, the loops' own validity and finally
 * the geometry between loops are tested, each stage relying on the one before. The geometric tests
 * dereference loops without checking them, so evalState has to rule out empty slots before calling
 * them. Sampled curves live for one test and are not kept between calls.
 */
#include <vector>

#include "qel/math/BoundingBox.h"
#include "qel/topology/Face.h"
#include "qel/topology/detail/FaceLoopServices.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/PolylineUtils.h"

namespace {

// A loop's curve sampled on first need.
struct SampledLoop {
    bool done = false;
    QEL_Curve2d_ptr curve;
    QEL_ListOfDouble parameters;
    ListOfQEL_2dPoint points;

    void sample(QEL_FaceLoop const& loop, std::size_t perSpan)
    {
        if (done)
            return;
        // Set before the attempt, so a loop whose curve cannot be made is not tried again for
        // every partner; its curve stays empty and its pairs are skipped.
        done = true;
        if (loop.createCurve(curve) && !curve.IsNull())
            QEL_ConstructionUtils::getDiscretization(curve, parameters, points, nullptr, 30, perSpan, 0);
    }
};

bool loopsIntersect(ListOfQEL_FaceLoop_ptr const& loops, qel_detail::FaceLoopServices const& services)
{
    const std::size_t n = loops.size();
    std::vector<QEL_BoundingBox2d> boxes(n);
    std::vector<bool> boxed(n, false);
    for (std::size_t i = 0; i < n; ++i)
        boxed[i] = loops[i]->getBoundingBox(boxes[i]);
    std::vector<SampledLoop> samples(n);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            // Boxes are compared first because sampling is the costly part: a loop whose box meets
            // no other box is never sampled.
            if (!boxed[i] || !boxed[j] || !boxes[i].isIntersecting(boxes[j]))
                continue;
            samples[i].sample(*loops[i], 0);
            samples[j].sample(*loops[j], 0);
            if (samples[i].curve.IsNull() || samples[j].curve.IsNull())
                continue;
            ListOfQEL_2dPoint hits;
            QEL_ListOfDouble ta, tb;
            if (services.intersectSampled(samples[i].curve, samples[j].curve, samples[i].parameters,
                                          samples[j].parameters, samples[i].points, samples[j].points, hits, &ta,
                                          &tb) &&
                hits.size() > 0)
                return true;
        }
    }
    return false;
}

bool innerLoopOutside(ListOfQEL_FaceLoop_ptr const& loops)
{
    SampledLoop outer;
    outer.sample(*loops[0], 3);
    // Fewer than three points enclose no area, so nothing can be called outside and the bit stays
    // clear.
    if (outer.points.size() < 3)
        return false;
    for (std::size_t j = 1; j < loops.size(); ++j) {
        const QEL_FaceTrim_ptr first = loops[j]->getFaceTrim(0);
        if (first.IsNull())
            continue;
        int index = 0;
        // A winding number of 0 means the outer polyline does not go round the point. Just the
        // start of the first trim is tested, so an inner loop that starts inside and leaves later
        // is a matter for the intersection test.
        if (QEL_PolylineUtils::computeWindingNumber(outer.points, first->getPointAtStart(), index, 1e-5) == 0)
            return true;
    }
    return false;
}

} // namespace

void QEL_Face::evalState(int& state, ListOfQEL_FaceLoop_ptr const& loops, QEL_Surface3d_ptr const& surface,
                         int faceMask, int loopMask, int trimMask)
{
    evalState(state, loops, surface, faceMask, loopMask, trimMask, qel_detail::FaceLoopServices::library());
}

void QEL_Face::evalState(int& state, ListOfQEL_FaceLoop_ptr const& loops, QEL_Surface3d_ptr const& surface,
                         int faceMask, int loopMask, int trimMask, qel_detail::FaceLoopServices const& services)
{
    // -1 has every bit set, so masking cannot clear it: -1 & ~15 is -16, not 0. An evaluated state
    // keeps the bits outside the mask: 6 with mask 2 leaves 4.
    if (state == -1)
        state = 0;
    else
        state &= ~faceMask;
    if ((faceMask & 1) && (surface.IsNull() || !surface->isValid()))
        state |= 1;
    if (!(state & 1) && (faceMask & 2)) {
        for (std::size_t i = 0; i < loops.size(); ++i) {
            // An empty slot (no outer loop could be made) is a loop that is not valid.
            if (loops[i].IsNull()) {
                state |= 2;
                break;
            }
            if (loopMask != 0)
                loops[i]->checkState(loopMask, trimMask);
            // One invalid loop settles the bit, so the scan stops here and the loops after it keep
            // their own states, even with a non-zero loopMask.
            if (!loops[i]->isValid()) {
                state |= 2;
                break;
            }
        }
    }
    // The geometric tests read every loop: none may be missing.
    if (state & 3)
        return;
    const std::size_t n = loops.size();
    if (n < 2)
        return;
    // When faceMask lacks bit 2 the scan above has not run, so empty slots must be looked for
    // here.
    for (std::size_t i = 0; i < n; ++i) {
        if (loops[i].IsNull())
            return;
    }
    if ((faceMask & 4) && loopsIntersect(loops, services))
        state |= 4;
    if ((faceMask & 8) && innerLoopOutside(loops))
        state |= 8;
}

void QEL_Face::checkState(int faceMask, int loopMask, int trimMask)
{
    evalState(m_state, m_loops, m_surface, faceMask, loopMask, trimMask);
}
