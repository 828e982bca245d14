#pragma once

#include <cstddef>
#include <vector>

#include "qel/curves/PolylineCurve2d.h"
#include "qel/foundation/ListOfBool.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/foundation/MatrixOfDouble.h"
#include "qel/foundation/PointNets.h"
#include "qel/geometry/Curve2d.h"
#include "qel/geometry/Geometry3d.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/GeoBaseOperator.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfacecurves/Strip.h"
#include "qel/surfacecurves/SurfaceCurve.h"

namespace qel_detail {
class FilletContactMemo;
}

/// A rolling-ball fillet between two sets of surfaces and faces. The ball positions (stations) are
/// computed lazily into parallel caches, once per change of the inputs, radius or side: a march
/// along the channel in which the ball touches both sets, then a refinement that places stations
/// on surface changes, face boundaries and seams and evens and thins them.
/// The host's surfaces are re-parameterised (and their faces' trims re-mapped) in place when a set
/// is taken in. Set indices other than 0 and 1 are ignored. The progress list stays empty.
/// Changing the sets, the radius or a side drops every station list at once, so the lists always
/// have one length.
class QEL_FilletSurfaceCreator : public QEL_GeoBaseOperator {
public:
    /// The cross-section shape, used by number (0 to 8); other values are stored unchanged.
    enum FilletType : int {
        Line = 0,
        Corner = 1,
        Sampled = 2,
        Arc = 3,
        Conic = 4,
        TangentCubic = 5,
        CurvatureCubic = 6,
        Blend = 7,
        Quartic = 8
    };

    /// No input sets and no radius (run fails until both sets and a radius are given); cross
    /// section Sampled, continuity 1, deviation tolerance 0.001, at most 100 spine segments,
    /// shape 0.2, smoothing factor 0.1, rho weight 1 (rho 0.5); no set inverted, trimmed, matched
    /// or enlarged.
    QEL_FilletSurfaceCreator();
    ~QEL_FilletSurfaceCreator() override;

    /// The radius of the rolling ball, in model units (no default: unset until given). A change
    /// drops the computed ball positions.
    void setBallRadius(double r);
    /// The continuity of the fillet along its spine, whose knot vector gets the degree
    /// continuity + 1; default 1.
    void setContinuity(int c) { continuity = c; }
    /// The largest deviation allowed between a matched fillet side and its set; default 0.001.
    void setDeviationTolerance(double d) { deviationTolerance = d; }
    /// values[0] the spine start, values[1] its end; a null pointer changes nothing.
    void setEnlarging(int set, bool const* values);
    /// The cross-section shape; default Sampled (Arc gives the circular rolling-ball section).
    void setFilletType(FilletType t) { filletType = t; }
    /// Surfaces and faces are taken; empty pointers and other elements are skipped.
    void setInputSet(int set, ListOfQEL_Geometry3d_ptr const& elements);
    /// Rolls the ball on the other side of set 0 or 1 (default false: the side the normals point
    /// to). A change drops the computed ball positions.
    void setInvert(int set, bool b);
    /// Aligns the fillet's side to set 0 or 1 exactly and refines the spine until the deviation
    /// tolerance is met; default false.
    void setMatching(int set, bool b);
    /// The most spans the spine may get while it is refined; default 100.
    void setMaxNSegments(size_t n) { maxNSegments = n; }
    /// Only 0.001 <= r <= 0.999 is taken, as the middle weight r / (1 - r).
    void setRho(double r);
    /// The shape factor of the Quartic cross section; default 0.2.
    void setShape(double s) { shape = s; }
    /// The smoothing weight of the surface fit; default 0.1.
    void setSmoothingFactor(double s) { smoothingFactor = s; }
    /// Trims the elements of set 0 or 1 along the fillet's contact line after a successful run
    /// (getResultSet gives them); default false.
    void setTrim(int set, bool b);

    /// False while the fillet surface cannot be built; the stations are evaluated first.
    bool run() override;

