#pragma once

#include <cstddef>
#include <cstdint>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"

class QEL_Geometry_ptr;

namespace qel_detail {

/// The planar and the space polyline curve, written once: a polyline of its own plus one
/// parameter per vertex, linear between consecutive vertices and C0 at every inner vertex. T
/// names the dimension:
///   Interface, Self, SelfPtr, Polyline, PolylinePtr, Point, Vector, PointList, Box, Trafo,
///   NurbsPtr, Nurbs, dimension,
///   ARTIFICIAL_RATIO_TOLERANCE  how far a parameter may sit from where straight motion puts it
///                               for its vertex to count as artificial (2D 1e-4, 3D 1e-3).
/// The core evaluator (evaluate2d / evaluate3d) is the concrete class's, calling evaluate.
///
/// A valid curve has as many parameters as vertices, a valid polyline and finite, strictly
/// increasing parameters. Edits that take a parameter from the caller keep it more than twice
/// the snap tolerance from its neighbours and refuse non-finite ones; every refused edit leaves
/// the curve as it was.
template <class T>
class PolylineCurveBody : public T::Interface {
public:
    using Interface = typename T::Interface;
    using Self = typename T::Self;
    using SelfPtr = typename T::SelfPtr;
    using Polyline = typename T::Polyline;
    using PolylinePtr = typename T::PolylinePtr;
    using Point = typename T::Point;
    using Vector = typename T::Vector;
    using PointList = typename T::PointList;
    using Box = typename T::Box;
    using Trafo = typename T::Trafo;
    using NurbsPtr = typename T::NurbsPtr;

    /// The index that names no vertex.
    static constexpr std::size_t NO_INDEX = static_cast<std::size_t>(-2);
    /// The default parameter snap tolerance.
    static constexpr double DEFAULT_PARAMETERSNAP_TOLERANCE = 1e-5;
    /// Continuity at an inner vertex.
    static constexpr int C0 = 0;
    /// Continuity elsewhere.
    static constexpr int SMOOTH = 2147483647;
    /// Continuity without parameters.
    static constexpr int NO_CONTINUITY = 2147483646;

    /// Room for capacity vertices and parameters.
    explicit PolylineCurveBody(std::size_t capacity = 10);
    /// Parameters 0, 1, ..., n - 1.
    explicit PolylineCurveBody(PointList const& points);
    /// The parameters when there is one per point, each finite and above the one before;
    /// otherwise 0, 1, ..., n - 1.
    PolylineCurveBody(PointList const& points, QEL_ListOfDouble const& parameters);
    /// The segment from a to b over the interval as it stands (backwards: not valid).
    PolylineCurveBody(Point const& a, Point const& b, QEL_Interval const& interval);
    /// Deep: the polyline is cloned.
    ///@{
    PolylineCurveBody(PolylineCurveBody const& other);
    PolylineCurveBody& operator=(PolylineCurveBody const& other);
    ///@}
    /// Releases the polyline.
    ~PolylineCurveBody() override = default;

    /// As many parameters as vertices, a polyline valid with its default tolerance and finite,
    /// strictly increasing parameters; the answer is kept until the curve changes.
    bool isValid() const override;
    /// The same with the polyline checked against tol.
    bool isValid(double tol) const;
    /// A deep copy.
    QEL_Geometry_ptr clone() const override;
    /// The box of the vertices; true also without vertices, the box then empty.
    bool getBoundingBox(Box& box) const override;
    /// Every vertex mapped; the parameters stay. The polyline's answer.
    bool transform(Trafo const& trafo) override;

    /// The polyline's queries, answered as the polyline answers them.
    ///@{
    std::size_t size() const { return m_polyline->size(); }
    std::size_t getVertexCount() const { return m_polyline->getVertexCount(); }
    bool getVertex(std::size_t i, Point& p) const { return m_polyline->getVertex(i, p); }
    bool getVertices(PointList& points) const { return m_polyline->getVertices(points); }
    Point operator[](std::size_t i) const { return m_polyline->getVertex(i); }
    std::size_t getSegmentCount() const { return m_polyline->getSegmentCount(); }
    double getSegmentLength(std::size_t i) const { return m_polyline->getSegmentLength(i); }
    bool getSegmentVector(std::size_t i, Vector& v) const { return m_polyline->getSegmentVector(i, v); }
    double getLength() const { return m_polyline->getLength(); }
    double computeMaximalSegmentLength(std::size_t& index) { return m_polyline->computeMaximalSegmentLength(index); }
    double computeMinimalSegmentLength(std::size_t& index) { return m_polyline->computeMinimalSegmentLength(index); }
    bool isClosed(double tol) const override { return m_polyline->isClosed(tol); }
    bool isLinear(double distanceTol, double angleTol) const override
    {
        return m_polyline->isLinear(distanceTol, angleTol);
    }
    ///@}
    /// The polyline of the curve: edits through it change the curve (its parameters do not follow).
    PolylinePtr const& getPolyline() const { return m_polyline; }

