#pragma once

#include "LoopFixtures.h"
#include <vector>

#include "qel/geometry/CurveTesselationParameter.h"
#include "qel/topology/Face.h"

namespace qel_test {

// The clockwise square (an inner loop) from its corner (x0, y0) over (x0, y1).
inline ListOfQEL_Curve2d_ptr hole(double x0, double y0, double x1, double y1)
{
    return chain({QEL_2dPoint(x0, y0), QEL_2dPoint(x0, y1), QEL_2dPoint(x1, y1), QEL_2dPoint(x1, y0),
                  QEL_2dPoint(x0, y0)});
}

// The counter-clockwise square (an outer loop).
inline ListOfQEL_Curve2d_ptr square(double x0, double y0, double x1, double y1)
{
    return chain({QEL_2dPoint(x0, y0), QEL_2dPoint(x1, y0), QEL_2dPoint(x1, y1), QEL_2dPoint(x0, y1),
                  QEL_2dPoint(x0, y0)});
}

inline QEL_Face_ptr face(QEL_Surface3d_ptr const& surface = plane(), double gap = 1e-6, double out = 1e-6)
{
    QEL_Face_ptr f;
    f.Create(new QEL_Face(surface, gap, out));
    return f;
}

// A segment that refuses to be transformed once told to.
class StubbornSegment : public QEL_PolylineCurve2d {
public:
    StubbornSegment(QEL_2dPoint const& a, QEL_2dPoint const& b, bool* refuse)
        : QEL_PolylineCurve2d(a, b, QEL_Interval(0.0, 1.0)), m_refuse(refuse)
    {
    }
    bool transform(QEL_Transformation2d const& trafo) override
    {
        return !*m_refuse && QEL_PolylineCurve2d::transform(trafo);
    }

private:
    bool* m_refuse;
};

// The clockwise square of stubborn segments.
inline ListOfQEL_Curve2d_ptr stubbornHole(double x0, double y0, double x1, double y1, bool* refuse)
{
    const QEL_2dPoint c[] = {QEL_2dPoint(x0, y0), QEL_2dPoint(x0, y1), QEL_2dPoint(x1, y1), QEL_2dPoint(x1, y0)};
    ListOfQEL_Curve2d_ptr curves;
    for (int i = 0; i < 4; ++i) {
        QEL_Curve2d_ptr segment;
        segment.Create(new StubbornSegment(c[i], c[(i + 1) % 4], refuse));
        curves.Append(segment);
    }
    return curves;
}

// A segment that counts how often it, or a copy of it, is tessellated.
class CountingSegment : public QEL_PolylineCurve2d {
public:
    CountingSegment(QEL_2dPoint const& a, QEL_2dPoint const& b, long* count)
        : QEL_PolylineCurve2d(a, b, QEL_Interval(0.0, 1.0)), m_count(count)
    {
    }
    QEL_Geometry_ptr clone() const override
    {
        QEL_Geometry_ptr c;
        c.Create(new CountingSegment(*this));
        return c;
    }
    bool tesselate(QEL_CurveTesselationParameter const& settings, QEL_PolylineCurve2d& polyline,
                   QEL_Interval const* range) const override
    {
        ++*m_count;
        return QEL_PolylineCurve2d::tesselate(settings, polyline, range);
    }

private:
    long* m_count;
};

// The closed polygon through the corners, of counting segments.
inline ListOfQEL_Curve2d_ptr countingLoop(std::vector<QEL_2dPoint> const& corners, long* count)
{
    ListOfQEL_Curve2d_ptr curves;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        QEL_Curve2d_ptr s;
        s.Create(new CountingSegment(corners[i], corners[(i + 1) % corners.size()], count));
        curves.Append(s);
    }
    return curves;
}

inline QEL_Surface3d_ptr invalidSurface()
{
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d());
    return s;
}

} // namespace qel_test