    /// A copy of the spine curve of the last run; empty when it built none.
    QEL_NurbsCurve3d_ptr getCurve();
    /// The largest distance of the fillet's side from set 0 or 1 measured by the last run, with
    /// its points through the non-null outputs; the unset value for another set or when the run
    /// measured nothing.
    double getMaxDeviation(int set, QEL_3dPoint* onResult, QEL_3dPoint* onInput) const;
    /// The ball centres of the stations, and the contact points on one set (empty for a set
    /// other than 0 and 1).
    ///@{
    ListOfQEL_3dPoint getPolygon();
    ListOfQEL_3dPoint getPolygon(int set);
    ///@}
    /// The fillet surface of the last run; empty when it failed.
    ListOfQEL_Surface3d_ptr getResult() { return result; }
    /// The elements of a trimmed set after the last run, trimmed faces in place of the elements
    /// cut; empty for a set not trimmed, and out untouched for a set other than 0 and 1.
    void getResultSet(int set, ListOfQEL_Geometry3d_ptr& out) const;
    /// The reference point of one set and an arrow along its normal; a point that is not Unset is
    /// a pick that moves the reference onto the nearest surface of the set.
    void getInputSetInfo(int set, QEL_3dPoint& point, QEL_3dVector& vector);
    /// The seed search over both sets: points and vectors are arrays of two; points are picks in
    /// (Unset for none) and reference points out, vectors arrows towards the ball.
    void getInputSetInfo(QEL_3dPoint* const points, QEL_3dVector* const vectors);

    /// Read-back of settings and station data for hosts and tests.
    ///@{
    double getBallRadius() const { return ballRadius; }
    double getRhoWeight() const { return rhoWeight; }
    bool getInvert(int set) const { return validSet(set) && invert[set]; }
    bool getAutoFlip(int set) const { return validSet(set) && autoFlip[set]; }
    bool isSpineClosed() const { return spineClosed; }
    QEL_ListOfDouble getStationParameters() const { return stationParameters; }
    QEL_ListOfBool getStationOnBorder(int set) const;
    QEL_ListOfSizeType getStationSurfaceIndices(int set) const;
    ///@}
    /// The accepted elements of a set and their surfaces, and a face's sampled outer loop (empty
    /// for a surface or a face with a trivial outer loop).
    ///@{
    ListOfQEL_Geometry3d_ptr getInputSet(int set) const;
    ListOfQEL_Surface3d_ptr getSetSurfaces(int set) const;
    QEL_PolylineCurve2d_ptr getBoundaryPolyline(int set, size_t index) const;
    ///@}

private:
    /// One ball position: the running state of the solver and one entry of the station caches.
    struct Station {
        double parameter = 0.0;
        QEL_3dPoint centre = QEL_3dPoint::Unset;
        QEL_3dVector direction = QEL_3dVector::Unset;
        size_t surface[2] = {0, 0};
        QEL_2dPoint uv[2] = {QEL_2dPoint::Unset, QEL_2dPoint::Unset};
        QEL_3dPoint point[2] = {QEL_3dPoint::Unset, QEL_3dPoint::Unset};
        QEL_3dVector normal[2] = {QEL_3dVector::Unset, QEL_3dVector::Unset};
        bool flipped[2] = {false, false};
        bool onBorder[2] = {false, false};
    };
    static constexpr int NO_FIXED_SET = 2147483646;

    static bool validSet(int set) { return set == 0 || set == 1; }
    void takeFace(int set, QEL_Geometry3d_ptr const& element);
    void evaluateInputSetInfo(int set) const;
    /// Moves the reference of a set onto the nearest point of its surfaces; false when none.
    bool pickReference(int set, QEL_3dPoint const& point) const;

    /// One ball position; memos, when given, are two (one for each set) that the contact
    /// searches are asked through.
    bool evaluateNext(double radius, bool const keepSurface[2], size_t surfaceIndex[2],
                      QEL_2dPoint contactParameter[2], QEL_3dPoint contactPoint[2], QEL_3dVector contactNormal[2],
                      bool flipped[2], bool onBorder[2], QEL_3dPoint& centre, QEL_3dVector& direction,
                      int fixedSet, QEL_SurfaceSide fixedSide, qel_detail::FilletContactMemo* memos = nullptr) const;
    bool getFilletInfo(double t, QEL_3dPoint& centre, QEL_3dVector& direction, QEL_2dPoint contactParameter[2],
                       QEL_3dPoint contactPoint[2], QEL_3dVector contactNormal[2],
                       QEL_Surface3d_ptr surface[2]) const;
    void evaluateFilletInfo() const;

