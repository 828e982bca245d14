#include "qel/operators/MultiBlendCreator.h"

#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/Curve3dConnectOperator.h"
#include "qel/operators/detail/MultiBlendStripPreparation.h"
#include "qel/surfaces/TriangleBezierSurface.h"
#include "qel/utils/CreationUtils.h"

#include <initializer_list>

// What a run carries from hole to hole (the cursors and the substituted base) and what the hole
// being filled has produced so far.
struct QEL_MultiBlendCreator::RunState {
    std::size_t hole = 0;
    std::size_t continuity = 0;
    std::size_t centre = 0;
    std::size_t normal = 0;
    std::size_t splitPosition = 0;
    std::size_t splitDefinition = 0;
    ListOfQEL_Geometry3d_ptr localBase;

    bool corner = false;
    bool invert = false;
    QEL_Face_ptr face;
    ListOfQEL_Surface3d_ptr patches;
    ListOfQEL_3dPoint starPositions;
    ListOfQEL_3dVector starNormals;
    ListOfTriangleGridOfQEL_3dPoint triangleGrids;
    ListOfMatrixOfQEL_3dPoint rectangleGrids;

    void startHole()
    {
        face.Clear();
        patches.RemoveAll(true);
        starPositions.RemoveAll(true);
        starNormals.RemoveAll(true);
        triangleGrids.RemoveAll(true);
        rectangleGrids.RemoveAll(true);
    }
};

namespace {

// The next centre point and normal, unset once a list is exhausted.
void takeCentre(ListOfQEL_3dPoint const& points, ListOfQEL_3dVector const& normals, std::size_t& pointCursor,
                std::size_t& normalCursor, QEL_3dPoint& point, QEL_3dVector& normal)
{
    point = pointCursor < points.size() ? points[pointCursor++] : QEL_3dPoint::Unset;
    normal = normalCursor < normals.size() ? normals[normalCursor++] : QEL_3dVector::Unset;
}

// The star point of a patch at its (u min, v min) corner or at its middle.
bool addStarPoint(QEL_Surface3d_ptr const& patch, bool middle, ListOfQEL_3dPoint& points, ListOfQEL_3dVector& normals)
{
    if (patch.IsNull())
        return false;
    const QEL_Interval u = patch->getDomain(QEL_PARAM_U);
    const QEL_Interval v = patch->getDomain(QEL_PARAM_V);
    const double s = middle ? 0.5 * (u[0] + u[1]) : u[0];
    const double t = middle ? 0.5 * (v[0] + v[1]) : v[0];
    QEL_Surface3dPoint record;
    if (!patch->evalSurfacePointAt(s, t, record, 1, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW))
        return false;
    points.Append(record.Position());
    normals.Append(record.getNormal());
    return true;
}

// The control grid of a patch of the kind Patch; false for another kind.
template <class Patch, class Grid, class Surface, class Grids>
bool addGrid(Surface const& surface, Grids& grids)
{
    const Patch patch(surface);
    Grid grid;
    if (patch.IsNull() || !patch->getControlPoints(grid))
        return false;
    grids.Append(grid);
    return true;
}

bool addRectangleGrid(QEL_Surface3d_ptr const& patch, ListOfMatrixOfQEL_3dPoint& grids)
{
    return addGrid<QEL_NurbsSurface3d_ptr, MatrixOfQEL_3dPoint>(patch, grids);
}

bool addTriangleGrid(QEL_TriangleSurface_ptr const& triangle, ListOfTriangleGridOfQEL_3dPoint& grids)
{
    return addGrid<QEL_TriangleBezierSurface_ptr, TriangleGridOfQEL_3dPoint>(triangle, grids);
}

// Star points at the corners of the listed patches, rectangle grids of the first gridCount.
bool addPatchOutputs(ListOfQEL_Surface3d_ptr const& patches, std::initializer_list<std::size_t> starPatches,
                     std::size_t gridCount, ListOfQEL_3dPoint& points,
                     ListOfQEL_3dVector& normals, ListOfMatrixOfQEL_3dPoint& grids)
{
    for (const std::size_t k : starPatches)
        if (k >= patches.size() || !addStarPoint(patches[k], false, points, normals))
            return false;
    for (std::size_t k = 0; k < gridCount; ++k)
        if (k >= patches.size() || !addRectangleGrid(patches[k], grids))
            return false;
    return true;
}

// Whether the whole chain lies within the tolerance of its start: no hole to fill.
bool collapsed(ListOfQEL_Strip_ptr const& chain, double tolerance)
{
    const QEL_3dPoint start = chain[0]->getPointAtStart();
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const QEL_Interval domain = chain[i]->getDomain();
        for (const double f : {0.25, 0.5, 0.75, 1.0})
            if (!(chain[i]->getPointAt(domain.getValueAtBarycentricCoordinate(f)).Dist(start) <= tolerance))
                return false;
    }
    return true;
}

