/*
 * Checks the inputs and the surface's bounding box, then lets a SectionWalk fill both result
 * lists, which stay empty when a run is refused.
 */
#include "qel/operators/SectionOperator.h"

#include "qel/math/BoundingBox.h"
#include "qel/operators/detail/SectionWalk.h"

QEL_SectionOperator::QEL_SectionOperator() : m_results(10), m_polylines(10) {}

QEL_SectionOperator::~QEL_SectionOperator() = default;

bool QEL_SectionOperator::run()
{
    m_results.RemoveAll(true);
    m_polylines.RemoveAll(true);
    if ((m_surface.IsNull() && m_face.IsNull()) || !m_plane.isValid())
        return false;
    if (m_face.IsValid())
        m_surface = m_face->getSurface();
    if (m_surface.IsNull() || !m_surface->isValid())
        return false;
    QEL_BoundingBox3d box;
    if (!m_surface->getBoundingBox(box) || box.isEmpty())
        return false;
    bool x = false, y = false, z = false;
    box.isCollapsed(x, y, z);
    // A box flat in one direction passes, as for a surface lying in a coordinate plane; flat in
    // two, it has shrunk to a line.
    if (int(x) + int(y) + int(z) >= 2 || !box.isIntersecting(m_plane))
        return false;
    qel_detail::SectionWalk walk(m_surface, m_plane, m_step);
    walk.walk(m_results, m_polylines);
    return true;
}
