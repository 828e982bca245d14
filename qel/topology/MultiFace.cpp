/*
 * Keeps several trimmed faces over one shared surface, as two parallel lists indexed by face
 * number: a state and a list of loops. The queries read these lists and largely answer from the
 * recorded states, without evaluating geometry again; checkState brings a state up to date through
 * QEL_Face::evalState. Copies always clone the loops, whereas the surface is cloned just for deep
 * copies. Both lists must therefore grow and shrink together, and a state is only as current as
 * its last check.
 */
#include "qel/topology/MultiFace.h"

#include "qel/math/BoundingBox.h"

QEL_IMPLEMENT_CLASS(QEL_MultiFace)
QEL_IMPLEMENT_LIST(QEL_MultiFace_ptr)

const double QEL_MultiFace::DEFAULT_GAP_TOLERANCE = 1e-6;
const double QEL_MultiFace::DEFAULT_OUT_TOLERANCE = 1e-6;

// Starts without faces or surface, so isValid is false until a face has been added.
QEL_MultiFace::QEL_MultiFace() : m_states(10), m_loops(10), m_gapTolerance(1e-6), m_outTolerance(1e-6) {}

QEL_MultiFace::QEL_MultiFace(QEL_Surface3d_ptr const& surface, double gapTolerance, double outTolerance)
    : m_states(10), m_surface(surface), m_loops(10), m_gapTolerance(QEL_Face::normalisedTolerance(gapTolerance)),
      m_outTolerance(QEL_Face::normalisedTolerance(outTolerance))
{
    if (m_surface.IsNull())
        return;
    // The face is entered first, with an empty outer loop and state -1 for "never evaluated",
    // because setTrivialOuterLoop refuses a face number out of range. Without a surface the set
    // stays empty.
    ListOfQEL_FaceLoop_ptr loops(10);
    loops.Append(QEL_FaceLoop_ptr());
    m_states.Append(-1);
    m_loops.Append(loops);
    setTrivialOuterLoop(0);
}

QEL_MultiFace::QEL_MultiFace(QEL_Face const& face, bool deep)
    : m_states(10), m_surface(QEL_Face::copySurface(face.getSurface(), deep)), m_loops(10),
      m_gapTolerance(face.getGapTolerance()), m_outTolerance(face.getOutsideTolerance())
{
    ListOfQEL_FaceLoop_ptr loops(10);
    // m_surface is already initialised here, as members are set up before the body runs. Its
    // address is passed just for a deep copy, where the loops have to refer to the new surface
    // instead of the face's own.
    QEL_Face::cloneLoops(face.m_loops, loops, deep && !m_surface.IsNull() ? &m_surface : nullptr);
    m_states.Append(face.getState());
    m_loops.Append(loops);
}

// The states are copied, not evaluated again, so a copy of an unchecked face is unchecked too.
QEL_MultiFace::QEL_MultiFace(QEL_MultiFace const& other, bool deep)
    : QEL_Geometry3d(other), m_states(other.m_states), m_surface(QEL_Face::copySurface(other.m_surface, deep)),
      m_loops(10), m_gapTolerance(other.m_gapTolerance), m_outTolerance(other.m_outTolerance)
{
    for (std::size_t f = 0; f < other.m_loops.size(); ++f) {
        ListOfQEL_FaceLoop_ptr loops(10);
        QEL_Face::cloneLoops(other.m_loops[f], loops, deep && !m_surface.IsNull() ? &m_surface : nullptr);
        m_loops.Append(loops);
    }
}

QEL_MultiFace& QEL_MultiFace::operator=(QEL_MultiFace const& other)
{
    if (this == &other)
        return *this;
    QEL_Geometry3d::operator=(other);
    m_states = other.m_states;
    // The surface has to be replaced before the loops are cloned, since cloneLoops binds them to
    // whatever m_surface holds at that moment.
    m_surface = QEL_Face::copySurface(other.m_surface, true);
    m_gapTolerance = other.m_gapTolerance;
    m_outTolerance = other.m_outTolerance;
    ListOfListOfQEL_FaceLoop_ptr all(10);
    for (std::size_t f = 0; f < other.m_loops.size(); ++f) {
        ListOfQEL_FaceLoop_ptr loops(10);
        QEL_Face::cloneLoops(other.m_loops[f], loops, &m_surface);
        all.Append(loops);
    }
    // The loops are replaced in one step, after the clones of all faces are complete.
    m_loops = all;
    return *this;
}

QEL_MultiFace::~QEL_MultiFace() = default;

