/*
 * Builds and stores the input of a surface swept by profile curves along a rail, and decides when
 * derived data must be rebuilt. The rail comes first, because a profile is accepted only against a
 * valid rail; frame mode, transition and scaling can be set independently of that. Mode setters
 * store their inputs, empty the caches through resetFrames() and then, where the mode has base
 * surfaces or targets, call the prepare methods, which take no arguments and work from the stored
 * members. Stations, profiles and span flags are three parallel lists kept in ascending station
 * order.
 */
#include "qel/surfaces/ProfileSurface.h"

#include <cmath>

#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/utils/ConstructionUtils.h"

QEL_IMPLEMENT_CLASS(QEL_ProfileSurface)
QEL_IMPLEMENT_LIST(QEL_ProfileSurface_ptr)

const QEL_CoordinateSystem3d QEL_ProfileSurface::m_Model;

namespace {
// Marks "no profile" with the second-largest std::size_t value, which no list position reaches. It
// compares greater than every real index, so ordering tests on an index need a separate check for
// it.
constexpr std::size_t NO_INDEX = static_cast<std::size_t>(-2);
// Compared with a squared length, so the shortest accepted vector is about 1.22e-4 long.
constexpr double MIN_VECTOR_LENGTH_SQR = 1.490116119385e-8;

// The handle is tested before it is dereferenced, so an empty one gives false.
bool isSetCurve(QEL_NurbsCurve3d_ptr const& curve) { return curve.IsValid() && curve->isValid(); }

// Domain lengths compared as whole numbers: length + 0.5 truncated.
bool sameRoundedLength(QEL_Interval const& a, QEL_Interval const& b)
{
    // Adding 0.5 and truncating rounds to the nearest whole number: lengths 1.6 and 2.4 become 2.1
    // and 2.9, both truncated to 2, and match, while 2.4 and 2.5 become 2 and 3 and do not,
    // although they are closer together.
    const double la = a.getLength() + 0.5;
    const double lb = b.getLength() + 0.5;
    // Two infinite lengths would compare equal below, so lengths that are not finite are turned
    // away first.
    if (!std::isfinite(la) || !std::isfinite(lb))
        return false;
    return std::trunc(la) == std::trunc(lb);
}
} // namespace

// Starts without rail or profiles. Together with the defaults in the class this gives the parallel
// mode with y as the fixed direction and the local transition.
QEL_ProfileSurface::QEL_ProfileSurface()
    : m_referenceProfileIndex(NO_INDEX),
      m_touchParameter(QEL_UNSET),
      m_referenceVector(QEL_3dVector::ZAxis),
      m_fixedDirection(QEL_3dVector::YAxis),
      m_touchVector(QEL_3dVector::Zero)
{
}

QEL_ProfileSurface::QEL_ProfileSurface(const QEL_ProfileSurface& other) : QEL_Surface3d(other)
{
    // The base part is copied by the base constructor; copyFrom() covers just the members of this
    // class.
    copyFrom(other);
}

QEL_ProfileSurface& QEL_ProfileSurface::operator=(const QEL_ProfileSurface& other)
{
    // Without this test a self-assignment would still run copyFrom() and throw away the object's
    // own caches.
    if (this != &other) {
        QEL_Surface3d::operator=(other);
        copyFrom(other);
    }
    return *this;
}

QEL_ProfileSurface::~QEL_ProfileSurface() = default;