void setUnitLimitWeights(ListOfQEL_Strip_ptr const& chain)
{
    for (std::size_t i = 0; i < chain.size(); ++i)
        chain[i]->setLimitWeights(1.0, 1.0, nullptr);
}

} // namespace

bool QEL_MultiBlendCreator::run()
{
    m_resultSurfaces.RemoveAll(true);
    m_resultFaces.RemoveAll(true);
    m_resultStarPositions.RemoveAll(true);
    m_resultStarNormals.RemoveAll(true);
    m_resultStarHoleIndices.RemoveAll(true);
    m_resultTriangleGrids.RemoveAll(true);
    m_resultRectangleGrids.RemoveAll(true);
    if (m_inputStrips.size() == 0)
        return false;

    QEL_Curve3dConnectOperator connect;
    if (!qel_detail::chainStrips(connect, m_inputStrips, m_distanceTolerance, m_angleTolerance))
        return false;

    RunState state;
    for (std::size_t c = 0; c < connect.getResultCatenaCount(); ++c) {
        ListOfQEL_Strip_ptr chain;
        connect.getResultCatenaList(chain, c);
        bool usable = chain.size() > 0;
        for (std::size_t i = 0; usable && i < chain.size(); ++i)
            usable = chain[i].IsValid();
        // A chain without strips or with a member that is none cannot be tested for closure.
        if (!usable)
            continue;
        QEL_Strip_ptr const& first = chain[0];
        QEL_Strip_ptr const& last = chain[chain.size() - 1];
        if (!(first->getPointAtStart().Dist(last->getPointAtEnd()) <= m_distanceTolerance))
            continue;

        state.startHole();
        state.invert = state.hole < m_invert.size() ? m_invert[state.hole] : false;
        for (std::size_t i = 0; i < chain.size() && state.continuity < m_continuity.size(); ++i)
            chain[i]->setCrossDerivativeDepth(m_continuity[state.continuity++]);
        const QEL_3dVector T0 = first->getTangentAt(first->getDomain()[0], QEL_LIMIT_FROM_BELOW);
        const QEL_3dVector T1 = last->getTangentAt(last->getDomain()[1], QEL_LIMIT_FROM_BELOW);
        state.corner = T1.Angle(T0) > m_angleTolerance;

        if (fillHole(chain, state)) {
            for (std::size_t i = 0; i < state.patches.size(); ++i)
                m_resultSurfaces.Append(state.patches[i]);
            if (state.face.IsValid())
                m_resultFaces.Append(state.face);
            for (std::size_t i = 0; i < state.starPositions.size(); ++i) {
                m_resultStarPositions.Append(state.starPositions[i]);
                m_resultStarNormals.Append(state.starNormals[i]);
                m_resultStarHoleIndices.Append(state.hole);
            }
            for (std::size_t i = 0; i < state.triangleGrids.size(); ++i)
                m_resultTriangleGrids.Append(state.triangleGrids[i]);
            for (std::size_t i = 0; i < state.rectangleGrids.size(); ++i)
                m_resultRectangleGrids.Append(state.rectangleGrids[i]);
        }
        ++state.hole;
    }
    return m_resultSurfaces.size() > 0;
}

ListOfQEL_Geometry3d_ptr const& QEL_MultiBlendCreator::substituteBase(ListOfQEL_Strip_ptr const& chain,
                                                                      RunState& state) const
{
    if (m_baseGeometry.size() > 0)
        return m_baseGeometry;
    if (m_baseGeometrySubstitution) {
        state.localBase.RemoveAll(true);
        getBaseFace(chain, m_distanceTolerance, state.face);
        if (state.face.IsValid() && state.face->getSurface().IsValid())
            state.localBase.Append(QEL_Geometry3d_ptr(state.face->getSurface()));
    }
    return state.localBase;
}

