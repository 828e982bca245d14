#include "qel/nurbs/NurbsSurfaceBase.h"

#include "qel/nurbs/detail/DoubleBlock.h"
#include "qel/nurbs/detail/KnotRefinement.h"

#include <cstdlib>

// Knot refinement on the net itself: along u the rows are the points of one curve, along v every
// row is a curve of its own, so neither direction needs the net copied out and back.

double* QEL_NurbsSurfaceBase::refinedNet(size_t d, QEL_KnotVector const& knots, double const* net, size_t countU,
                                         size_t countV) const
{
    const size_t count = d == 0 ? countU : countV;
    const size_t lines = d == 0 ? countV : countU;
    const size_t refined = knots.getControlPointCount();
    if (refined < count || knots.getDegree() != m_knots[d].getDegree())
        return nullptr;
    double* out = qel_detail::newDoubleBlock(refined * lines * m_stride);
    if (out)
        qel_detail::refineNet(d, knots.getDegree(), m_stride, lines, m_knots[d].getKnot(0), count, net,
                              knots.getKnot(0), refined - count, out);
    return out;
}

void QEL_NurbsSurfaceBase::takeRefinement(double* net, QEL_KnotVector* knotsU, QEL_KnotVector* knotsV)
{
    std::free(m_net);
    m_net = net;
    if (knotsU)
        m_knots[0].swap(*knotsU);
    if (knotsV)
        m_knots[1].swap(*knotsV);
    m_capacity = netSize();
    touch();
}
