#pragma once

#include <cstddef>
#include <cstdint>

#include "qel/math/Unset.h"

namespace qel_detail {

template <class T>
class PolylineCurveBody;

/// The planar and the space polyline, written once: an ordered sequence of points stored by
/// value, with no parameterisation, in the geometry hierarchy of its dimension. T names the
/// dimension and the twins' differences:
///   Base, Self, SelfPtr, Point, Vector, PointList, Box, Trafo,
///   longEnough(distance, tol)   whether a segment counts as a segment (2D: >, 3D: >=),
///   turn(prev, cur)             the turning angle that isLinear sums (2D signed, 3D unsigned).
/// The content is unconstrained; validity, closure and straightness are queries only.
template <class T>
class PolylineBody : public T::Base {
public:
    using Self = typename T::Self;
    using SelfPtr = typename T::SelfPtr;
    using Point = typename T::Point;
    using Vector = typename T::Vector;
    using PointList = typename T::PointList;
    using Box = typename T::Box;
    using Trafo = typename T::Trafo;

    /// The index that names no vertex.
    static constexpr std::size_t NO_INDEX = static_cast<std::size_t>(-2);
    /// Distance below which two vertices coincide, for validity, closure and duplicates.
    static constexpr double DEFAULT_TOLERANCE = 1.1920928955078125e-7;

    /// Room for capacity vertices; reservations beyond a million are left to growth.
    explicit PolylineBody(std::size_t capacity = 10);
    /// The points as vertices, unchecked.
    explicit PolylineBody(PointList const& points);
    /// Copies of the vertices.
    ///@{
    PolylineBody(PolylineBody const& other);
    PolylineBody& operator=(PolylineBody const& other);
    ///@}
    /// Frees the vertices.
    ~PolylineBody() override = default;

    /// Geometry interface. Valid: at least two vertices apart (see isValid(tol)).
    bool isValid() const override { return isValid(DEFAULT_TOLERANCE); }
    /// The box of the vertices; true also without vertices, the box then empty.
    bool getBoundingBox(Box& box) const override;
    /// Every vertex mapped; always true.
    bool transform(Trafo const& trafo) override;

    /// Access. Out of range: the Unset point, false with the output untouched.
    ///@{
    std::size_t size() const { return m_vertices.size(); }
    std::size_t getVertexCount() const { return m_vertices.size(); }
    Point const& getVertex(std::size_t i) const { return i < m_vertices.size() ? m_vertices[i] : Point::Unset; }
    Point const& operator[](std::size_t i) const { return getVertex(i); }
    bool getVertex(std::size_t i, Point& p) const;
    bool getVertices(PointList& points) const;
    ///@}

    /// Vertex i replaced; false, nothing changed, without vertex i or for a coordinate that is
    /// not finite.
    bool setVertex(std::size_t i, Point const& p);
    /// Editing; index errors give false and change nothing.
    ///@{
    bool setVertices(PointList const& points);
    bool appendVertex(Point const& p);
    ///@}
    /// Before vertex i; i = count appends, a larger i gives false.
    bool insertVertexAt(std::size_t i, Point const& p);
    /// Vertex i removed; false without it.
    bool removeVertexAt(std::size_t i);
    /// Every vertex removed; always true.
    bool removeAllVertices();
    /// The other's vertices from first to its end (NO_INDEX or beyond its count: all of them);
    /// nothing for an empty pointer or an invalid other. The number added.
    std::size_t append(SelfPtr const& other, std::size_t first);
    /// The other's vertices 0 .. last (NO_INDEX or beyond its count: all) put in front.
    std::size_t prepend(SelfPtr const& other, std::size_t last);
    /// Reverses the order; false, unchanged, when not valid.
    bool revert();
    /// Of every run of vertices each within tol of the next only the first stays; the number
    /// removed.
    std::size_t removeDuplicates(double tol);

    /// Measures and tests.
    std::size_t getSegmentCount() const { return m_vertices.size() > 0 ? m_vertices.size() - 1 : 0; }
    /// The unset value without segment i.
    double getSegmentLength(std::size_t i) const;
    /// Vertex i + 1 minus vertex i; false, v untouched, without segment i.
    bool getSegmentVector(std::size_t i, Vector& v) const;
    /// The sum of the segment lengths; 0 without segments.
    double getLength() const;
    /// The longest (shortest) segment and its index, the highest of equal ones; 0 and NO_INDEX
    /// without segments.
    ///@{
    double computeMaximalSegmentLength(std::size_t& index);
    double computeMinimalSegmentLength(std::size_t& index);
    ///@}
    /// At least four vertices, the last within tol of the first.
    bool isClosed(double tol) const;
    /// Every turn and the sum of the turns within angleTol; segments within distanceTol are
    /// skipped. False when not valid.
    bool isLinear(double distanceTol, double angleTol) const;
    /// At least two vertices; with two or three the ends apart, with more every segment.
    bool isValid(double tol) const;

protected:
    template <class>
    friend class PolylineCurveBody;

    void touch() { ++m_revision; }
    /// Changes with every edit, so that an owner can tell its cached answers are stale.
    std::uint64_t revision() const { return m_revision; }
    /// The vertex list itself; writing through it does not change the revision.
    ///@{
    PointList& vertices() { return m_vertices; }
    PointList const& vertices() const { return m_vertices; }
    ///@}

private:
    double segmentExtreme(std::size_t& index, bool longest) const;

    PointList m_vertices;
    std::uint64_t m_revision = 0;
};

} // namespace qel_detail