// Shared by the copy constructor and the assignment, so a field added to the class has to be
// either copied or reset here, or copies will silently differ from their source. Handles are
// assigned, not cloned, so source and copy refer to the same curves and surfaces.
void QEL_ProfileSurface::copyFrom(const QEL_ProfileSurface& other)
{
    m_railCurve = other.m_railCurve;
    m_railDomain = other.m_railDomain;
    m_profiles = other.m_profiles;
    m_profileParameters = other.m_profileParameters;
    m_profileSpanFlags = other.m_profileSpanFlags;
    m_spanAtStart = other.m_spanAtStart;
    m_spanAtEnd = other.m_spanAtEnd;
    m_referenceProfileIndex = other.m_referenceProfileIndex;
    m_touchProfile = other.m_touchProfile;
    m_touchParameter = other.m_touchParameter;
    m_fixedTouchPoint = other.m_fixedTouchPoint;
    m_railClosureTolerance = other.m_railClosureTolerance;
    m_railAngleTolerance = other.m_railAngleTolerance;
    m_railSpeedRatio = other.m_railSpeedRatio;
    m_uniAngle = other.m_uniAngle;
    m_knotMerging = other.m_knotMerging;
    m_knotMergingTolerance = other.m_knotMergingTolerance;
    m_shortEdgeTolerance = other.m_shortEdgeTolerance;
    m_frameMode = other.m_frameMode;
    m_referenceVector = other.m_referenceVector;
    m_useFixedDirection = other.m_useFixedDirection;
    m_fixedDirection = other.m_fixedDirection;
    m_baseSurfaces = other.m_baseSurfaces;
    m_targetCurve = other.m_targetCurve;
    m_targetSurfaces = other.m_targetSurfaces;
    m_transition = other.m_transition;
    m_scalingFlag = other.m_scalingFlag;
    m_scalingDimension = other.m_scalingDimension;

    // Prepared data are copied with the configuration they were computed from, so the copy need
    // not sample or solve again.
    m_baseSurfaceFlipped = other.m_baseSurfaceFlipped;
    m_railSampleParameters = other.m_railSampleParameters;
    m_railSamplePoints = other.m_railSamplePoints;
    m_baseSurfaceIndices = other.m_baseSurfaceIndices;
    m_baseSurfaceParameters = other.m_baseSurfaceParameters;
    m_targetSurfaceIndices = other.m_targetSurfaceIndices;
    m_targetSurfaceParameters = other.m_targetSurfaceParameters;
    m_targetCurveParameters = other.m_targetCurveParameters;
    m_transformationData = other.m_transformationData;
    m_targetCurveSampleParameters = other.m_targetCurveSampleParameters;
    m_targetCurveSamplePoints = other.m_targetCurveSamplePoints;
    m_targetSurfaceSampleParameters[0] = other.m_targetSurfaceSampleParameters[0];
    m_targetSurfaceSampleParameters[1] = other.m_targetSurfaceSampleParameters[1];
    m_targetSurfaceSamplePoints = other.m_targetSurfaceSamplePoints;

    // The touch caches are rebuilt with the local profiles; the scratch goes with them.
    m_frameTouchProfile = QEL_NurbsCurve3d_ptr();
    // resetFrames() leaves the touch vector and angle alone, so an assignment has to clear them
    // here or the target would keep its earlier values.
    m_touchVector = QEL_3dVector::Zero;
    m_touchAngle = 0.0;
    m_touchRevolution = QEL_RevolutionSurface_ptr();
    m_touchRevolutionParameters[0].RemoveAll(false);
    m_touchRevolutionParameters[1].RemoveAll(false);
    m_touchRevolutionPoints = MatrixOfQEL_3dPoint();
    m_touchCircle = QEL_CurveOnSurface3d_ptr();
    m_touchCirclePoints.RemoveAll(false);
    m_targetCurveLocalPoints.RemoveAll(false);
    m_frameSurface = QEL_NurbsSurface3d_ptr();
    resetFrames();
}

// Returns the copy through the base handle. It shares curves and surfaces with this object and
// begins with empty caches.
QEL_Geometry_ptr QEL_ProfileSurface::clone() const
{
    QEL_Geometry_ptr copy;
    copy.Create(new QEL_ProfileSurface(*this));
    return copy;
}

// Tests presence only: a handle must be set and a list must not be empty, but the curves and
// surfaces themselves are not checked. For example, SLIDE_CURVE with a target curve and base
// surfaces but no touch profile gives false.
bool QEL_ProfileSurface::hasModeInputs() const
{
    const bool target = m_targetCurve.IsValid();
    const bool targets = m_targetSurfaces.size() > 0;
    const bool bases = m_baseSurfaces.size() > 0;
    const bool touch = m_touchProfile.IsValid();
    switch (m_frameMode) {
    case PARALLEL_OR_VECTOR:
    case NATIVE:
        return true;
    case NORMAL:
        return bases;
    case CURVE:
        return target;
    case ROTATE_CURVE:
        return target && touch;
    case ROTATE_SURFACE:
        return targets && touch;
    case SLIDE_CURVE:
        return target && bases && touch;
    case SLIDE_SURFACE:
        return targets && bases && touch;
    // The mode is stored as a plain int, so a value outside the enum can arrive here and counts as
    // lacking its inputs.
    default:
        return false;
    }
}