QEL_Geometry_ptr QEL_MultiFace::clone() const
{
    QEL_Geometry_ptr copy;
    copy.Create(new QEL_MultiFace(*this, true));
    return copy;
}

// Because the surface object is shared, a change made to it through one set shows in the other.
QEL_MultiFace_ptr QEL_MultiFace::cloneSmart() const
{
    QEL_MultiFace_ptr copy;
    copy.Create(new QEL_MultiFace(*this, false));
    return copy;
}

bool QEL_MultiFace::isValid() const
{
    if (m_states.size() == 0)
        return false;
    for (std::size_t f = 0; f < m_states.size(); ++f) {
        // Any value but 0 counts as not valid, including the -1 of a face that was never
        // evaluated.
        if (m_states[f] != 0)
            return false;
    }
    return true;
}

int QEL_MultiFace::getState(std::size_t face) const
{
    return face < m_states.size() ? m_states[face] : 1;
}

std::size_t QEL_MultiFace::getLoopCount(std::size_t face) const
{
    return face < m_loops.size() ? m_loops[face].size() : 0;
}

QEL_FaceLoop_ptr QEL_MultiFace::getLoop(std::size_t face, std::size_t loop) const
{
    if (face >= m_loops.size() || loop >= m_loops[face].size())
        return QEL_FaceLoop_ptr();
    return m_loops[face][loop];
}

QEL_Face_ptr QEL_MultiFace::getFace(std::size_t face) const
{
    QEL_Face_ptr view;
    // The range test looks at m_loops alone and relies on m_states having the same length.
    if (face < m_loops.size())
        view.Create(new QEL_Face(m_surface, m_gapTolerance, m_outTolerance, m_loops[face], m_states[face]));
    return view;
}

bool QEL_MultiFace::getBoundingBox(QEL_BoundingBox2d& box) const
{
    if (m_loops.size() == 0)
        return false;
    // The union is gathered apart, so box keeps its old value when a later face fails.
    QEL_BoundingBox2d all;
    for (std::size_t f = 0; f < m_loops.size(); ++f) {
        const QEL_FaceLoop_ptr outer = getOuterLoop(f);
        QEL_BoundingBox2d one;
        if (outer.IsNull() || !outer->getBoundingBox(one))
            return false;
        all.expandBy(one);
    }
    box = all;
    return true;
}

bool QEL_MultiFace::getBoundingBox(QEL_BoundingBox3d& box) const
{
    // The test comes first so that the surface is not reached for an empty set or a face with
    // error bits.
    return isValid() && m_surface->getBoundingBox(box);
}

bool QEL_MultiFace::hasTrivialOuterLoop(std::size_t face, double tolerance) const
{
    if (m_surface.IsNull() || !m_surface->isValid() || face >= m_loops.size())
        return false;
    const QEL_FaceLoop_ptr outer = getOuterLoop(face);
    return !outer.IsNull() && outer->isTrivialOuterLoop(tolerance);
}

bool QEL_MultiFace::isTrivial(double tolerance) const
{
    return m_loops.size() == 1 && isTrivial(0, tolerance);
}

bool QEL_MultiFace::isTrivial(std::size_t face, double tolerance) const
{
    return face < m_loops.size() && m_loops[face].size() == 1 && hasTrivialOuterLoop(face, tolerance);
}

bool QEL_MultiFace::isCompatible(QEL_MultiFace const& other) const
{
    // A set is compatible with itself even when it is not valid, as this test precedes the
    // validity check.
    if (this == &other)
        return true;
    if (!isValid() || !other.isValid() || m_loops.size() != other.m_loops.size())
        return false;
    for (std::size_t f = 0; f < m_loops.size(); ++f) {
        if (m_loops[f].size() != other.m_loops[f].size())
            return false;
        for (std::size_t i = 0; i < m_loops[f].size(); ++i) {
            // Loops are compared by position: trim counts 4 and 2 match 4 and 2, but not 2 and 4.
            if (QEL_Face::trimCountOf(m_loops[f][i]) != QEL_Face::trimCountOf(other.m_loops[f][i]))
                return false;
        }
    }
    return true;
}

void QEL_MultiFace::checkState(std::size_t face, int faceMask, int loopMask, int trimMask)
{
    if (face < m_states.size())
        QEL_Face::evalState(m_states[face], m_loops[face], m_surface, faceMask, loopMask, trimMask);
}

void QEL_MultiFace::recheckAll(int faceMask, int loopMask, int trimMask)
{
    // Goes through the virtual checkState, so an override in a derived class takes effect for each
    // face.
    for (std::size_t f = 0; f < m_states.size(); ++f)
        checkState(f, faceMask, loopMask, trimMask);
}
