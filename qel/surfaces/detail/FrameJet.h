#pragma once

#include <cmath>

#include "qel/math/3dPoint.h"

namespace qel_detail {

/// Truncated Taylor arithmetic to second order in one parameter: a value with its first and
/// second derivative. The frame axes are built from the rail data with these operations, so
/// their derivatives are exact derivatives of the axes themselves.
struct ScalarJet {
    double d[3] = {0.0, 0.0, 0.0};
};

struct VectorJet {
    QEL_3dVector d[3] = {QEL_3dVector::Zero, QEL_3dVector::Zero, QEL_3dVector::Zero};

    static VectorJet constant(QEL_3dVector const& v)
    {
        VectorJet j;
        j.d[0] = v;
        return j;
    }
};

inline ScalarJet dot(VectorJet const& a, VectorJet const& b)
{
    ScalarJet s;
    s.d[0] = a.d[0] * b.d[0];
    s.d[1] = a.d[1] * b.d[0] + a.d[0] * b.d[1];
    s.d[2] = a.d[2] * b.d[0] + 2.0 * (a.d[1] * b.d[1]) + a.d[0] * b.d[2];
    return s;
}

inline VectorJet cross(VectorJet const& a, VectorJet const& b)
{
    VectorJet c;
    c.d[0] = CrossProduct(a.d[0], b.d[0]);
    c.d[1] = CrossProduct(a.d[1], b.d[0]) + CrossProduct(a.d[0], b.d[1]);
    c.d[2] = CrossProduct(a.d[2], b.d[0]) + 2.0 * CrossProduct(a.d[1], b.d[1]) + CrossProduct(a.d[0], b.d[2]);
    return c;
}

inline VectorJet scale(ScalarJet const& s, VectorJet const& v)
{
    VectorJet r;
    r.d[0] = s.d[0] * v.d[0];
    r.d[1] = s.d[1] * v.d[0] + s.d[0] * v.d[1];
    r.d[2] = s.d[2] * v.d[0] + 2.0 * s.d[1] * v.d[1] + s.d[0] * v.d[2];
    return r;
}

inline VectorJet operator-(VectorJet const& a, VectorJet const& b)
{
    VectorJet r;
    for (int k = 0; k < 3; ++k)
        r.d[k] = a.d[k] - b.d[k];
    return r;
}

inline ScalarJet operator-(ScalarJet const& a, ScalarJet const& b)
{
    ScalarJet r;
    for (int k = 0; k < 3; ++k)
        r.d[k] = a.d[k] - b.d[k];
    return r;
}

inline ScalarJet operator*(ScalarJet const& a, ScalarJet const& b)
{
    ScalarJet r;
    r.d[0] = a.d[0] * b.d[0];
    r.d[1] = a.d[1] * b.d[0] + a.d[0] * b.d[1];
    r.d[2] = a.d[2] * b.d[0] + 2.0 * a.d[1] * b.d[1] + a.d[0] * b.d[2];
    return r;
}

/// 1 / q; false for q = 0.
inline bool inverse(ScalarJet const& q, ScalarJet& r)
{
    if (!(q.d[0] != 0.0))
        return false;
    const double i = 1.0 / q.d[0];
    r.d[0] = i;
    r.d[1] = -q.d[1] * i * i;
    r.d[2] = 2.0 * q.d[1] * q.d[1] * i * i * i - q.d[2] * i * i;
    return true;
}

/// w / |w|; false for a vanishing w.
inline bool normalized(VectorJet const& w, VectorJet& x)
{
    const ScalarJet q = dot(w, w);
    if (!(q.d[0] > 0.0) || !std::isfinite(q.d[0]))
        return false;
    ScalarJet g;
    const double r = 1.0 / std::sqrt(q.d[0]);
    const double r3 = r / q.d[0];
    const double r5 = r3 / q.d[0];
    g.d[0] = r;
    g.d[1] = -0.5 * r3 * q.d[1];
    g.d[2] = 0.75 * r5 * q.d[1] * q.d[1] - 0.5 * r3 * q.d[2];
    x = scale(g, w);
    return true;
}

} // namespace qel_detail