// Const because it touches nothing but mutable caches. Configuration and prepared data stay, so
// whatever is dropped here can be derived again from them.
void QEL_ProfileSurface::resetFrames() const
{
    m_frames.RemoveAll(false);
    m_frameProfiles.RemoveAll(false);
    if (m_frameSurface.IsValid() && m_frameSurface->isValid())
        m_frameSurface = QEL_NurbsSurface3d_ptr();
    // The touch data belong to the local profiles and go with them.
    m_frameTouchProfile = QEL_NurbsCurve3d_ptr();
    m_touchRevolution = QEL_RevolutionSurface_ptr();
    m_touchCircle = QEL_CurveOnSurface3d_ptr();
    m_touchRevolutionParameters[0].RemoveAll(false);
    m_touchRevolutionParameters[1].RemoveAll(false);
    m_touchRevolutionPoints = MatrixOfQEL_3dPoint();
    m_touchCirclePoints.RemoveAll(false);
}

void QEL_ProfileSurface::prepareRailCurve()
{
    QEL_ListOfDouble parameters;
    ListOfQEL_3dPoint points;
    QEL_ConstructionUtils::getDiscretization(m_railCurve, parameters, points, nullptr, QEL_ConstructionUtils::MinSize,
                                             0, 0);
    // Samples are paired by index, so lists of different length are useless together and both are
    // emptied. The members are written only after this check.
    if (parameters.size() != points.size()) {
        parameters.RemoveAll(false);
        points.RemoveAll(false);
    }
    m_railSampleParameters = parameters;
    m_railSamplePoints = points;
}

// An empty or invalid rail leaves the present one in place. The member is assigned before
// prepareRailCurve(), which samples m_railCurve, and the u domain goes back to the whole domain of
// the new rail.
void QEL_ProfileSurface::setRailCurve(QEL_Curve3d_ptr const& rail)
{
    if (!rail.IsValid() || !rail->isValid())
        return;
    m_railCurve = rail;
    m_railDomain = rail->getDomain();
    prepareRailCurve();
    resetFrames();
}

void QEL_ProfileSurface::setProfile(QEL_NurbsCurve3d_ptr const& profile, double station, bool spanFlag)
{
    if (!hasValidRail() || !isSetCurve(profile))
        return;
    // Stations are checked against the rail's own domain, not m_railDomain, which may cover
    // another range.
    const QEL_Interval domain = m_railCurve->getDomain();
    const double snap = m_railCurve->getParameterSnapTolerance();
    if (!std::isfinite(station) || !domain.contains(station, snap))
        return;
    domain.ropeValue(station);

    const std::size_t count = m_profiles.size();
    if (count == 0) {
        m_profiles.Append(profile);
        m_profileParameters.Append(station);
        m_profileSpanFlags.Append(spanFlag);
        // The first profile becomes the reference; the index then follows that profile through
        // later insertions.
        m_referenceProfileIndex = 0;
        resetFrames();
        return;
    }

    std::size_t match = NO_INDEX;
    for (std::size_t i = 0; i < count && match == NO_INDEX; ++i) {
        // The first station within the snap tolerance wins, and the loop ends as soon as one is
        // found.
        if (std::fabs(m_profileParameters[i] - station) <= snap)
            match = i;
    }
    // Start and end of a closed rail are the same place, so a profile at one end is replaced by
    // one given for the other. On a domain from 0 to 10 with stations 0 and 6, station 10 matches
    // index 0, whose stored station stays 0. Looking at the first and last entries is enough
    // because the stations ascend.
    if (match == NO_INDEX && m_railCurve->isClosed(m_railClosureTolerance)) {
        const double start = domain.getMin();
        const double end = domain.getMax();
        if (std::fabs(station - start) <= snap && std::fabs(m_profileParameters[count - 1] - end) <= snap)
            match = count - 1;
        else if (std::fabs(station - end) <= snap && std::fabs(m_profileParameters[0] - start) <= snap)
            match = 0;
    }

    // A lone profile can be replaced by one of any domain length, since no other profile has to
    // agree with it. In every other case the new length is compared with that of the first
    // profile.
    if (count == 1 && match != NO_INDEX) {
        m_profiles[match] = profile;
    } else if (m_profiles[0].IsValid() && sameRoundedLength(profile->getDomain(), m_profiles[0]->getDomain())) {
        if (match != NO_INDEX) {
            m_profiles[match] = profile;
        } else {
            // Inserts before the first larger station, or at the end when there is none. With
            // stations 0, 4 and 10, station 2 goes to index 1 and station 7 to index 2. All three
            // lists take the same position, which keeps them parallel.
            std::size_t at = count;
            for (std::size_t i = 0; i < count; ++i) {
                if (m_profileParameters[i] > station) {
                    at = i;
                    break;
                }
            }
            m_profiles.InsertAt(at, profile);
            m_profileParameters.InsertAt(at, station);
            m_profileSpanFlags.InsertAt(at, spanFlag);
            // An insertion at or before the reference moves it up by one: with the reference at 0,
            // a new profile at index 0 makes it 1, while one at index 1 leaves it. The NO_INDEX
            // test is needed because every position is below that value and the marker would
            // otherwise be incremented.
            if (at <= m_referenceProfileIndex && m_referenceProfileIndex != NO_INDEX)
                ++m_referenceProfileIndex;
        }
    }
    resetFrames();
}