    /// The solver on a station record (its parameter untouched).
    bool solve(Station& s, bool keep0, bool keep1, int fixedSet = NO_FIXED_SET,
               QEL_SurfaceSide fixedSide = QEL_SIDE_NONE) const;
    /// Marches one way (+1 forward, -1 backward) from the end station of that side.
    void march(int sense) const;
    /// Whether a border contact of the set lies on another surface of it too (a shared edge, where
    /// the march goes on).
    bool continuesOnAnother(int set, Station const& s) const;
    /// Steps after the march: final parameters, stations at surface changes, borders and seams,
    /// evening and thinning.
    ///@{
    void assignFinalParameters() const;
    void refineCrossings(int set) const;
    void cutAtBorderStations() const;
    void rotateClosedSpine() const;
    void redistribute() const;
    void thin() const;
    void refineSharpTurns() const;
    ///@}
    /// Appends copies of stations 1 to j with continued parameters and removes the first count.
    void rotateBy(size_t j, size_t count) const;

    /// The cross-section degree of a type; 0 for a value outside the enumeration.
    static size_t crossDegree(int type);
    /// One row of cross-section points at a ball position (and the weights of types 3 and 4).
    void getCrossPoints(QEL_3dPoint const centre, QEL_3dVector const direction, QEL_2dPoint const contactParameter[2],
                        QEL_3dPoint const contactPoint[2], QEL_Surface3d_ptr const surface[2],
                        QEL_ListOfDouble const& crossParameters, ListOfQEL_3dPoint& crossPoints,
                        QEL_ListOfDouble& crossWeights) const;
    /// The surface run's steps.
    void addEndSamples(QEL_ListOfDouble& samples) const;
    /// The row at spine parameter t: station *k when it sits there (k then advances), else the
    /// lookup. False when a point or weight is not finite.
    bool crossRow(double t, size_t* k, QEL_ListOfDouble const& crossParams, ListOfQEL_3dPoint& points,
                  QEL_ListOfDouble& weights, QEL_3dPoint& centre) const;
    /// The fillet surface fitted to the net of cross-section rows; false when the fit fails.
    bool fitSurface(MatrixOfQEL_3dPoint const& net, QEL_MatrixOfDouble const& netWeights,
                    QEL_ListOfDouble const& samples, QEL_ListOfDouble const& crossParams,
                    QEL_KnotVector const& spineKnots, QEL_KnotVector const& crossKnots, int seam,
                    QEL_Surface3d_ptr& surface) const;
    /// A NURBS surface whose control points and weights are finite.
    static bool finiteSurface(QEL_Surface3d_ptr const& surface);
    /// The largest distance of each side of the fillet surface from its set, and where.
    void measureDeviations(QEL_Surface3d_ptr const& surface, QEL_KnotVector const& spineKnots, int seam);
    /// Inserts one spine knot near the largest deviation of a set, with its sample row.
    bool refineAtDeviation(int s, QEL_KnotVector& spineKnots, QEL_ListOfDouble& samples,
                           QEL_ListOfDouble const& crossParams, MatrixOfQEL_3dPoint& net,
                           QEL_MatrixOfDouble& netWeights) const;

