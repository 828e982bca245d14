/*
 * Builds, copies and queries a face, held as a surface plus a list of loops whose slot 0 is the
 * outer one. Construction from a surface reserves that slot and fills it through the same edit
 * path that later changes use, which also evaluates the state. Copying handles the surface first
 * and the loops second, because cloned loops may have to be bound to the new surface. The queries
 * read the stored state and do not re-evaluate it.
 */
#include "qel/topology/Face.h"

#include <cmath>

#include "qel/math/BoundingBox.h"
#include "qel/math/SimpleFunctions.h"

QEL_IMPLEMENT_CLASS(QEL_Face)
QEL_IMPLEMENT_LIST(ListOfQEL_Curve2d_ptr)
QEL_IMPLEMENT_LIST(QEL_Face_ptr)

const double QEL_Face::DEFAULT_GAP_TOLERANCE = 1e-6;
const double QEL_Face::DEFAULT_OUT_TOLERANCE = 1e-6;

QEL_Surface3d_ptr QEL_Face::copySurface(QEL_Surface3d_ptr const& surface, bool deep)
{
    if (!deep || surface.IsNull())
        return surface;
    return QEL_Surface3d_ptr(surface->clone());
}

// Worked values: -1 gives 1e-6, 0 stays 0, 1e-9 rises to 1e-6 and 0.5 falls to 0.1.
double QEL_Face::normalisedTolerance(double value)
{
    // A tolerance that is not a number would make every gap test fail silently.
    if (std::isnan(value))
        return DEFAULT_GAP_TOLERANCE;
    return QEL_SimpleFunctions::validateTolerance(value, true, 1e-6, 1e-6, 0.1);
}

QEL_Face::QEL_Face() : m_state(1), m_loops(10), m_gapTolerance(1e-6), m_outTolerance(1e-6) {}

QEL_Face::QEL_Face(QEL_Surface3d_ptr const& surface, double gapTolerance, double outTolerance)
    : m_state(-1), m_surface(surface), m_loops(10), m_gapTolerance(normalisedTolerance(gapTolerance)),
      m_outTolerance(normalisedTolerance(outTolerance))
{
    if (m_surface.IsNull())
        return;
    // setLoop replaces existing slots and refuses other indexes, so an empty slot 0 has to be
    // there first. If the surface yields no boundary curves, the slot stays empty and the state
    // stays -1.
    m_loops.Append(QEL_FaceLoop_ptr());
    setTrivialOuterLoop();
}

QEL_Face::QEL_Face(QEL_Surface3d_ptr const& surface, double gapTolerance, double outTolerance,
                   ListOfQEL_FaceLoop_ptr const& loops, int state)
    : m_state(state), m_surface(surface), m_loops(loops), m_gapTolerance(gapTolerance), m_outTolerance(outTolerance)
{
}

QEL_Face::QEL_Face(QEL_Face const& other, bool deep)
    : QEL_Geometry3d(other), m_state(other.m_state), m_surface(copySurface(other.m_surface, deep)), m_loops(10),
      m_gapTolerance(other.m_gapTolerance), m_outTolerance(other.m_outTolerance)
{
    // A shallow copy keeps the surface, so its loops need no re-binding; after a deep copy they
    // must follow the cloned surface instead of the source's.
    cloneLoops(other.m_loops, m_loops, deep && !m_surface.IsNull() ? &m_surface : nullptr);
}

QEL_Face& QEL_Face::operator=(QEL_Face const& other)
{
    if (this == &other)
        return *this;
    QEL_Geometry3d::operator=(other);
    m_state = other.m_state;
    m_gapTolerance = other.m_gapTolerance;
    m_outTolerance = other.m_outTolerance;
    m_surface = copySurface(other.m_surface, true);
    ListOfQEL_FaceLoop_ptr loops(10);
    cloneLoops(other.m_loops, loops, &m_surface);
    m_loops = loops;
    return *this;
}

QEL_Face::~QEL_Face() = default;

void QEL_Face::cloneLoops(ListOfQEL_FaceLoop_ptr const& from, ListOfQEL_FaceLoop_ptr& to,
                          QEL_Surface3d_ptr const* surface)
{
    to.RemoveAll(true);
    for (std::size_t i = 0; i < from.size(); ++i) {
        // An empty slot is copied as an empty slot, so indexes match in both lists and the outer
        // loop stays at 0.
        QEL_FaceLoop_ptr loop;
        if (!from[i].IsNull()) {
            loop = QEL_FaceLoop_ptr(from[i]->clone());
            if (surface != nullptr && !loop.IsNull())
                loop->setSurface(*surface);
        }
        to.Append(loop);
    }
}

QEL_Geometry_ptr QEL_Face::clone() const
{
    QEL_Geometry_ptr copy;
    copy.Create(new QEL_Face(*this, true));
    return copy;
}

QEL_Face_ptr QEL_Face::cloneSmart() const
{
    QEL_Face_ptr copy;
    // The surface stays shared while the loops are cloned: a later crop or setDomain on either
    // face changes the surface under both, but the other face's trims and stored state do not
    // follow.
    copy.Create(new QEL_Face(*this, false));
    return copy;
}

QEL_FaceLoop_ptr QEL_Face::getLoop(std::size_t index) const
{
    return index < m_loops.size() ? m_loops[index] : QEL_FaceLoop_ptr();
}

bool QEL_Face::getBoundingBox(QEL_BoundingBox2d& box) const
{
    const QEL_FaceLoop_ptr outer = getOuterLoop();
    return !outer.IsNull() && outer->getBoundingBox(box);
}

bool QEL_Face::getBoundingBox(QEL_BoundingBox3d& box) const
{
    return isValid() && m_surface->getBoundingBox(box);
}

bool QEL_Face::hasTrivialOuterLoop(double tolerance) const
{
    const QEL_FaceLoop_ptr outer = getOuterLoop();
    return !outer.IsNull() && outer->isTrivialOuterLoop(tolerance);
}

bool QEL_Face::isTrivial(double tolerance) const
{
    return m_loops.size() == 1 && hasTrivialOuterLoop(tolerance);
}

bool QEL_Face::isCompatible(QEL_Face const& other) const
{
    if (this == &other)
        return true;
    if (!isValid() || !other.isValid() || m_loops.size() != other.m_loops.size())
        return false;
    for (std::size_t i = 0; i < m_loops.size(); ++i) {
        if (trimCountOf(m_loops[i]) != trimCountOf(other.m_loops[i]))
            return false;
    }
    return true;
}

std::size_t QEL_Face::trimCountOf(QEL_FaceLoop_ptr const& loop)
{
    // The value is far above a real trim count, so an empty slot matches another empty slot but
    // not a loop with 0 trims.
    return loop.IsNull() ? static_cast<std::size_t>(-2) : loop->getTrimCount();
}