// A zero vector switches the fixed direction off. The caches are not emptied here; the calling
// mode setters do that.
void QEL_ProfileSurface::setDirection(QEL_3dVector const& direction)
{
    m_useFixedDirection = direction != QEL_3dVector::Zero;
    m_fixedDirection = direction;
}

// Stores inputs only. Each caller adds its own targets or base surfaces before it empties the
// caches and prepares.
void QEL_ProfileSurface::setTouchMode(int mode, QEL_NurbsCurve3d_ptr const& touch, double t, bool fixedPoint,
                                      QEL_3dVector const& direction)
{
    setDirection(direction);
    m_frameMode = mode;
    m_touchProfile = touch;
    m_touchParameter = t;
    m_fixedTouchPoint = fixedPoint;
}

void QEL_ProfileSurface::setParallelMode()
{
    // This flag alone separates the parallel mode from the vector mode, as both use
    // PARALLEL_OR_VECTOR.
    m_useFixedDirection = true;
    m_frameMode = PARALLEL_OR_VECTOR;
    resetFrames();
}

void QEL_ProfileSurface::setVectorMode(QEL_3dVector const& v)
{
    const double lengthSqr = v.LengthSqr();
    // Written as a negated "greater than" so that a NaN length is rejected too. A length of 1e-4
    // squares to 1e-8 and is ignored; 2e-4 squares to 4e-8 and passes. A rejected vector leaves
    // mode and caches untouched.
    if (!(lengthSqr > MIN_VECTOR_LENGTH_SQR) || !std::isfinite(lengthSqr) || v == QEL_3dVector::Unset)
        return;
    m_useFixedDirection = false;
    m_frameMode = PARALLEL_OR_VECTOR;
    m_referenceVector = v;
    resetFrames();
}

void QEL_ProfileSurface::setNativeMode(QEL_3dVector const& direction)
{
    setDirection(direction);
    m_frameMode = NATIVE;
    resetFrames();
}

void QEL_ProfileSurface::setNormalMode(ListOfQEL_Surface3d_ptr const& bases, QEL_3dVector const& direction)
{
    setDirection(direction);
    m_frameMode = NORMAL;
    m_baseSurfaces = bases;
    resetFrames();
    // Runs last because it finds the base surfaces in m_baseSurfaces rather than in an argument.
    prepareProjection();
}

void QEL_ProfileSurface::setCurveMode(QEL_Curve3d_ptr const& target, QEL_3dVector const& direction)
{
    setDirection(direction);
    m_frameMode = CURVE;
    m_targetCurve = target;
    resetFrames();
    prepareTargetCurve();
}

void QEL_ProfileSurface::setRotateCurveMode(QEL_Curve3d_ptr const& target, QEL_NurbsCurve3d_ptr const& touch,
                                            double t, bool fixedPoint, QEL_3dVector const& reference,
                                            QEL_3dVector const& direction)
{
    setTouchMode(ROTATE_CURVE, touch, t, fixedPoint, direction);
    m_targetCurve = target;
    m_referenceVector = reference;
    resetFrames();
    prepareTargetCurve();
}

