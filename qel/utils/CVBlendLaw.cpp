/*
 * Turns the position of a control point relative to the dragged one into a share between 0 and 1.
 * A query fetches the curve of the current type, maps the index to a parameter t that is 1 at the
 * moved point and falls to 0 at the ends, and evaluates the curve there. Closed polygons are first
 * rotated to bring the moved point to the middle, so the open formula serves both cases.
 */
#include "qel/utils/CVBlendLaw.h"

#include "qel/math/Interval.h"

#include <algorithm>
#include <climits>
#include <new>

namespace {

const double NEGLIGIBLE_SHARE = 1e-5;

// The law curve of type 1, 2 or 3 over [0, 1].
QEL_NurbsCurve1d_ptr makeLaw(int type)
{
    // At t = 0.5 the middle value makes type 2 give 0.7 and type 3 give 0.4.
    QEL_ListOfDouble values(3);
    values.Append(0.0);
    if (type == 2)
        values.Append(0.9);
    else if (type == 3)
        values.Append(0.3);
    values.Append(1.0);
    QEL_NurbsCurve1d_ptr law;
    law.Create(new (std::nothrow) QEL_NurbsCurve1d());
    if (law.IsValid() && !law->createClampedUniformCurve(values.size() - 1, values, QEL_Interval::Unit))
        law.Clear();
    return law;
}

} // namespace

QEL_CVBlendLaw::QEL_CVBlendLaw() : m_type(Linear) {}

QEL_CVBlendLaw::QEL_CVBlendLaw(QEL_CVBlendLaw const& other) : m_type(other.m_type)
{
    for (int k = 0; k < 3; ++k)
        m_laws[k] = other.m_laws[k];
}

QEL_CVBlendLaw& QEL_CVBlendLaw::operator=(QEL_CVBlendLaw const& other)
{
    for (int k = 0; k < 3; ++k)
        m_laws[k] = other.m_laws[k];
    m_type = other.m_type;
    return *this;
}

QEL_CVBlendLaw::~QEL_CVBlendLaw() = default;

QEL_NurbsCurve1d_ptr QEL_CVBlendLaw::getBlendLawCurve() const
{
    if (m_type < Linear || m_type > QuadraticEarly)
        return QEL_NurbsCurve1d_ptr();
    // The range test keeps this index within 0 to 2. A failed build leaves the slot empty, so the
    // next query tries again.
    QEL_NurbsCurve1d_ptr& law = m_laws[m_type - Linear];
    if (law.IsNull())
        law = makeLaw(m_type);
    return law;
}

double QEL_CVBlendLaw::getBlendfactor(bool closed, std::size_t seam, std::size_t moved, std::size_t index,
                                      std::size_t count) const
{
    const QEL_NurbsCurve1d_ptr law = getBlendLawCurve();
    if (law.IsNull())
        return index == moved ? 1.0 : 0.0;
    // Counts beyond the signed range are no polygons.
    if (moved >= count || index >= count || count > static_cast<std::size_t>(LLONG_MAX / 4))
        return 0.0;
    // Signed from here on.
    long long n = static_cast<long long>(count);
    long long m = static_cast<long long>(moved);
    long long i = static_cast<long long>(index);
    if (closed) {
        long long N = n;
        if (seam <= 1) {
            // The last point is the first one again, for the moved point as for the others.
            if (i == n - 1)
                i = 0;
            if (m == n - 1)
                m = 0;
        } else {
            N = n - static_cast<long long>(std::min<std::size_t>(seam, count + 1)) + 1;
        }
        // With six points, seam 1 and point 0 moved, c is 2 and L is 5: indices 1 and 4 land on 3
        // and 1, both with t = 1/2.
        const long long c = n % 2 == 1 ? N / 2 : N / 2 - 1;
        const long long L = n % 2 == 1 ? N : N - 1;
        if (L <= 0 || c < 0)
            return 0.0;
        // The moved point goes to the middle, the others keep their cyclic distance from it.
        i = ((i + (c - m)) % L + L) % L;
        m = c;
        n = L;
    }
    double t = 1.0;
    if (i < m) {
        t = static_cast<double>(i) / static_cast<double>(m);
    } else if (i > m) {
        const long long den = n - m - 1;
        if (den <= 0)
            return 0.0;
        t = static_cast<double>(n - i - 1) / static_cast<double>(den);
    }
    const double f = std::min(1.0, law->getPointAt(t, QEL_LIMIT_FROM_BELOW));
    // The cut also turns slightly negative curve values into 0.
    return f < NEGLIGIBLE_SHARE ? 0.0 : f;
}
