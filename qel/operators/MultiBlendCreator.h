#pragma once

#include <cstddef>

#include "qel/foundation/ListOfBool.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/foundation/PointNets.h"
#include "qel/geometry/Curve2d.h"
#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Geometry3d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/3dPoint.h"
#include "qel/operators/GeoBaseOperator.h"
#include "qel/surfacecurves/Strip.h"
#include "qel/topology/Face.h"

/// Fills n-sided holes. The boundary strips (or plain curves) are joined into chains; every closed
/// chain is one hole, filled by the corner-patch builders: a ring for one smooth closed strip, a
/// drop for one strip with a corner, an eye for two strips, a triangle or one rectangle for three
/// or four strips when single is set, else a star of patches around a centre. Per hole it also
/// reports the base face it derived, the patches' control grids and the star points with their
/// normals. A run sets the cross-derivative depths and may reparameterize, replace or give limit
/// weights to the strips of the chains, which are the caller's strip objects.
class QEL_MultiBlendCreator : public QEL_GeoBaseOperator {
public:
    /// Curvature transition of the star fill: the star builder's first (1) or second (2) kind.
    enum CurvatureTransition : int { NoTransition = 0, FirstTransition = 1, SecondTransition = 2 };

    QEL_MultiBlendCreator();
    ~QEL_MultiBlendCreator() override;

    /// The boundary strips (shared); the setters store their values as given.
    void setInputStrips(ListOfQEL_Strip_ptr const& strips) { m_inputStrips = strips; }
    /// Strips are taken as they are, surface curves wrapped in surface-curve strips, any other
    /// curve in a curve-set strip of that curve alone (an empty entry stays empty).
    void setInputCurves(ListOfQEL_Curve3d_ptr const& curves);
    /// The gap within which strips are chained and a chain counts as closed, and the tangent angle
    /// (radians) above which a joint is a corner; defaults 0.01 and 0.017453292519943295 (1 degree).
    void setTolerances(double distance, double angle);
    /// The patch degrees (first; second for the other direction of a star), default 0: the strips
    /// choose.
    ///@{
    void setDegree(std::size_t first, std::size_t second);
    void setDegree(std::size_t degree) { setDegree(degree, degree); }
    ///@}
    /// The continuity where patches of one fill meet: 1 tangent plane (the default), 2 curvature.
    void setSeamContinuity(int continuity) { m_seamContinuity = continuity; }
    /// Whether three or four strips are filled by one triangle or rectangle (true, the default)
    /// rather than a star.
    void setSingle(bool single) { m_single = single; }
    /// Whether the across component of the cross-derivative laws varies with full degree (else the
    /// along component), and the completion mode of the inner points; both default false.
    ///@{
    void setCrossVariation(bool crossVariation) { m_crossVariation = crossVariation; }
    void setFreeDistribution(bool freeDistribution) { m_freeDistribution = freeDistribution; }
    ///@}
    /// Star fill: whether the sectors share curvature at the centre (else the seam continuity), and
    /// whether the base face is derived from the strips when no base geometry is given; both default
    /// false.
    ///@{
    void setCurvature(bool curvature) { m_curvature = curvature; }
    void setBaseGeometrySubstitution(bool substitute) { m_baseGeometrySubstitution = substitute; }
    ///@}
    /// Star fill: the curvature transition (default none), how far the centre lies in (default 1)
    /// and, for an even number of strips, the weight of even against odd spokes (default 1).
    ///@{
    void setCurvatureTransition(CurvatureTransition transition) { m_curvatureTransition = transition; }
    void setShapeFactor(double factor) { m_shapeFactor = factor; }
    void setBalanceFactor(double factor) { m_balanceFactor = factor; }
    ///@}
    /// Per hole in chain order (missing entries: the defaults): whether the fill is inverted (default
    /// false); per strip in chain order, the cross-derivative depth it is given (default: its own);
    /// where and how strips are split; the star centres and their normals (default: estimated); the
    /// base geometry (default: none).
    ///@{
    void setInvert(QEL_ListOfBool const& invert) { m_invert = invert; }
    void setContinuity(QEL_ListOfInt const& continuity) { m_continuity = continuity; }
    void setSplitDefinition(QEL_ListOfInt const& definition) { m_splitDefinition = definition; }
    void setSplitPositions(ListOfQEL_3dPoint const& positions) { m_splitPositions = positions; }
    void setStarPositions(ListOfQEL_3dPoint const& positions) { m_starPositions = positions; }
    void setStarNormals(ListOfQEL_3dVector const& normals) { m_starNormals = normals; }
    void setBaseGeometry(ListOfQEL_Geometry3d_ptr const& base) { m_baseGeometry = base; }
    ///@}

    /// Whether any patch results; a hole whose fill fails contributes nothing.
    bool run() override;

    /// The results of the last run: the patches, the base faces, the patches' control grids, the
    /// star centres with their normals and the hole each star belongs to; empty before a run.
    ///@{
    ListOfQEL_Surface3d_ptr getResult() const { return m_resultSurfaces; }
    ListOfQEL_Face_ptr getResultFaces() const { return m_resultFaces; }
    ListOfMatrixOfQEL_3dPoint getResultRectangleGrids() const { return m_resultRectangleGrids; }
    ListOfTriangleGridOfQEL_3dPoint getResultTriangleGrids() const { return m_resultTriangleGrids; }
    ListOfQEL_3dPoint getResultStarPositions() const { return m_resultStarPositions; }
    ListOfQEL_3dVector getResultStarNormals() const { return m_resultStarNormals; }
    QEL_ListOfSizeType getResultStarHoleIndices() const { return m_resultStarHoleIndices; }
    ///@}