    /// Parameters.
    /// The unset value for i beyond the parameters.
    double getParameter(std::size_t i) const { return i < m_parameters.size() ? m_parameters[i] : QEL_UNSET; }
    /// All of them, true, with at least two; otherwise the list is left empty.
    bool getParameterList(QEL_ListOfDouble& parameters) const;
    /// For first <= t < last parameter the index of the first parameter above t, else NO_INDEX.
    std::size_t getNextParameterIndex(double t) const;
    /// The parameter snap tolerance, 1e-5 by default.
    double getParameterSnapTolerance() const override { return m_snapTolerance; }
    /// Zero allowed, negative the default, clamped to [2.2e-16, 0.001]; a NaN is ignored.
    void setParameterSnapTolerance(double tol) override;
    /// [first, last parameter]; unset with fewer than two.
    QEL_Interval getDomain() const override;
    /// Degree 1 with the parameters as breakpoints, clamped.
    QEL_KnotVector getFitKnotVector() const override;

    /// The outside-evaluation flag, off by default; enabling always answers true.
    ///@{
    bool enableOutsideEvaluation(bool enable) const override;
    bool isOutsideEvaluable() const override { return m_outsideEvaluation; }
    ///@}
    /// Always true: the curve is a degree-1 NURBS curve.
    bool isNurbsLike() const override { return true; }
    /// The first (last) vertex; the Unset point without vertices.
    ///@{
    Point getPointAtStart() const override;
    Point getPointAtEnd() const override;
    ///@}

    /// Evaluation: position, first derivative, zero higher derivatives. A parameter within the
    /// snap tolerance of a vertex snaps to it; at an inner vertex the side picks the segment.
    /// False for an invalid curve, for an unset or non-finite t, for t outside the domain (by
    /// more than the snap tolerance) unless outside evaluation is on, and where the result
    /// would not be finite.
    bool evaluate(double t, double* out, std::size_t nDeriv, QEL_LimitSide side) const;
    /// 0 within the snap tolerance of an inner vertex and inside the domain, else smooth.
    int getContinuityAt(double t) const override;
    /// Order 1 without allVertices: the inner vertices where the derivative (geometric: the
    /// direction) changes; order 2 and more, or allVertices: every inner vertex.
    bool getInnerDiscontinuities(QEL_ListOfDouble& parameters, int order, bool allVertices,
                                 bool geometric) const override;
    /// The degree-1 NURBS curve through the vertices with the parameters as knots.
    bool createNurbsCurve(NurbsPtr& result) const override;

    /// Vertices and parameters one at a time.
    /// The parameter extrapolated from the last two (last + 1 after one, 0 for the first);
    /// always true.
    bool appendVertex(Point const& p);
    /// The vertex with parameter t; false, nothing changed, for a t that is not finite or not
    /// separated from the last parameter.
    bool appendVertex(double t, Point const& p);
    /// Before position min(i, count); false, nothing changed, for a t that is not finite or not
    /// separated from its neighbours.
    bool insertVertexAt(std::size_t i, double t, Point const& p);
    /// Vertex i and its parameter removed; false without vertex i.
    bool removeVertexAt(std::size_t i);
    /// Every vertex and parameter removed; always true.
    bool removeAllVertices();
    /// Vertex i moved, its parameter kept; the polyline's answer (false without vertex i or for
    /// a coordinate that is not finite).
    bool setVertex(std::size_t i, Point const& p);
    /// The parameters stay when kept and as many as the points, else become 0, 1, ...
    bool setVertices(PointList const& points, bool keepParameters);
    /// Parameter i; false, nothing changed, without it, for a t that is not finite or not
    /// separated from its neighbours.
    bool setParameter(std::size_t i, double t);
    /// All parameters; false, nothing changed, unless one per vertex, finite and each separated
    /// from the one before.
    bool setParameters(QEL_ListOfDouble const& parameters);

