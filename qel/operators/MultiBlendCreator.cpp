/*
 * Sets up the blend creator's lists, turns plain curves into boundary strips and forwards the
 * geometric helpers to free functions in qel_detail. The forwarding methods are static and use no
 * settings of the object, so tolerances, split data and cursors all come from the caller, and
 * results go back through the reference parameters.
 */
#include "qel/operators/MultiBlendCreator.h"

#include "qel/operators/detail/MultiBlendBaseGeometry.h"
#include "qel/operators/detail/MultiBlendStripPreparation.h"
#include "qel/surfacecurves/CurveSetStrip.h"
#include "qel/surfacecurves/SurfaceCurveStrip.h"

// The number given to each list reserves room and adds no entries, so the result lists are still
// empty before a run.
QEL_MultiBlendCreator::QEL_MultiBlendCreator()
    : m_inputStrips(10),
      m_resultSurfaces(10),
      m_resultFaces(10),
      m_resultStarPositions(10),
      m_resultStarNormals(10),
      m_resultStarHoleIndices(10),
      m_resultTriangleGrids(10),
      m_resultRectangleGrids(10),
      m_invert(10),
      m_continuity(10),
      m_splitDefinition(10),
      m_splitPositions(10),
      m_starPositions(10),
      m_starNormals(10),
      m_baseGeometry(10)
{
}

QEL_MultiBlendCreator::~QEL_MultiBlendCreator() = default;

void QEL_MultiBlendCreator::setInputCurves(ListOfQEL_Curve3d_ptr const& curves)
{
    // The strips are gathered in a local list with one entry per curve, so strip i belongs to
    // curve i.
    ListOfQEL_Strip_ptr strips(curves.size());
    for (std::size_t i = 0; i < curves.size(); ++i) {
        QEL_Curve3d_ptr const& curve = curves[i];
        QEL_Strip_ptr strip;
        // The null test has to come first, because the kind tests call through the pointer. An
        // empty curve leaves the strip empty but is still appended, which keeps later indices in
        // step.
        if (curve.IsNull())
            ;
        else if (curve->IsAKindOf("QEL_Strip"))
            strip = QEL_Strip_ptr(curve);
        else if (curve->IsAKindOf("QEL_SurfaceCurve"))
            strip.Create(new QEL_SurfaceCurveStrip(QEL_SurfaceCurve_ptr(curve)));
        else
            strip.Create(new QEL_CurveSetStrip(curve));
        strips.Append(strip);
    }
    // Replaces strips set earlier, whether they came from curves or from setInputStrips.
    m_inputStrips = strips;
}

void QEL_MultiBlendCreator::setTolerances(double distance, double angle)
{
    m_distanceTolerance = distance;
    m_angleTolerance = angle;
}

void QEL_MultiBlendCreator::setDegree(std::size_t first, std::size_t second)
{
    m_firstDegree = first;
    m_secondDegree = second;
}

void QEL_MultiBlendCreator::getBaseFace(ListOfQEL_Strip_ptr const& strips, double gapTolerance, QEL_Face_ptr& face)
{
    qel_detail::getBaseFace(strips, gapTolerance, face);
}

void QEL_MultiBlendCreator::getBaseSurface(ListOfQEL_Strip_ptr const& strips, QEL_Surface3d_ptr& surface)
{
    qel_detail::getBaseSurface(strips, surface);
}

// Delivers the surface together with its trim curves, which are two-dimensional and so lie in the
// surface's parameter plane.
void QEL_MultiBlendCreator::getBaseGeometry(ListOfQEL_Strip_ptr const& strips, QEL_Surface3d_ptr& surface,
                                            ListOfQEL_Curve2d_ptr& trims, bool complete)
{
    qel_detail::getBaseGeometry(strips, surface, trims, complete);
}

void QEL_MultiBlendCreator::prepareStrips(ListOfQEL_Strip_ptr const& strips, double maxDist, double maxAngle,
                                          ListOfQEL_Strip_ptr& result, ListOfQEL_3dPoint& gapPoints)
{
    qel_detail::prepareStrips(strips, maxDist, maxAngle, result, gapPoints);
}

// The strip handle is passed by reference, so the caller may find another strip in it afterwards.
// The cursors are positions in the two lists and carry over from call to call, so calls must
// follow the order in which the lists were filled; leaving one out would give later strips the
// wrong entries.
void QEL_MultiBlendCreator::adaptStripFor1Ring(QEL_Strip_ptr& strip, ListOfQEL_3dPoint const& positions,
                                               std::size_t& posCursor, QEL_ListOfInt const& definition,
                                               std::size_t& defCursor)
{
    qel_detail::adaptStripFor1Ring(strip, positions, posCursor, definition, defCursor);
}

void QEL_MultiBlendCreator::adaptStripFor1Side(QEL_Strip_ptr& strip, ListOfQEL_3dPoint const& positions,
                                               std::size_t& posCursor, QEL_ListOfInt const& definition,
                                               std::size_t& defCursor)
{
    qel_detail::adaptStripFor1Side(strip, positions, posCursor, definition, defCursor);
}

// Takes the whole list of strips, as both sides are adapted in one call, and uses the same running
// cursors as the single-strip versions.
void QEL_MultiBlendCreator::adaptStripsFor2Sides(ListOfQEL_Strip_ptr& strips, ListOfQEL_3dPoint const& positions,
                                                 std::size_t& posCursor, QEL_ListOfInt const& definition,
                                                 std::size_t& defCursor, std::size_t step)
{
    qel_detail::adaptStripsFor2Sides(strips, positions, posCursor, definition, defCursor, step);
}

// The number of sides is not passed separately; it can only come from the list itself, so the list
// must hold exactly the strips of one hole.
void QEL_MultiBlendCreator::adaptStripsForNSides(ListOfQEL_Strip_ptr& strips, ListOfQEL_3dPoint const& positions,
                                                 std::size_t& posCursor, QEL_ListOfInt const& definition,
                                                 std::size_t& defCursor, std::size_t step)
{
    qel_detail::adaptStripsForNSides(strips, positions, posCursor, definition, defCursor, step);
}