    /// The trimmed base face of one closed chain; the face is left as it was when no surface
    /// results (an empty list or an empty entry among the strips).
    static void getBaseFace(ListOfQEL_Strip_ptr const& strips, double gapTolerance, QEL_Face_ptr& face);
    /// The base surface of one closed chain; the surface is released when none results.
    static void getBaseSurface(ListOfQEL_Strip_ptr const& strips, QEL_Surface3d_ptr& surface);
    /// The four sides of a four-sided fill made from the strips, or no sides and the closest pair
    /// of points across the gap that prevents them.
    static void prepareStrips(ListOfQEL_Strip_ptr const& strips, double maxDist, double maxAngle,
                              ListOfQEL_Strip_ptr& result, ListOfQEL_3dPoint& gapPoints);
    /// What a host shows and hands to the setters for the strips: per hole its side count (0 for a
    /// ring) and invert flag; per strip its hole, continuity with its limits, split definition and
    /// break points; per split position its strip, side and index within the strip; the two
    /// points across the smallest gap. The host's invert flags, continuities, split definitions and
    /// split positions are kept by position where they fit. Nothing changes for no strips or when
    /// the strips cannot be chained.
    static void updateSelection(ListOfQEL_Strip_ptr const& strips, double maxDist, double maxAngle,
                                int defaultContinuity, int defaultSplitDefinition, QEL_ListOfSizeType& sideCounts,
                                QEL_ListOfBool& invert, QEL_ListOfSizeType& holeIndices, QEL_ListOfInt& continuity,
                                QEL_ListOfInt& maxContinuity, QEL_ListOfInt& cornerContinuity,
                                QEL_ListOfInt& splitDefinition, QEL_ListOfSizeType& splitStripIndices,
                                QEL_ListOfSizeType& splitSideIndices, QEL_ListOfSizeType& splitPointIndices,
                                ListOfQEL_3dPoint& splitPositions, ListOfQEL_3dPoint& breakPoints,
                                ListOfQEL_3dPoint& gapPoints);

private:
    friend struct QEL_MultiBlendCreatorTestAccess;

    static void getBaseGeometry(ListOfQEL_Strip_ptr const& strips, QEL_Surface3d_ptr& surface,
                                ListOfQEL_Curve2d_ptr& trims, bool complete);
    /// Reparameterize strips so that their split positions fall at fixed fractions of the domain;
    /// both cursors advance whether or not a strip changed.
    ///@{
    static void adaptStripFor1Ring(QEL_Strip_ptr& strip, ListOfQEL_3dPoint const& positions, std::size_t& posCursor,
                                   QEL_ListOfInt const& definition, std::size_t& defCursor);
    static void adaptStripFor1Side(QEL_Strip_ptr& strip, ListOfQEL_3dPoint const& positions, std::size_t& posCursor,
                                   QEL_ListOfInt const& definition, std::size_t& defCursor);
    static void adaptStripsFor2Sides(ListOfQEL_Strip_ptr& strips, ListOfQEL_3dPoint const& positions,
                                     std::size_t& posCursor, QEL_ListOfInt const& definition, std::size_t& defCursor,
                                     std::size_t step);
    static void adaptStripsForNSides(ListOfQEL_Strip_ptr& strips, ListOfQEL_3dPoint const& positions,
                                     std::size_t& posCursor, QEL_ListOfInt const& definition, std::size_t& defCursor,
                                     std::size_t step);
    ///@}

    /// Entry i becomes the former entry at indices[i]; nothing changes for fewer indices than
    /// entries or an index out of range.
    template <class List>
    static void reorderByIndices(QEL_ListOfSizeType const& indices, List& list)
    {
        const std::size_t n = list.size();
        if (indices.size() < n)
            return;
        for (std::size_t i = 0; i < n; ++i)
            if (indices[i] >= n)
                return;
        const List former(list);
        for (std::size_t i = 0; i < n; ++i)
            list[i] = former[indices[i]];
    }

    struct RunState;
    /// The base list of a fill that may substitute one: the hole's own base face's surface.
    ListOfQEL_Geometry3d_ptr const& substituteBase(ListOfQEL_Strip_ptr const& chain, RunState& state) const;
    /// The patches, grids and star points of one hole into the state; whether the fill succeeded.
    bool fillHole(ListOfQEL_Strip_ptr& chain, RunState& state) const;

    ListOfQEL_Strip_ptr m_inputStrips;
    ListOfQEL_Surface3d_ptr m_resultSurfaces;
    ListOfQEL_Face_ptr m_resultFaces;
    ListOfQEL_3dPoint m_resultStarPositions;
    ListOfQEL_3dVector m_resultStarNormals;
    QEL_ListOfSizeType m_resultStarHoleIndices;
    ListOfTriangleGridOfQEL_3dPoint m_resultTriangleGrids;
    ListOfMatrixOfQEL_3dPoint m_resultRectangleGrids;
    double m_distanceTolerance = 0.01;
    double m_angleTolerance = 0.017453292519943295;
    std::size_t m_firstDegree = 0;
    std::size_t m_secondDegree = 0;
    int m_seamContinuity = 1;
    bool m_single = true;
    bool m_crossVariation = false;
    bool m_freeDistribution = false;
    bool m_curvature = false;
    CurvatureTransition m_curvatureTransition = NoTransition;
    QEL_ListOfBool m_invert;
    double m_shapeFactor = 1.0;
    double m_balanceFactor = 1.0;
    bool m_baseGeometrySubstitution = false;
    QEL_ListOfInt m_continuity;
    QEL_ListOfInt m_splitDefinition;
    ListOfQEL_3dPoint m_splitPositions;
    ListOfQEL_3dPoint m_starPositions;
    ListOfQEL_3dVector m_starNormals;
    ListOfQEL_Geometry3d_ptr m_baseGeometry;
};