bool QEL_MultiBlendCreator::fillHole(ListOfQEL_Strip_ptr& chain, RunState& state) const
{
    if (collapsed(chain, m_distanceTolerance))
        return false;
    const std::size_t n = chain.size();
    ListOfQEL_Surface3d_ptr& patches = state.patches;
    QEL_3dPoint points[4];
    QEL_3dVector normals[4];
    QEL_TriangleSurface_ptr triangles[2];
    auto takeCentres = [&](std::size_t count) {
        for (std::size_t k = 0; k < count; ++k)
            takeCentre(m_starPositions, m_starNormals, state.centre, state.normal, points[k], normals[k]);
    };
    auto outputs = [&](std::initializer_list<std::size_t> starPatches, std::size_t gridCount) {
        return addPatchOutputs(patches, starPatches, gridCount, state.starPositions, state.starNormals,
                               state.rectangleGrids);
    };
    auto triangleOutputs = [&](std::size_t count) {
        for (std::size_t k = 0; k < count; ++k)
            if (!addTriangleGrid(triangles[k], state.triangleGrids))
                return false;
        return true;
    };

    if (n == 1 && !state.corner) {
        ListOfQEL_Geometry3d_ptr const& base = substituteBase(chain, state);
        adaptStripFor1Ring(chain[0], m_splitPositions, state.splitPosition, m_splitDefinition, state.splitDefinition);
        takeCentres(4);
        return QEL_CreationUtils::createCircleBlend(chain[0], points, normals, base, patches, m_firstDegree,
                                                    m_freeDistribution, m_shapeFactor, state.invert) &&
               outputs({0, 1, 2, 3}, 5);
    }
    if (n == 1) {
        ListOfQEL_Geometry3d_ptr const& base = substituteBase(chain, state);
        adaptStripFor1Side(chain[0], m_splitPositions, state.splitPosition, m_splitDefinition, state.splitDefinition);
        takeCentres(1);
        QEL_Surface3d_ptr rectangle;
        if (!QEL_CreationUtils::createDropBlend(chain[0], points[0], normals[0], base, rectangle, triangles,
                                                m_firstDegree, m_crossVariation, m_freeDistribution, m_shapeFactor) ||
            !QEL_CreationUtils::createResultList(rectangle, triangles, patches))
            return false;
        return outputs({0}, 0) && addRectangleGrid(rectangle, state.rectangleGrids) && triangleOutputs(2);
    }
    if (!state.corner)
        return false;
    if (n == 2 && m_single) {
        // The single eye reads the third position of each side: the one at its middle.
        state.splitPosition += 2;
        adaptStripsForNSides(chain, m_splitPositions, state.splitPosition, m_splitDefinition, state.splitDefinition,
                             3);
        state.splitPosition -= 2;
        takeCentres(2);
        return QEL_CreationUtils::createEyeBlend(chain, triangles, m_firstDegree, m_crossVariation,
                                                 m_freeDistribution, m_seamContinuity) &&
               QEL_CreationUtils::createResultList(triangles, patches) && outputs({0, 3}, 0) && triangleOutputs(2);
    }
    if (n == 2) {
        ListOfQEL_Geometry3d_ptr const& base = substituteBase(chain, state);
        adaptStripsFor2Sides(chain, m_splitPositions, state.splitPosition, m_splitDefinition, state.splitDefinition,
                             3);
        takeCentres(2);
        return QEL_CreationUtils::createEyeBlend(chain, points, normals, base, patches, m_firstDegree,
                                                 m_crossVariation, m_freeDistribution, m_shapeFactor) &&
               outputs({0, 1}, 4);
    }
    if (n == 3 && m_single) {
        setUnitLimitWeights(chain);
        state.splitPosition += 3;
        state.splitDefinition += 3;
        takeCentres(1);
        return QEL_CreationUtils::createTriangleBlend(chain, triangles[0], m_firstDegree, m_crossVariation,
                                                     m_freeDistribution) &&
               QEL_CreationUtils::createResultList(triangles[0], patches) && outputs({0}, 0) && triangleOutputs(1);
    }
    if (n == 4 && m_single) {
        setUnitLimitWeights(chain);
        state.splitPosition += 4;
        state.splitDefinition += 4;
        takeCentres(1);
        QEL_Surface3d_ptr surface;
        return QEL_CreationUtils::createRectangleBlend(chain, surface, m_firstDegree, m_secondDegree,
                                                      m_crossVariation, m_freeDistribution) &&
               QEL_CreationUtils::createResultList(surface, patches) && patches.size() > 0 &&
               addStarPoint(patches[0], true, state.starPositions, state.starNormals) &&
               addRectangleGrid(patches[0], state.rectangleGrids);
    }
    ListOfQEL_Geometry3d_ptr const& base = substituteBase(chain, state);
    adaptStripsForNSides(chain, m_splitPositions, state.splitPosition, m_splitDefinition, state.splitDefinition, 1);
    takeCentres(1);
    return QEL_CreationUtils::createStarBlend(chain, points[0], normals[0], base, patches, m_firstDegree,
                                              m_secondDegree, m_crossVariation, m_freeDistribution, m_seamContinuity,
                                              m_curvature ? 2 : m_seamContinuity,
                                              m_curvatureTransition == FirstTransition,
                                              m_curvatureTransition == SecondTransition, m_shapeFactor,
                                              m_balanceFactor) &&
           outputs({0}, n);
}
