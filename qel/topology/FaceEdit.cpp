/*
 * Changes a face's loops, surface domain and position, and brings the state up to date afterwards.
 * Loop edits check their arguments first, change the list and then re-check the face bits, leaving
 * the loops' own states alone. Domain changes and planar transforms move the trims one by one and
 * undo the moves when one fails, after which the loops are re-evaluated too. The static helpers
 * work on surfaces and loop lists passed to them and leave the state check to the calling method.
 */
#include <cmath>
#include <vector>

#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation2d.h"
#include "qel/math/Transformation3d.h"
#include "qel/topology/Face.h"

namespace {

bool finiteBox(QEL_BoundingBox2d const& box)
{
    const QEL_2dPoint a = box.getMinCorner(), b = box.getMaxCorner();
    // The comparisons are strict because a box without width or height would squash the trims onto
    // a line, and that mapping has no way back.
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y) && a.x < b.x &&
           a.y < b.y && box.isValid();
}

} // namespace

QEL_FaceLoop_ptr QEL_Face::makeLoop(QEL_FaceLoop::Type type, double gap, double out,
                                    QEL_Surface3d_ptr const& surface, ListOfQEL_Curve2d_ptr const& curves,
                                    bool skipCheck)
{
    QEL_FaceLoop_ptr loop;
    loop.Create(new QEL_FaceLoop(type, gap, out, surface, curves, skipCheck));
    return loop;
}

void QEL_Face::extend(QEL_FaceLoop& loop, double out, QEL_Surface3d_ptr const& surface,
                      ListOfQEL_Curve2d_ptr const& curves)
{
    loop.addTrimCurves(out, surface, curves);
}

bool QEL_Face::addLoop(ListOfQEL_Curve2d_ptr const& curves)
{
    if (curves.size() == 0)
        return false;
    m_loops.Append(makeLoop(QEL_FaceLoop::INNER, m_gapTolerance, m_outTolerance, m_surface, curves, false));
    // 15 is 1+2+4+8, the full set of face bits. The loop masks can be 0 because the new loop was
    // made with skipCheck false and the other loops have not changed.
    checkState(15, 0, 0);
    return true;
}

bool QEL_Face::addLoops(ListOfListOfQEL_Curve2d_ptr const& curves)
{
    bool added = false;
    for (std::size_t i = 0; i < curves.size(); ++i) {
        if (curves[i].size() == 0)
            continue;
        m_loops.Append(makeLoop(QEL_FaceLoop::INNER, m_gapTolerance, m_outTolerance, m_surface, curves[i], false));
        added = true;
    }
    // One check after the last append is enough and avoids repeating the pairwise intersection
    // tests for each new loop. Lists of sizes 4, 0 and 3 add two loops.
    if (added)
        checkState(15, 0, 0);
    return added;
}

bool QEL_Face::setLoop(std::size_t index, ListOfQEL_Curve2d_ptr const& curves, bool skipCheck)
{
    if (curves.size() == 0 || index >= m_loops.size())
        return false;
    // A new object takes the slot, so a pointer obtained earlier from getLoop still refers to the
    // old loop.
    m_loops[index] = makeLoop(index == 0 ? QEL_FaceLoop::OUTER : QEL_FaceLoop::INNER, m_gapTolerance, m_outTolerance,
                              m_surface, curves, skipCheck);
    checkState(15, 0, 0);
    return true;
}

bool QEL_Face::setOuterLoop(ListOfQEL_Curve2d_ptr const& curves, bool skipCheck)
{
    return setLoop(0, curves, skipCheck);
}

bool QEL_Face::setTrivialOuterLoop()
{
    ListOfQEL_Curve2d_ptr curves;
    if (!QEL_FaceLoop::getTrivialOuterLoopTrimCurves(m_surface, curves))
        return false;
    // This goes through setLoop, which needs slot 0 to exist: a face with an empty loop list gets
    // false here even if the surface has a boundary.
    return setOuterLoop(curves, true);
}

bool QEL_Face::extendLoop(std::size_t index, ListOfQEL_Curve2d_ptr const& curves)
{
    if (curves.size() == 0 || index >= m_loops.size() || m_loops[index].IsNull())
        return false;
    // The loop object is changed in place, so unlike after setLoop, holders of a pointer from
    // getLoop see the added trims.
    extend(*m_loops[index], m_outTolerance, m_surface, curves);
    checkState(15, 0, 0);
    return true;
}

