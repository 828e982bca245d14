#pragma once

namespace qel_detail {

/// The body shared by the planar and the space vertex: one point stored by value, always valid,
/// its own bounding box, moved by a transformation.
template <class GeometryBase, class Point, class Box, class Trafo>
class PointVertex : public GeometryBase {
public:
    /// The point, stored as given (the unset point too).
    ///@{
    Point getPoint() const { return m_point; }
    void setPoint(const Point& p) { m_point = p; }
    ///@}

    /// Always true: any point is carried.
    bool isValid() const override { return true; }
    /// The box of the point alone (collapsed); always true.
    bool getBoundingBox(Box& box) const override
    {
        box = Box(m_point, m_point);
        return true;
    }
    /// Maps the point; always true.
    bool transform(Trafo const& trafo) override
    {
        trafo.applyTrafo(m_point);
        return true;
    }

protected:
    explicit PointVertex(const Point& p) : m_point(p) {}
    PointVertex(const PointVertex& other) : GeometryBase(other), m_point(other.m_point) {}
    PointVertex& operator=(const PointVertex& other)
    {
        if (this != &other) {
            GeometryBase::operator=(other);
            m_point = other.m_point;
        }
        return *this;
    }

private:
    Point m_point;
};

} // namespace qel_detail
