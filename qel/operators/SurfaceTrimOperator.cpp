/*
 * Keeps the settings of a surface cut and drives it. The setters leave a single kind of tool,
 * run() lets the matching preparation find the cut direction and, if asked, the side, and
 * applyTrimming then builds the pieces. Both applyTrimming and measure() read m_cutDirection, so a
 * preparation must have succeeded first: 1 means the cut runs along u and splits the surface in v,
 * 0 the reverse. With a deviation tolerance, run() repeats trimming, measuring and raising the
 * degree, and keeps the pieces with the smallest deviation.
 */
#include "qel/operators/SurfaceTrimOperator.h"

#include <limits>

#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/Curve3dConnectOperator.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/utils/DistUtils.h"

QEL_SurfaceTrimOperator::QEL_SurfaceTrimOperator()
    : m_plane(QEL_3dPoint::Origin, QEL_3dVector::YAxis), m_results(10)
{
}

QEL_SurfaceTrimOperator::~QEL_SurfaceTrimOperator() = default;

void QEL_SurfaceTrimOperator::setInputSurface(QEL_Surface3d_ptr const& surface, QEL_3dPoint const& pickPoint)
{
    m_input = surface;
    m_pickPoint = pickPoint;
}

void QEL_SurfaceTrimOperator::setTrimCurve(QEL_Curve2d_ptr const& curve, QEL_2dVector const& margin)
{
    m_curve2d[0] = curve;
    m_margin[0] = margin;
    // An empty second slot is what marks a single cut: applyTrimming and measure() test both slots
    // to tell one cut from two.
    m_curve2d[1].Clear();
    m_margin[1] = QEL_2dVector::Zero;
    m_curve3d.Clear();
    m_trimSurface.Clear();
}

void QEL_SurfaceTrimOperator::setTrimCurves(QEL_Curve2d_ptr const& first, QEL_2dVector const& firstMargin,
                                            QEL_Curve2d_ptr const& second, QEL_2dVector const& secondMargin)
{
    // The curves may come in either order, since prepareTrimCurve2d puts the lower one first.
    m_curve2d[0] = first;
    m_margin[0] = firstMargin;
    m_curve2d[1] = second;
    m_margin[1] = secondMargin;
    m_curve3d.Clear();
    m_trimSurface.Clear();
}

void QEL_SurfaceTrimOperator::setTrimCurve(QEL_Curve3d_ptr const& curve)
{
    m_curve3d = curve;
    m_curve2d[0].Clear();
    m_curve2d[1].Clear();
    m_trimSurface.Clear();
}

void QEL_SurfaceTrimOperator::setTrimCurves(ListOfQEL_Curve3d_ptr const& curves)
{
    if (curves.size() == 0)
        return;
    if (curves.size() < 2) {
        setTrimCurve(curves[0]);
        return;
    }
    QEL_Curve3dConnectOperator join;
    // The chain is joined here and not in run(), so setCurveTolerances must be called earlier for
    // its values to count.
    join.setMaxDist(m_curveDistance);
    join.setMaxAngle(m_curveAngle);
    join.setInputList(curves);
    if (!join.run())
        return;
    QEL_Curve3d_ptr joined = join.getResult(0);
    if (joined.IsValid())
        setTrimCurve(joined);
}

void QEL_SurfaceTrimOperator::setTrimSurface(QEL_Surface3d_ptr const& surface)
{
    m_trimSurface = surface;
    m_curve2d[0].Clear();
    m_curve2d[1].Clear();
    m_curve3d.Clear();
}

void QEL_SurfaceTrimOperator::setCreateAll(bool all, QEL_CurveSide side)
{
    m_createAll = all;
    // Only a side of -1 lets chooseSideByPickPoint decide. The side it finds stays in m_side, even
    // when a new pick point is set, until this setter writes the member again.
    m_side = all ? -1 : static_cast<int>(side);
}

void QEL_SurfaceTrimOperator::setCurveTolerances(double distance, double angle)
{
    m_curveDistance = distance;
    m_curveAngle = angle;
}

void QEL_SurfaceTrimOperator::setEnlargement(bool enlarge, double length)
{
    m_enlarge = enlarge;
    m_enlargeLength = length;
}

QEL_Surface3d_ptr QEL_SurfaceTrimOperator::getResult(int index) const
{
    if (index >= 0 && static_cast<std::size_t>(index) < m_results.size())
        return m_results[static_cast<std::size_t>(index)];
    return m_input;
}