bool QEL_Face::deleteLoop(std::size_t index)
{
    if (index >= m_loops.size())
        return false;
    // A reset that cannot be made (no valid surface) keeps the outer loop: no success.
    if (index == 0)
        return setTrivialOuterLoop();
    // Later loops move down by one, so indexes above this one that a caller has kept are out of
    // date.
    m_loops.RemovePosition(index);
    checkState(15, 0, 0);
    return true;
}

bool QEL_Face::deleteAllLoops()
{
    // Without the trivial loop nothing is removed: a refused reset changes nothing.
    ListOfQEL_Curve2d_ptr curves;
    if (m_loops.size() == 0 || !QEL_FaceLoop::getTrivialOuterLoopTrimCurves(m_surface, curves))
        return false;
    // Slot 0 must survive, because setOuterLoop replaces it and does not create it. With 4 loops,
    // three are removed.
    while (m_loops.size() > 1)
        m_loops.RemoveEnd();
    return setOuterLoop(curves, true);
}

bool QEL_Face::removeInvalidLoops()
{
    bool deleted = false;
    // Running backwards means a removal shifts just the loops already visited. Testing before the
    // decrement ends the loop after index 0 without wrapping the unsigned counter.
    for (std::size_t i = m_loops.size(); i-- > 0;) {
        if (m_loops[i].IsNull() || !m_loops[i]->isValid()) {
            // The empty slot of a face on an invalid surface cannot be replaced by anything.
            if (i == 0 && m_loops[i].IsNull() && (m_surface.IsNull() || !m_surface->isValid()))
                continue;
            // deleteLoop stands first in the expression: after an earlier success the || would
            // otherwise skip the call.
            deleted = deleteLoop(i) || deleted;
        }
    }
    if (deleted)
        checkState(2, 0, 0);
    return deleted;
}

bool QEL_Face::repair(ListOfQEL_FaceLoop_ptr const& loops, Repair what, double tolerance)
{
    bool changed = false;
    for (std::size_t i = 0; i < loops.size(); ++i) {
        if (loops[i].IsNull())
            continue;
        QEL_FaceLoop& loop = *loops[i];
        if (what == GAPS) {
            changed = loop.closeTrimGaps(tolerance, true) || changed;
        } else {
            const std::size_t removed =
                what == TINY ? loop.removeTinyTrimCurves(tolerance, true) : loop.removeShakyTrimCurves(tolerance, true);
            // A result of (size_t)-2 is not a number of removed trims and must not be reported as
            // a change.
            changed = (removed != 0 && removed != static_cast<std::size_t>(-2)) || changed;
        }
    }
    return changed;
}

bool QEL_Face::closeLoopGaps(bool zeroTolerance)
{
    const bool changed = repair(m_loops, GAPS, zeroTolerance ? 0.0 : m_gapTolerance);
    // 14 is 2+4+8: the repairs work on loops and leave the surface alone, so bit 1 keeps its
    // value.
    checkState(14, 0, 0);
    return changed;
}

bool QEL_Face::removeTinyTrimCurves()
{
    const bool changed = repair(m_loops, TINY, m_gapTolerance);
    checkState(14, 0, 0);
    return changed;
}

bool QEL_Face::removeShakyTrimCurves()
{
    const bool changed = repair(m_loops, SHAKY, m_gapTolerance);
    checkState(14, 0, 0);
    return changed;
}

bool QEL_Face::cropSurface(QEL_Surface3d_ptr const& surface, QEL_BoundingBox2d box,
                           ListOfQEL_Curve2d_ptr const& curves)
{
    if (surface.IsNull())
        return false;
    for (std::size_t i = 0; i < curves.size(); ++i) {
        QEL_BoundingBox2d curveBox;
        if (!curves[i].IsNull() && curves[i]->getBoundingBox(curveBox))
            box.expandBy(curveBox);
    }
    bool trimmed = false;
    // The directions are trimmed independently, and one success is enough for true. With a domain
    // of [0, 10] and a box side of [2, 12], lo becomes 2, hi stays 10 and the surface is trimmed
    // to [2, 10].
    for (int d = 0; d < 2; ++d) {
        const QEL_ParamDirection dir = d == 0 ? QEL_PARAM_U : QEL_PARAM_V;
        const QEL_Interval domain = surface->getDomain(dir);
        double lo = domain.getMin(), hi = domain.getMax();
        const double bmin = box.getMinCorner()[d], bmax = box.getMaxCorner()[d];
        bool changed = false;
        if (bmin > lo) {
            lo = bmin;
            changed = true;
        }
        if (hi > bmax) {
            hi = bmax;
            changed = true;
        }
        // lo < hi rejects a box beside the domain: [0, 10] against [12, 15] gives lo 12 and hi 10,
        // and nothing is trimmed.
        if (changed && lo < hi && surface->trim(dir, QEL_Interval(lo, hi)))
            trimmed = true;
    }
    return trimmed;
}

