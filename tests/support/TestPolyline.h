/*
 * Keeps parameters and points in two parallel arrays that the members change together, so index i
 * names the same vertex in both. Appending and inserting check the gaps to the neighbours before
 * touching either array, and a refused call only raises a counter. Code that fills the public
 * arrays directly has to keep their lengths equal itself.
 */
#pragma once

#include <cstddef>
#include <vector>

#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Unset.h"

// A parameterised polyline with the members and refusal rules that curve tessellation uses of
// the polyline curves: a vertex is refused when its parameter is not more than twice the snap
// tolerance away from a neighbour's.
template <class Point, class Vector>
class QEL_TestPolyline {
public:
    double snapTolerance = 1e-5;
    std::vector<double> parameters;
    std::vector<Point> vertices;
    // Refused appends and insertions.
    std::size_t refusals = 0;

    double getParameterSnapTolerance() const { return snapTolerance; }
    std::size_t getVertexCount() const { return vertices.size(); }
    // The empty case is split off because size() - 1 would wrap around to a huge count.
    std::size_t getSegmentCount() const { return vertices.empty() ? 0 : vertices.size() - 1; }

    bool removeAllVertices()
    {
        parameters.clear();
        vertices.clear();
        return true;
    }
    bool appendVertex(double t, Point const& p)
    {
        // The negated comparison also refuses a NaN parameter. With the default tolerance the gap
        // must exceed 2e-5: after 0.5, 0.50001 is refused and 0.50003 is taken.
        if (!parameters.empty() && !(t - parameters.back() > 2.0 * snapTolerance))
            return refuse();
        parameters.push_back(t);
        vertices.push_back(p);
        return true;
    }
    bool insertVertexAt(std::size_t i, double t, Point const& p)
    {
        // An index past the end turns the call into an append, where only the left neighbour is
        // checked.
        if (i > vertices.size())
            i = vertices.size();
        if (i > 0 && !(t - parameters[i - 1] > 2.0 * snapTolerance))
            return refuse();
        if (i < vertices.size() && !(parameters[i] - t > 2.0 * snapTolerance))
            return refuse();
        parameters.insert(parameters.begin() + static_cast<std::ptrdiff_t>(i), t);
        vertices.insert(vertices.begin() + static_cast<std::ptrdiff_t>(i), p);
        return true;
    }
    bool removeVertexAt(std::size_t i)
    {
        if (i >= vertices.size())
            return false;
        parameters.erase(parameters.begin() + static_cast<std::ptrdiff_t>(i));
        vertices.erase(vertices.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    double getParameter(std::size_t i) const { return i < parameters.size() ? parameters[i] : QEL_UNSET; }
    bool getVertex(std::size_t i, Point& p) const
    {
        if (i >= vertices.size())
            return false;
        p = vertices[i];
        return true;
    }
    bool getSegmentVector(std::size_t i, Vector& v) const
    {
        // Adding 1 to i avoids size() - 1, which would wrap around for an empty polyline.
        if (i + 1 >= vertices.size())
            return false;
        v = vertices[i + 1] - vertices[i];
        return true;
    }

private:
    bool refuse()
    {
        ++refusals;
        return false;
    }
};

using QEL_TestPolyline3d = QEL_TestPolyline<QEL_3dPoint, QEL_3dVector>;
using QEL_TestPolyline2d = QEL_TestPolyline<QEL_2dPoint, QEL_2dVector>;