bool QEL_SurfaceTrimOperator::run()
{
    m_results.RemoveAll(true);
    m_resultDeviation = QEL_UNSET;
    m_cutDirection = -1;
    if (m_input.IsNull() || !m_input->isValid())
        return false;
    bool prepared = false;
    // The order matters after a run with a surface tool: its intersection curve is left in
    // m_curve3d, so the next run without a new tool starts from that curve.
    if (m_curve2d[0].IsValid())
        prepared = prepareTrimCurve2d();
    else if (m_curve3d.IsValid())
        prepared = prepareTrimCurve3d();
    else if (m_trimSurface.IsValid())
        prepared = prepareTrimSurface();
    else
        prepared = prepareTrimPlane();
    // On a surface closed in the cut direction one cut does not separate a piece before it from a
    // piece after it.
    if (!prepared || m_input->isClosed(static_cast<QEL_ParamDirection>(m_cutDirection), 1.490116119385e-08))
        return false;
    QEL_NurbsSurface3d_ptr surface(m_input);
    if (surface.IsNull())
        return false;
    Pieces pieces;
    applyTrimming(surface, pieces);
    // Without a tolerance the first trimming is final and the deviation stays unset.
    if (m_deviationTolerance <= 0.0 || pieces.surfaces.size() == 0) {
        m_results = pieces.surfaces;
        return m_results.size() > 0;
    }
    const QEL_ParamDirection along = static_cast<QEL_ParamDirection>(1 - m_cutDirection);
    std::size_t degree = surface->getDegree(along);
    m_resultDeviation = std::numeric_limits<double>::max();
    // With degree 3 along the cut and a maximum of 5, pieces are made and measured at 3, 4 and 5,
    // unless the tolerance is met or a raise fails earlier. A maximum at or below the present
    // degree gives one measurement and no raise.
    for (;;) {
        const double d = measure(pieces);
        if (pieces.surfaces.size() > 0 && d < m_resultDeviation) {
            m_resultDeviation = d;
            m_results = pieces.surfaces;
        }
        ++degree;
        if (d <= m_deviationTolerance || degree > m_maxDegree || !surface->raiseDegree(along, degree))
            break;
        // applyTrimming appends, so each round needs an empty list.
        pieces = Pieces();
        applyTrimming(surface, pieces);
    }
    if (m_results.size() == 0)
        m_resultDeviation = QEL_UNSET;
    return m_results.size() > 0;
}

double QEL_SurfaceTrimOperator::measure(Pieces const& pieces) const
{
    const QEL_ParamDirection c = static_cast<QEL_ParamDirection>(m_cutDirection);
    const QEL_SurfaceSide low = c == QEL_PARAM_U ? QEL_SIDE_U_MIN : QEL_SIDE_V_MIN;
    const QEL_SurfaceSide high = c == QEL_PARAM_U ? QEL_SIDE_U_MAX : QEL_SIDE_V_MAX;
    const bool two = m_curve2d[0].IsValid() && m_curve2d[1].IsValid();
    double worst = 0.0;
    // Distance of one cut edge from tool k.
    auto edge = [&](QEL_Surface3d_ptr const& piece, QEL_SurfaceSide side, int k) {
        // The cut edge is the boundary curve of the piece on the side that faces the tool.
        QEL_Curve3d_ptr iso;
        if (!piece->createIsoCurve(side, iso) || iso.IsNull())
            return QEL_UNSET;
        if (m_curve2d[0].IsValid()) {
            QEL_CurveOnSurface3d_ptr tool;
            tool.Create(new QEL_CurveOnSurface3d(m_curve2d[k], m_input, m_margin[k], false));
            return QEL_DistUtils::evalMaxDist(iso, QEL_Curve3d_ptr(tool), nullptr, nullptr, nullptr, nullptr,
                                               nullptr, nullptr);
        }
        if (m_curve3d.IsValid())
            return QEL_DistUtils::evalMaxDist(iso, m_curve3d, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (m_trimSurface.IsValid())
            return QEL_DistUtils::evalMaxDist(iso, m_trimSurface, nullptr, nullptr, nullptr, nullptr);
        return QEL_DistUtils::evalMaxDist(iso, m_plane, nullptr, nullptr);
    };
    for (std::size_t i = 0; i < pieces.surfaces.size(); ++i) {
        const int kind = pieces.kinds[i];
        double d = 0.0;
        // A piece before the cut ends at it with its high side, a piece after it starts there with
        // its low side. With two cuts the last piece borders on the second tool, and the middle
        // one has an edge on each.
        if (kind == Pieces::BEFORE)
            d = edge(pieces.surfaces[i], high, 0);
        else if (kind == Pieces::AFTER)
            d = edge(pieces.surfaces[i], low, two ? 1 : 0);
        else {
            const double d0 = edge(pieces.surfaces[i], low, 0), d1 = edge(pieces.surfaces[i], high, 1);
            d = d0 == QEL_UNSET || d1 == QEL_UNSET ? QEL_UNSET : (d0 > d1 ? d0 : d1);
        }
        // One edge that cannot be measured, or gives NaN, leaves the whole set without a
        // deviation, as the maximum of the others would say too little.
        if (d == QEL_UNSET || !(d == d))
            return QEL_UNSET;
        if (d > worst)
            worst = d;
    }
    return worst;
}