    /// Side matching and trimming: a stretch of the spine along which a set's contact stays on one
    /// surface, between border stations.
    struct ContactRun {
        QEL_Interval interval;
        size_t surface;
        QEL_2dPoint endHint;
    };
    void collectContactRuns(int s);
    /// The side curve over the run's surface; baseKnots receives the trimmed side curve's knots.
    QEL_SurfaceCurve_ptr makeContactCurve(int s, size_t run, QEL_Curve3d_ptr const& side, bool startFlag,
                                          bool endFlag, QEL_KnotVector& baseKnots) const;
    /// Side matching and trimming steps.
    ///@{
    QEL_Strip_ptr sideStrip(int s, QEL_Surface3d_ptr const& surface) const;
    void alignSidesToSets(QEL_Surface3d_ptr& surface, size_t stretch) const;
    void trimInputSets(QEL_Surface3d_ptr const& surface);
    void cutAlongRun(int s, size_t run, QEL_Surface3d_ptr const& fillet, QEL_Curve3d_ptr const& side, bool startFlag,
                     bool endFlag, bool closedSingle);
    ///@}

    size_t stationCount() const { return stationCentres.size(); }
    Station station(size_t i) const;
    void writeStation(size_t i, Station const& s) const;
    void insertStation(size_t i, Station const& s) const;
    void removeStation(size_t i) const;
    void clearStations() const;
    /// The boxes of the set surfaces, taken when an evaluation starts.
    void refreshBoxes() const;
    /// Whether station i lies on a border of either set.
    bool onAnyBorder(size_t i) const { return stationOnBorder[0][i] || stationOnBorder[1][i]; }

    ListOfQEL_Geometry3d_ptr inputSets[2];
    ListOfQEL_Geometry3d_ptr resultSets[2];
    ListOfQEL_Surface3d_ptr setSurfaces[2];
    ListOfQEL_Curve2d_ptr boundaryCurves[2];
    ListOfQEL_PolylineCurve2d_ptr boundaryPolylines[2];
    ListOfQEL_CurveOnSurface3d_ptr boundaryCurvesOnSurface[2];
    bool invert[2] = {false, false};
    bool trim[2] = {false, false};
    double ballRadius = QEL_UNSET;
    double smoothingFactor = 0.1;
    FilletType filletType = Sampled;
    int continuity = 1;
    bool matching[2] = {false, false};
    bool enlarging[2][2] = {{false, false}, {false, false}};
    double shape = 0.2;
    double rhoWeight = 1.0;
    double deviationTolerance = 0.001;
    size_t maxNSegments = 100;
    ListOfQEL_Surface3d_ptr result;
    double maxDeviation[2] = {QEL_UNSET, QEL_UNSET};
    double deviationParameter[2] = {QEL_UNSET, QEL_UNSET};
    QEL_3dPoint deviationPointOnInput[2] = {QEL_3dPoint::Origin, QEL_3dPoint::Origin};
    QEL_3dPoint deviationPointOnResult[2] = {QEL_3dPoint::Origin, QEL_3dPoint::Origin};
    mutable size_t referenceIndex[2] = {(size_t)-2, (size_t)-2};
    mutable QEL_2dPoint referenceParameter[2] = {QEL_2dPoint::Unset, QEL_2dPoint::Unset};
    mutable QEL_3dPoint referencePoint[2] = {QEL_3dPoint::Unset, QEL_3dPoint::Unset};
    mutable QEL_3dVector referenceNormal[2] = {QEL_3dVector::Unset, QEL_3dVector::Unset};
    bool autoFlip[2] = {false, false};
    mutable double setSize[2] = {QEL_UNSET, QEL_UNSET};
    mutable bool spineClosed = false;
    QEL_NurbsCurve3d_ptr spineCurve;
    mutable QEL_ListOfDouble stationParameters;
    mutable ListOfQEL_3dPoint stationCentres;
    mutable ListOfQEL_3dVector stationDirections;
    mutable QEL_ListOfSizeType stationSurfaceIndices[2];
    mutable ListOfQEL_2dPoint stationContactParameters[2];
    mutable ListOfQEL_3dPoint stationContactPoints[2];
    mutable ListOfQEL_3dVector stationContactNormals[2];
    mutable QEL_ListOfBool stationFlipped[2];
    mutable QEL_ListOfBool stationOnBorder[2];
    mutable std::vector<QEL_BoundingBox3d> surfaceBoxes[2];
    std::vector<ContactRun> contactRuns[2];
};