    /// Joining. The other's vertices from first (NO_INDEX: all) appended; a skipped vertex
    /// first - 1 is taken to coincide with this curve's end, else the joint gets parameter
    /// length 1. The number added; the snap tolerance becomes the smaller one.
    std::size_t append(SelfPtr const& other, std::size_t first);
    /// The mirror image: the other's vertices 0 .. last put in front.
    std::size_t prepend(SelfPtr const& other, std::size_t last);
    /// Joined end to start (atStart: the other before this curve) at the midpoint of the gap;
    /// refused for closed curves and, with gapTolerance > 0, wider gaps.
    bool append(SelfPtr const& other, bool atStart, double gapTolerance);

    /// Parameterisations from the first parameter; false when the counts differ.
    ///@{
    bool setChordalParameterization();
    bool setCentripetalParameterization();
    bool setEquidistantParameterization();
    ///@}
    /// Linear map onto an increasing range; the snap tolerance is scaled with the domain.
    bool setDomain(QEL_Interval const& range) override;
    /// Each [old[k-1], old[k]] mapped linearly onto [new[k-1], new[k]], a vertex inserted at an
    /// old break inside a segment.
    bool reparameterize(QEL_ListOfDouble const& oldBreaks, QEL_ListOfDouble const& newBreaks) override;
    /// The chordal parameterisation, with the breaks that map the old parameters onto the new.
    bool smoothParameterization(bool flag, QEL_ListOfDouble* oldBreaks, QEL_ListOfDouble* newBreaks) override;
    /// Domain [a, b] becomes [-b, -a].
    bool revert() override;

    /// Clean-up, trimming and extension.
    /// Of every run of vertices each within tol of the next only the first stays, with its
    /// parameter; the number removed.
    std::size_t removeDuplicates(double tol);
    /// Duplicates, ends folded back within tol onto the rest of the curve, and spikes; the
    /// number removed.
    std::size_t cleanUp(double tol);
    /// Inner vertices the curve passes straight through at the speed of its neighbours.
    bool removeArtificialDiscontinuities() override;
    /// To an increasing range within the domain that keeps at least one segment.
    bool trim(QEL_Interval const& range) override;
    /// The end segments lengthened along their lines to a range containing the domain.
    bool extend(QEL_Interval const& range) override;

protected:
    /// Vertices, parameters and snap tolerance as they stand.
    void assign(PointList const& points, QEL_ListOfDouble const& parameters, double snapTolerance);

private:
    /// Parameter edits: the cached validity is stale.
    void parametersChanged() { m_validity = UNKNOWN; }
    /// As many parameters as vertices.
    bool consistent() const { return m_parameters.size() == m_polyline->getVertexCount(); }
    /// Finite parameters, each above the one before.
    bool parametersIncreasing() const;
    /// Index of the first parameter not below t by more than the snap tolerance (the count when
    /// there is none): the vertex t snaps to when within the tolerance, else the first above t.
    std::size_t snapIndex(double t) const;
    /// Position (and first derivative) at t after snapping, on the segment the side picks; needs
    /// only consistent, increasing parameters. False for a result that is not finite.
    bool interpolate(double t, QEL_LimitSide side, bool derivative, double* result) const;
    /// Whether t may sit between parameters lo and hi (either may be absent).
    bool separated(double t, double const* lo, double const* hi) const;
    /// Replaces vertices and parameters by the lists.
    void commit(PointList const& points, QEL_ListOfDouble const& parameters);
    /// Each parameter the one before plus step(segment length); false when the counts differ.
    template <class Step>
    bool parameterize(Step step);

    enum : signed char { UNKNOWN = -1, INVALID = 0, VALID = 1 };

    PolylinePtr m_polyline;
    QEL_ListOfDouble m_parameters;
    double m_snapTolerance = DEFAULT_PARAMETERSNAP_TOLERANCE;
    mutable bool m_outsideEvaluation = false;
    /// isValid() of the polyline revision m_checkedRevision and the current parameters.
    ///@{
    mutable signed char m_validity = UNKNOWN;
    mutable std::uint64_t m_checkedRevision = 0;
    ///@}
};

} // namespace qel_detail
