/*
 * Edits the loops and the surface of a multi-face that keeps two parallel lists, m_loops and
 * m_states, with one entry per face. Loop 0 of a face is its outer loop and the later ones are
 * inner, so replacements and resets to the trivial loop all end in setLoop. Edits that build or
 * repair loops finish with checkState on that face. setDomain and the transforms hand the work to
 * QEL_Face and recheck the faces where the result calls for it.
 */
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation2d.h"
#include "qel/math/Transformation3d.h"
#include "qel/topology/MultiFace.h"

bool QEL_MultiFace::addLoop(std::size_t face, ListOfQEL_Curve2d_ptr const& curves)
{
    if (face >= m_loops.size() || curves.size() == 0)
        return false;
    m_loops[face].Append(
        QEL_Face::makeLoop(QEL_FaceLoop::INNER, m_gapTolerance, m_outTolerance, m_surface, curves, false));
    checkState(face, 15, 0, 0);
    return true;
}

bool QEL_MultiFace::addLoops(std::size_t face, ListOfListOfQEL_Curve2d_ptr const& curves)
{
    if (face >= m_loops.size())
        return false;
    bool added = false;
    for (std::size_t i = 0; i < curves.size(); ++i) {
        if (curves[i].size() == 0)
            continue;
        m_loops[face].Append(
            QEL_Face::makeLoop(QEL_FaceLoop::INNER, m_gapTolerance, m_outTolerance, m_surface, curves[i], false));
        added = true;
    }
    // The check waits for the last append, so a face given five loops is checked once, and not at
    // all when no list held a curve.
    if (added)
        checkState(face, 15, 0, 0);
    return added;
}

bool QEL_MultiFace::setLoop(std::size_t face, std::size_t loop, ListOfQEL_Curve2d_ptr const& curves, bool skipCheck)
{
    if (face >= m_loops.size() || curves.size() == 0 || loop >= m_loops[face].size())
        return false;
    // The position decides the role: slot 0 is built as the outer loop, a later slot as an inner
    // one. The slot must exist already, since this replaces and does not append.
    m_loops[face][loop] = QEL_Face::makeLoop(loop == 0 ? QEL_FaceLoop::OUTER : QEL_FaceLoop::INNER, m_gapTolerance,
                                             m_outTolerance, m_surface, curves, skipCheck);
    checkState(face, 15, 0, 0);
    return true;
}

bool QEL_MultiFace::setOuterLoop(std::size_t face, ListOfQEL_Curve2d_ptr const& curves, bool skipCheck)
{
    // A refused curve list must not leave a new face behind.
    if (face == m_loops.size() && curves.size() > 0) {
        // An index equal to the face count means append. The null loop is a placeholder that lets
        // slot 0 pass the range test in setLoop, and the -1 keeps m_states as long as m_loops.
        // With two faces, index 2 adds a face while index 3 is refused by setLoop.
        ListOfQEL_FaceLoop_ptr loops(10);
        loops.Append(QEL_FaceLoop_ptr());
        m_states.Append(-1);
        m_loops.Append(loops);
    }
    return setLoop(face, 0, curves, skipCheck);
}

bool QEL_MultiFace::setTrivialOuterLoop(std::size_t face)
{
    ListOfQEL_Curve2d_ptr curves;
    if (face >= m_loops.size() || !QEL_FaceLoop::getTrivialOuterLoopTrimCurves(m_surface, curves))
        return false;
    return setLoop(face, 0, curves, true);
}

bool QEL_MultiFace::deleteLoop(std::size_t face, std::size_t loop)
{
    if (face >= m_loops.size() || loop >= m_loops[face].size())
        return false;
    if (loop == 0) {
        // Kept as it was: the state is left alone, whatever the reset gives. A reset that cannot
        // be made keeps the outer loop: no success.
        const int state = m_states[face];
        const bool reset = setTrivialOuterLoop(face);
        m_states[face] = state;
        return reset;
    } else {
        // Inner loops behind this one move down, so loop 3 becomes loop 2 and indices held by a
        // caller go stale.
        m_loops[face].RemovePosition(loop);
    }
    return true;
}

bool QEL_MultiFace::deleteAllLoops(std::size_t face)
{
    // Without the trivial loop nothing is removed: a refused reset changes nothing.
    ListOfQEL_Curve2d_ptr curves;
    if (face >= m_loops.size() || m_loops[face].size() == 0 ||
        !QEL_FaceLoop::getTrivialOuterLoopTrimCurves(m_surface, curves))
        return false;
    // Removing from the end leaves slot 0 in place for setLoop to overwrite.
    while (m_loops[face].size() > 1)
        m_loops[face].RemoveEnd();
    return setLoop(face, 0, curves, true);
}

bool QEL_MultiFace::deleteFace(std::size_t face)
{
    // The last remaining face is not removed but reduced to its trivial outer loop.
    if (face == 0 && m_loops.size() == 1)
        return deleteAllLoops(0);
    if (face >= m_loops.size())
        return false;
    m_states.RemovePosition(face);
    m_loops.RemovePosition(face);
    return true;
}

bool QEL_MultiFace::closeLoopGaps(bool zeroTolerance)
{
    bool changed = false;
    for (std::size_t f = 0; f < m_loops.size(); ++f) {
        // The repair stands left of the || so that it runs for every face; with changed first, the
        // short circuit would skip the faces after the first repaired one.
        changed = QEL_Face::repair(m_loops[f], QEL_Face::GAPS, zeroTolerance ? 0.0 : m_gapTolerance) || changed;
        checkState(f, 14, 0, 0);
    }
    return changed;
}

bool QEL_MultiFace::crop(ListOfQEL_Curve2d_ptr const& curves)
{
    QEL_BoundingBox2d box;
    if (!getBoundingBox(box) || !box.isValid() || box.isEmpty())
        return false;
    return QEL_Face::cropSurface(m_surface, box, curves);
}

bool QEL_MultiFace::crop()
{
    return crop(ListOfQEL_Curve2d_ptr());
}

bool QEL_MultiFace::setDomain(QEL_BoundingBox2d const& domain)
{
    if (!isValid())
        return false;
    if (QEL_Face::moveDomain(m_surface, m_loops, domain))
        return true;
    recheckAll(15, 127, 0);
    return false;
}

bool QEL_MultiFace::transform(QEL_Transformation2d const& trafo)
{
    if (!isValid())
        return false;
    if (QEL_Face::transformTrims(m_loops, trafo, nullptr, nullptr))
        return true;
    recheckAll(15, 127, 0);
    return false;
}

bool QEL_MultiFace::transform(QEL_Transformation3d const& trafo)
{
    const bool moved = QEL_Face::transformSurface(m_surface, trafo, m_gapTolerance, m_outTolerance);
    // Runs after a failed move too, where every face takes the second branch. After a successful
    // one that branch is for faces at -1, the state setOuterLoop gives a new face.
    for (std::size_t f = 0; f < m_states.size(); ++f) {
        if (moved && m_states[f] != -1)
            checkState(f, 1, 0, 0);
        else
            checkState(f, 15, 127, 0);
    }
    return moved;
}