void QEL_ProfileSurface::setRotateSurfaceMode(ListOfQEL_Surface3d_ptr const& targets,
                                              QEL_NurbsCurve3d_ptr const& touch, double t, bool fixedPoint,
                                              QEL_3dVector const& reference, QEL_3dVector const& direction)
{
    setTouchMode(ROTATE_SURFACE, touch, t, fixedPoint, direction);
    m_targetSurfaces = targets;
    m_referenceVector = reference;
    resetFrames();
    prepareTargetSurfaces();
}

void QEL_ProfileSurface::setSlideCurveMode(QEL_Curve3d_ptr const& target, ListOfQEL_Surface3d_ptr const& bases,
                                           QEL_NurbsCurve3d_ptr const& touch, double t, bool fixedPoint,
                                           QEL_3dVector const& direction)
{
    setTouchMode(SLIDE_CURVE, touch, t, fixedPoint, direction);
    m_targetCurve = target;
    m_baseSurfaces = bases;
    resetFrames();
    // The projection comes before the target: in the slide modes a rail sample inserted while
    // solving targets also goes into the base-surface lists, which must match the rail samples by
    // then.
    prepareProjection();
    prepareTargetCurve();
}

void QEL_ProfileSurface::setSlideSurfaceMode(ListOfQEL_Surface3d_ptr const& targets,
                                             ListOfQEL_Surface3d_ptr const& bases, QEL_NurbsCurve3d_ptr const& touch,
                                             double t, bool fixedPoint, QEL_3dVector const& direction)
{
    setTouchMode(SLIDE_SURFACE, touch, t, fixedPoint, direction);
    m_targetSurfaces = targets;
    m_baseSurfaces = bases;
    resetFrames();
    prepareProjection();
    prepareTargetSurfaces();
}

void QEL_ProfileSurface::setModeTransition(int transition)
{
    m_transition = transition;
    // With fewer than two profiles there is nothing to blend, so the cached frames do not depend
    // on the transition and are kept.
    if (m_profiles.size() >= 2)
        resetFrames();
}

void QEL_ProfileSurface::setLinearTransition() { setModeTransition(LINEAR); }

void QEL_ProfileSurface::setLocalTransition() { setModeTransition(LOCAL); }

void QEL_ProfileSurface::setSpanTransition(bool atStart, bool atEnd)
{
    // The end flags are stored before the transition is set, and they survive a later change to
    // another transition.
    m_spanAtStart = atStart;
    m_spanAtEnd = atEnd;
    setModeTransition(SPAN);
}

void QEL_ProfileSurface::setGlobalTransition() { setModeTransition(GLOBAL); }

void QEL_ProfileSurface::setTolerances(double closure, double angle, double speedRatio)
{
    m_railClosureTolerance = closure;
    m_railAngleTolerance = angle;
    m_railSpeedRatio = speedRatio;
}

void QEL_ProfileSurface::setUniAngle(double angle) { m_uniAngle = angle; }

void QEL_ProfileSurface::setKnotMerging(bool on, double tolerance)
{
    m_knotMerging = on;
    // A negative or NaN tolerance keeps the previous one, so (true, -1.0) switches merging on with
    // the tolerance already stored.
    if (tolerance >= 0.0)
        m_knotMergingTolerance = tolerance;
}

void QEL_ProfileSurface::setShortEdgeTolerance(double tol) { m_shortEdgeTolerance = tol; }

namespace {
// Tells whether the scaling settings affect the cached frames: in CURVE regardless of the touch
// point, in ROTATE_CURVE and SLIDE_CURVE only with a fixed one.
bool scalesFrame(int mode, bool fixedTouchPoint)
{
    return mode == QEL_ProfileSurface::CURVE ||
           ((mode == QEL_ProfileSurface::ROTATE_CURVE || mode == QEL_ProfileSurface::SLIDE_CURVE) && fixedTouchPoint);
}
} // namespace

void QEL_ProfileSurface::setScalingFlag(bool on)
{
    m_scalingFlag = on;
    // In the other modes the flag is just stored. A later switch to a scaling mode empties the
    // caches itself, so the new value is picked up then.
    if (scalesFrame(m_frameMode, m_fixedTouchPoint))
        resetFrames();
}

void QEL_ProfileSurface::setScalingDimension(int dimension)
{
    m_scalingDimension = dimension;
    if (scalesFrame(m_frameMode, m_fixedTouchPoint))
        resetFrames();
}