bool QEL_Face::crop(ListOfQEL_Curve2d_ptr const& curves)
{
    QEL_BoundingBox2d box;
    if (!getBoundingBox(box) || !box.isValid() || box.isEmpty())
        return false;
    return cropSurface(m_surface, box, curves);
}

bool QEL_Face::crop()
{
    return crop(ListOfQEL_Curve2d_ptr());
}

bool QEL_Face::transformTrims(ListOfListOfQEL_FaceLoop_ptr const& loops, QEL_Transformation2d const& trafo,
                              QEL_Surface3d_ptr const* surface, QEL_BoundingBox2d const* oldDomain)
{
    // The way back must exist before anything moves.
    QEL_Transformation2d back;
    if (!trafo.getReverseTrafo(back))
        return false;
    // One flat list over the loops of every face gives a single order, so a failure at k tells
    // exactly which trims have moved: those before k. Empty trims are stepped over in both
    // directions.
    std::vector<QEL_FaceTrim_ptr> trims;
    for (std::size_t f = 0; f < loops.size(); ++f) {
        for (std::size_t i = 0; i < loops[f].size(); ++i) {
            if (loops[f][i].IsNull())
                continue;
            for (std::size_t k = 0; k < loops[f][i]->getTrimCount(); ++k)
                trims.push_back(loops[f][i]->getFaceTrim(k));
        }
    }
    for (std::size_t k = 0; k < trims.size(); ++k) {
        if (trims[k].IsNull() || trims[k]->transform(trafo))
            continue;
        // The surface goes back first: the trims check themselves against it.
        if (surface != nullptr)
            (*surface)->setDomain(*oldDomain);
        for (std::size_t j = 0; j < k; ++j) {
            if (!trims[j].IsNull())
                trims[j]->transform(back);
        }
        return false;
    }
    return true;
}

bool QEL_Face::transform(QEL_Transformation2d const& trafo)
{
    if (!isValid())
        return false;
    if (m_loops.size() == 0)
        return isValid();
    ListOfListOfQEL_FaceLoop_ptr all(1);
    // The list is copied but its pointers refer to the same loops, so the trims moved are this
    // face's own.
    all.Append(m_loops);
    if (transformTrims(all, trafo, nullptr, nullptr))
        return true;
    checkState(15, 127, 0);
    return false;
}

bool QEL_Face::moveDomain(QEL_Surface3d_ptr const& surface, ListOfListOfQEL_FaceLoop_ptr const& loops,
                          QEL_BoundingBox2d const& domain)
{
    if (surface.IsNull() || !finiteBox(domain))
        return false;
    // The old domain has to be read before setDomain overwrites it: it defines the trims' mapping
    // and is what a failure restores. Going from [0, 1] to [0, 10] takes 0.5 to 5.
    const QEL_BoundingBox2d old = surface->getDomain();
    const QEL_Transformation2d trafo(old, domain);
    if (!surface->setDomain(domain))
        return false;
    return transformTrims(loops, trafo, &surface, &old);
}

bool QEL_Face::setDomain(QEL_BoundingBox2d const& domain)
{
    if (!isValid())
        return false;
    ListOfListOfQEL_FaceLoop_ptr all(1);
    all.Append(m_loops);
    if (moveDomain(m_surface, all, domain))
        return true;
    // Trims may have moved and come back, so the loop mask is not 0 here and the loops' own states
    // are evaluated again along with the face bits.
    checkState(15, 127, 0);
    return false;
}

bool QEL_Face::transformSurface(QEL_Surface3d_ptr const& surface, QEL_Transformation3d const& trafo, double& gap,
                                double& out)
{
    if (surface.IsNull() || !surface->transform(trafo))
        return false;
    // gap and out are the caller's own values, scaled once the surface has moved, so a refused
    // transform leaves them as they were. A factor of 1000 turns 1e-6 into 1e-3.
    const double factor = trafo.getScalingFactor();
    gap *= factor;
    out *= factor;
    return true;
}

bool QEL_Face::transform(QEL_Transformation3d const& trafo)
{
    const bool moved = transformSurface(m_surface, trafo, m_gapTolerance, m_outTolerance);
    // Trims lie in the (u, v) domain and are not moved here, so the surface bit is enough. A state
    // of -1 needs the full check: evalState would turn it into 0 and leave the loop bits clear
    // without testing them.
    if (moved && m_state != -1)
        checkState(1, 0, 0);
    else
        checkState(15, 127, 0);
    return moved;
}
