/*
 * Stores and re-expresses the partial derivatives of a surface point, with slot s of m_partial
 * holding tuple s + 1 of an evaluation array because the position is kept apart. The parameter
 * changes gather the partials of the map into a fourteen-entry array in the same slot order and
 * hand it to compose, which adds a linear term and nonLinearTerm per slot. Both reduce to the
 * get_*_deriv forms, and those to derivativeForm. m_depth says how many slots count as valid, but
 * all fourteen are filled on construction. Some methods work on every slot and others only up to
 * the depth, which matters if the depth is raised later.
 */
#pragma once

// Member definitions of the surface point records; included only by the sources that instantiate
// them (Surface1dPoint.cpp, Surface2dPoint.cpp, Surface3dPoint.cpp).

#include <algorithm>
#include <cmath>

#include "qel/geometry/Curve2dPoint.h"
#include "qel/geometry/Surface2dPoint.h"
#include "qel/geometry/detail/SurfacePartials.h"
#include "qel/geometry/detail/SurfacePointRecord.h"

namespace qel_detail {

namespace surface_record {

/// D_k[w_0, ..., w_(k-1)] over partials laid out like a record's: the sum over every choice of u
/// or v per argument, the partial named by how many v were chosen.
template <class V>
V derivativeForm(const V* partials, const QEL_2dVector* const* w, std::size_t k, V sum)
{
    // Slot of the pure u partial of order k; the partials with 1, 2, ... orders in v follow it
    // directly. For k = 2 this is 3 - 1 = 2, so Suu, Suv and Svv are at 2, 3 and 4.
    const std::size_t first = SurfacePartials::tupleIndex(k, 0) - 1;
    // Bit m of choice picks the component of argument m. For k = 2 with arguments a and b the four
    // rounds give a0 b0 Suu, a1 b0 Suv, a0 b1 Suv and a1 b1 Svv, so mixed partials collect their
    // multiplicity without binomial factors.
    for (unsigned choice = 0; choice < (1u << k); ++choice) {
        double c = 1.0;
        std::size_t vs = 0;
        for (std::size_t m = 0; m < k; ++m) {
            const bool v = (choice >> m) & 1u;
            c *= (*w[m])[v ? 1 : 0];
            vs += v ? 1 : 0;
        }
        sum += c * partials[first + vs];
    }
    return sum;
}

/// The curve record of the given depth (0 to 4) from a position and derivatives.
template <class C, class P, class V>
C makeCurvePoint(const P& position, const V* d, std::size_t depth)
{
    // The depth of the result follows from the constructor chosen, so entries of d at or past
    // depth are not read for depths below 4 and may be left unset by the caller.
    switch (depth) {
    case 0: return C(position);
    case 1: return C(position, d[0]);
    case 2: return C(position, d[0], d[1]);
    case 3: return C(position, d[0], d[1], d[2]);
    default: return C(position, d[0], d[1], d[2], d[3]);
    }
}

/// A record's depth as a count of derivatives: the unset record has none.
inline std::size_t depthOf(int depth) { return depth < 0 ? 0 : static_cast<std::size_t>(depth); }

} // namespace surface_record

// Depth 0 together with the unset position is what getDerivativeDepth recognizes as the unset
// record, so the origin set by the delegated constructor has to be replaced here.
template <class D, class T>
SurfacePointRecord<D, T>::SurfacePointRecord() : SurfacePointRecord(std::size_t(0))
{
    m_position = T::unsetPoint();
}

template <class D, class T>
SurfacePointRecord<D, T>::SurfacePointRecord(std::size_t depth)
    : m_depth(std::min(depth, MAX_DEPTH)), m_position(T::originPoint()), m_sideU(QEL_LIMIT_FROM_BELOW),
      m_sideV(QEL_LIMIT_FROM_BELOW), m_invalid(T::zeroVector())
{
    // The fill has to come before the two axes, which it would otherwise overwrite.
    std::fill(m_partial, m_partial + PARTIAL_COUNT, T::zeroVector());
    m_partial[0] = T::firstAxis();
    m_partial[1] = T::secondAxis();
}

// Delegating first gives every slot a defined value, since setData writes only the slots up to the
// depth and, for null data, none at all.
template <class D, class T>
SurfacePointRecord<D, T>::SurfacePointRecord(std::size_t depth, const double* data, QEL_LimitSide sideU,
                                             QEL_LimitSide sideV)
    : SurfacePointRecord(std::size_t(0))
{
    setData(depth, data, sideU, sideV);
}

template <class D, class T>
SurfacePointRecord<D, T>::SurfacePointRecord(const Point& position) : SurfacePointRecord(std::size_t(0))
{
    m_position = position;
}

template <class D, class T>
SurfacePointRecord<D, T>::SurfacePointRecord(const Point& p, const Vector& su, const Vector& sv)
    : SurfacePointRecord(std::size_t(1))
{
    m_position = p;
    m_partial[0] = su;
    m_partial[1] = sv;
}

// Each deeper constructor delegates to the one an order below and then raises m_depth, so the
// slots above the final depth stay zero from the base constructor.
template <class D, class T>
SurfacePointRecord<D, T>::SurfacePointRecord(const Point& p, const Vector& su, const Vector& sv, const Vector& suu,
                                             const Vector& suv, const Vector& svv)
    : SurfacePointRecord(p, su, sv)
{
    m_depth = 2;
    m_partial[2] = suu;
    m_partial[3] = suv;
    m_partial[4] = svv;
}

template <class D, class T>
SurfacePointRecord<D, T>::SurfacePointRecord(const Point& p, const Vector& su, const Vector& sv, const Vector& suu,
                                             const Vector& suv, const Vector& svv, const Vector& suuu,
                                             const Vector& suuv, const Vector& suvv, const Vector& svvv)
    : SurfacePointRecord(p, su, sv, suu, suv, svv)
{
    m_depth = 3;
    m_partial[5] = suuu;
    m_partial[6] = suuv;
    m_partial[7] = suvv;
    m_partial[8] = svvv;
}

template <class D, class T>
SurfacePointRecord<D, T>::SurfacePointRecord(const Point& p, const Vector& su, const Vector& sv, const Vector& suu,
                                             const Vector& suv, const Vector& svv, const Vector& suuu,
                                             const Vector& suuv, const Vector& suvv, const Vector& svvv,
                                             const Vector& suuuu, const Vector& suuuv, const Vector& suuvv,
                                             const Vector& suvvv, const Vector& svvvv)
    : SurfacePointRecord(p, su, sv, suu, suv, svv, suuu, suuv, suvv, svvv)
{
    m_depth = 4;
    m_partial[9] = suuuu;
    m_partial[10] = suuuv;
    m_partial[11] = suuvv;
    m_partial[12] = suvvv;
    m_partial[13] = svvvv;
}

// All fourteen partials are copied, not just those up to the depth, because setDerivativeDepth can
// bring the deeper ones into use later. As the sides restart from below and operator== compares
// them, a copy of a record with another side does not compare equal to its source.
template <class D, class T>
SurfacePointRecord<D, T>::SurfacePointRecord(const SurfacePointRecord& other)
    : m_depth(other.m_depth), m_position(other.m_position), m_sideU(QEL_LIMIT_FROM_BELOW),
      m_sideV(QEL_LIMIT_FROM_BELOW), m_invalid(T::zeroVector())
{
    std::copy(other.m_partial, other.m_partial + PARTIAL_COUNT, m_partial);
}

template <class D, class T>
SurfacePointRecord<D, T>& SurfacePointRecord<D, T>::operator=(const SurfacePointRecord& other)
{
    // Besides saving work, this keeps std::copy from being called with a destination that is its
    // own source range, which it does not allow. m_invalid is not assigned, as it is rewritten
    // before each use.
    if (this == &other)
        return *this;
    m_depth = other.m_depth;
    m_position = other.m_position;
    std::copy(other.m_partial, other.m_partial + PARTIAL_COUNT, m_partial);
    m_sideU = other.m_sideU;
    m_sideV = other.m_sideV;
    return *this;
}

template <class D, class T>
void SurfacePointRecord<D, T>::setData(std::size_t depth, const double* data, QEL_LimitSide sideU,
                                       QEL_LimitSide sideV)
{
    m_sideU = sideU;
    m_sideV = sideV;
    // Only depth and position change here, so the old partials survive in their slots; reset is
    // the call that also restores the axes and zeros.
    if (!data) {
        m_depth = 0;
        m_position = T::unsetPoint();
        return;
    }
    // Tuples are sorted by total order, so cutting an evaluation deeper than 4 down to 4 just
    // ignores the tail of the array.
    m_depth = std::min(depth, MAX_DEPTH);
    m_position = T::loadPoint(data);
    // One less than the tuple count, since tuple 0 is the position. With depth 2 and dimension 3
    // there are 6 tuples and 5 partials; the last, Svv, goes to slot 4 and is read from data + 15.
    const std::size_t count = SurfacePartials::tupleCount(m_depth) - 1;
    for (std::size_t s = 0; s < count; ++s)
        m_partial[s] = T::loadVector(data + T::dimension * (s + 1));
}

template <class D, class T>
void SurfacePointRecord<D, T>::setDerivativeDepth(std::size_t depth)
{
    // Raising the depth computes nothing: the newly valid slots show whatever they held, which may
    // be zeros or values left from a deeper evaluation.
    m_depth = std::min(depth, MAX_DEPTH);
}

template <class D, class T>
int SurfacePointRecord<D, T>::getDerivativeDepth() const
{
    // Both conditions are needed. A record at the unset position with depth 1 or more still
    // reports its depth, and one of depth 0 at a real position reports 0.
    if (m_depth == 0 && m_position == T::unsetPoint())
        return -1;
    return static_cast<int>(m_depth);
}

template <class D, class T>
void SurfacePointRecord<D, T>::reset()
{
    m_depth = 0;
    m_position = T::unsetPoint();
    std::fill(m_partial, m_partial + PARTIAL_COUNT, T::zeroVector());
    m_partial[0] = T::firstAxis();
    m_partial[1] = T::secondAxis();
    m_sideU = QEL_LIMIT_FROM_BELOW;
    m_sideV = QEL_LIMIT_FROM_BELOW;
}

template <class D, class T>
std::size_t SurfacePointRecord<D, T>::slotOf(std::size_t i, std::size_t j)
{
    // Checking i and j singly before the sum guards against unsigned wrap-around: the largest
    // size_t plus 2 is 1 and would otherwise pass as a first partial.
    if (i > MAX_DEPTH || j > MAX_DEPTH || i + j < 1 || i + j > MAX_DEPTH)
        return PARTIAL_COUNT;
    // For (1, 2) the tuple is 3 * 4 / 2 + 2 = 8, hence slot 7, which holds Suvv.
    return SurfacePartials::tupleIndex(i, j) - 1;
}

template <class D, class T>
typename T::Vector& SurfacePointRecord<D, T>::Derivative(std::size_t i, std::size_t j)
{
    // The depth is not consulted, so a partial above it can be read and written through the
    // reference.
    const std::size_t s = slotOf(i, j);
    if (s < PARTIAL_COUNT)
        return m_partial[s];
    // Reset on each such call, so a value written through an earlier scratch reference does not
    // show up later. All invalid pairs of one record share this one object.
    m_invalid = T::unsetVector();
    return m_invalid;
}

template <class D, class T>
typename T::Vector SurfacePointRecord<D, T>::Derivative(std::size_t i, std::size_t j) const
{
    const std::size_t s = slotOf(i, j);
    return s < PARTIAL_COUNT ? m_partial[s] : T::unsetVector();
}

template <class D, class T>
bool SurfacePointRecord<D, T>::operator==(const D& other) const
{
    const SurfacePointRecord& o = other;
    if (this == &o)
        return true;
    // This compares the stored depth rather than getDerivativeDepth, so the unset record equals a
    // positioned record of depth 0 with the same sides.
    if (m_depth != o.m_depth)
        return false;
    const std::size_t count = SurfacePartials::tupleCount(m_depth) - 1;
    for (std::size_t s = 0; s < count; ++s) {
        if (!(m_partial[s] == o.m_partial[s]))
            return false;
    }
    return m_sideU == o.m_sideU && m_sideV == o.m_sideV;
}

template <class D, class T>
template <class Trafo>
bool SurfacePointRecord<D, T>::transformBy(const Trafo& trafo)
{
    // Moving the unset point could turn it into an ordinary position, and the record would then no
    // longer report depth -1.
    if (!(m_position == T::unsetPoint()))
        trafo.applyTrafo(m_position);
    // Slots above the depth are left untransformed, so raising the depth afterwards would mix
    // partials from before and after the transformation.
    const std::size_t count = SurfacePartials::tupleCount(m_depth) - 1;
    for (std::size_t s = 0; s < count; ++s)
        trafo.applyTrafo(m_partial[s]);
    return true;
}

template <class D, class T>
void SurfacePointRecord<D, T>::swapUV()
{
    for (std::size_t s = 0; s < PARTIAL_COUNT; ++s) {
        const std::size_t i = SurfacePartials::orderInU(s + 1);
        const std::size_t j = SurfacePartials::orderInV(s + 1);
        // Swapping only from the side with i > j exchanges each pair once; a second swap would
        // undo it. Slot 6 (2, 1) trades with slot 7 (1, 2), while Suv and Suuvv are their own
        // mirror images and stay.
        if (i > j)
            std::swap(m_partial[s], m_partial[slotOf(j, i)]);
    }
}

template <class D, class T>
void SurfacePointRecord<D, T>::revert(QEL_ParamDirection dir)
{
    if (dir != QEL_PARAM_U && dir != QEL_PARAM_V)
        return;
    for (std::size_t s = 0; s < PARTIAL_COUNT; ++s) {
        // Replacing the parameter by its negative multiplies a partial by -1 once per order in
        // dir. For u, Suuv keeps its sign and Suvv changes it.
        if (SurfacePartials::orderIn(dir, s + 1) % 2 == 1)
            m_partial[s] = -m_partial[s];
    }
}

template <class D, class T>
void SurfacePointRecord<D, T>::applyTrafo(QEL_ParamDirection dir, const double& c)
{
    if (dir != QEL_PARAM_U && dir != QEL_PARAM_V)
        return;
    // A local copy, because c may refer to one of this record's own partials when Vector is
    // double, and the loop below would then change the factor midway.
    const double factor = c;
    for (std::size_t s = 0; s < PARTIAL_COUNT; ++s) {
        const std::size_t n = SurfacePartials::orderIn(dir, s + 1);
        double scale = 1.0;
        // The power c^n by repeated multiplication. With c = 2 in u, Suuv is multiplied by 4 and
        // Sv is left alone.
        for (std::size_t k = 0; k < n; ++k)
            scale *= factor;
        if (n > 0)
            m_partial[s] = scale * m_partial[s];
    }
}

template <class D, class T>
void SurfacePointRecord<D, T>::normalize(QEL_ParamDirection dir)
{
    // This rejects any direction other than u and v as well as a vanishing partial, so below "not
    // u" means v and the root is not zero.
    if (!isRegular(dir))
        return;
    const Vector& d = dir == QEL_PARAM_U ? su() : sv();
    // The factor is computed in full before any slot changes, although d refers to one of them. If
    // Su has length 4 the factor is 0.25: Su gets length 1, Suu is scaled by 1/16 and Suv by 1/4.
    applyTrafo(dir, 1.0 / std::sqrt(d * d));
}

template <class D, class T>
bool SurfacePointRecord<D, T>::isRegular(QEL_ParamDirection dir) const
{
    if (m_depth < 1)
        return false;
    // The tolerance applies to the squared length, so a first partial counts as non-vanishing from
    // a length of about 1e-6 upwards.
    if (dir == QEL_PARAM_U)
        return su() * su() >= m_tolerance;
    if (dir == QEL_PARAM_V)
        return sv() * sv() >= m_tolerance;
    return false;
}

template <class D, class T>
bool SurfacePointRecord<D, T>::isRegular() const
{
    if (m_depth < 1)
        return false;
    return su() * su() >= m_tolerance && sv() * sv() >= m_tolerance && T::crossRegular(su(), sv(), m_tolerance);
}

// Gives a0 Su + a1 Sv. This is the D1 through which the highest derivative of a curve or map
// enters each composition; the higher forms are symmetric, so the order of their arguments does
// not matter.
template <class D, class T>
typename T::Vector SurfacePointRecord<D, T>::get_1st_deriv(const QEL_2dVector& a) const
{
    const QEL_2dVector* w[] = {&a};
    return surface_record::derivativeForm(m_partial, w, 1, T::zeroVector());
}

template <class D, class T>
typename T::Vector SurfacePointRecord<D, T>::get_2nd_deriv(const QEL_2dVector& a, const QEL_2dVector& b) const
{
    const QEL_2dVector* w[] = {&a, &b};
    return surface_record::derivativeForm(m_partial, w, 2, T::zeroVector());
}

template <class D, class T>
typename T::Vector SurfacePointRecord<D, T>::get_3rd_deriv(const QEL_2dVector& a, const QEL_2dVector& b,
                                                           const QEL_2dVector& c) const
{
    const QEL_2dVector* w[] = {&a, &b, &c};
    return surface_record::derivativeForm(m_partial, w, 3, T::zeroVector());
}

template <class D, class T>
typename T::Vector SurfacePointRecord<D, T>::get_4th_deriv(const QEL_2dVector& a, const QEL_2dVector& b,
                                                           const QEL_2dVector& c, const QEL_2dVector& d) const
{
    const QEL_2dVector* w[] = {&a, &b, &c, &d};
    return surface_record::derivativeForm(m_partial, w, 4, T::zeroVector());
}

/// The multivariate Faa di Bruno formula to order four, less the D1 term of each partial.
template <class D, class T>
typename T::Vector SurfacePointRecord<D, T>::nonLinearTerm(std::size_t s, const QEL_2dVector* m) const
{
    // The letters match the parameters of applyTrafo. Entries 9 to 13 of m are not read, because a
    // fourth partial of the map enters only through the D1 term; callers can therefore leave them
    // zero.
    const QEL_2dVector &a = m[0], &b = m[1], &c = m[2], &d = m[3], &e = m[4], &f = m[5], &g = m[6], &h = m[7],
                       &i = m[8];
    // Each coefficient counts the ways to split the differentiations into groups, one group per
    // argument. The coefficients of a third-order case add up to 4 and those of a fourth-order
    // case to 14, a quick check after any edit. Slots 0 and 1 are purely linear and take the
    // default.
    switch (s) {
    case 2: return get_2nd_deriv(a, a);
    case 3: return get_2nd_deriv(a, b);
    case 4: return get_2nd_deriv(b, b);
    // Of the three s differentiations one stands alone and the other two form phi_ss, which can be
    // done in 3 ways; hence 3 D2[a, c].
    case 5: return get_3rd_deriv(a, a, a) + 3.0 * get_2nd_deriv(a, c);
    case 6: return get_3rd_deriv(a, a, b) + 2.0 * get_2nd_deriv(a, d) + get_2nd_deriv(c, b);
    case 7: return get_3rd_deriv(a, b, b) + 2.0 * get_2nd_deriv(d, b) + get_2nd_deriv(a, e);
    case 8: return get_3rd_deriv(b, b, b) + 3.0 * get_2nd_deriv(e, b);
    case 9:
        return get_4th_deriv(a, a, a, a) + 6.0 * get_3rd_deriv(a, a, c) + 3.0 * get_2nd_deriv(c, c) +
               4.0 * get_2nd_deriv(a, f);
    case 10:
        return get_4th_deriv(a, a, a, b) + 3.0 * get_3rd_deriv(a, a, d) + 3.0 * get_3rd_deriv(a, c, b) +
               3.0 * get_2nd_deriv(c, d) + 3.0 * get_2nd_deriv(a, g) + get_2nd_deriv(f, b);
    // For sstt, pairing one s with one t and leaving the other two single gives 2 * 2 = 4 terms
    // D3[a, d, b], while two mixed pairs can be formed in 2 ways, giving 2 D2[d, d].
    case 11:
        return get_4th_deriv(a, a, b, b) + get_3rd_deriv(a, a, e) + 4.0 * get_3rd_deriv(a, d, b) +
               get_3rd_deriv(c, b, b) + 2.0 * get_2nd_deriv(d, d) + get_2nd_deriv(c, e) +
               2.0 * get_2nd_deriv(a, h) + 2.0 * get_2nd_deriv(g, b);
    // The mirror image of case 10 with s and t exchanged: a with b, c with e, f with i, g with h.
    // A change to one has to be carried over to the other.
    case 12:
        return get_4th_deriv(a, b, b, b) + 3.0 * get_3rd_deriv(d, b, b) + 3.0 * get_3rd_deriv(a, b, e) +
               3.0 * get_2nd_deriv(d, e) + 3.0 * get_2nd_deriv(h, b) + get_2nd_deriv(a, i);
    case 13:
        return get_4th_deriv(b, b, b, b) + 6.0 * get_3rd_deriv(b, b, e) + 3.0 * get_2nd_deriv(e, e) +
               4.0 * get_2nd_deriv(b, i);
    default: return T::zeroVector();
    }
}

template <class D, class T>
void SurfacePointRecord<D, T>::compose(const QEL_2dVector* m)
{
    // Every new partial from the old ones.
    Vector result[PARTIAL_COUNT];
    // The forms read m_partial, so writing a slot in place would feed the new Su into the
    // computation of Sv. For phi = (2s, t), a is (2, 0) and b is (0, 1), which turns Suu into 4
    // Suu and Suv into 2 Suv.
    for (std::size_t s = 0; s < PARTIAL_COUNT; ++s)
        result[s] = get_1st_deriv(m[s]) + nonLinearTerm(s, m);
    std::copy(result, result + PARTIAL_COUNT, m_partial);
}

template <class D, class T>
void SurfacePointRecord<D, T>::applyTrafo(const QEL_2dVector& a, const QEL_2dVector& b)
{
    const QEL_2dVector z = QEL_2dVector::Zero;
    // The values are copied into m, so the arguments may refer to partials of this very record.
    // Zeros from slot 2 on make the map linear, but second and higher partials of the surface
    // still change through a and b.
    const QEL_2dVector m[PARTIAL_COUNT] = {a, b, z, z, z, z, z, z, z, z, z, z, z, z};
    compose(m);
}

template <class D, class T>
void SurfacePointRecord<D, T>::applyTrafo(const QEL_2dVector& a, const QEL_2dVector& b, const QEL_2dVector& c,
                                          const QEL_2dVector& d, const QEL_2dVector& e)
{
    const QEL_2dVector z = QEL_2dVector::Zero;
    const QEL_2dVector m[PARTIAL_COUNT] = {a, b, c, d, e, z, z, z, z, z, z, z, z, z};
    compose(m);
}

template <class D, class T>
void SurfacePointRecord<D, T>::applyTrafo(const QEL_2dVector& a, const QEL_2dVector& b, const QEL_2dVector& c,
                                          const QEL_2dVector& d, const QEL_2dVector& e, const QEL_2dVector& f,
                                          const QEL_2dVector& g, const QEL_2dVector& h, const QEL_2dVector& i)
{
    const QEL_2dVector z = QEL_2dVector::Zero;
    const QEL_2dVector m[PARTIAL_COUNT] = {a, b, c, d, e, f, g, h, i, z, z, z, z, z};
    compose(m);
}

template <class D, class T>
void SurfacePointRecord<D, T>::applyTrafo(const QEL_2dVector& a, const QEL_2dVector& b, const QEL_2dVector& c,
                                          const QEL_2dVector& d, const QEL_2dVector& e, const QEL_2dVector& f,
                                          const QEL_2dVector& g, const QEL_2dVector& h, const QEL_2dVector& i,
                                          const QEL_2dVector& ssss, const QEL_2dVector& ssst,
                                          const QEL_2dVector& sstt, const QEL_2dVector& sttt,
                                          const QEL_2dVector& tttt)
{
    const QEL_2dVector m[PARTIAL_COUNT] = {a, b, c, d, e, f, g, h, i, ssss, ssst, sstt, sttt, tttt};
    compose(m);
}

template <class D, class T>
void SurfacePointRecord<D, T>::applyTrafo(const QEL_Surface2dPoint& map)
{
    const int depth = map.getDerivativeDepth();
    // Going on with a map without derivatives would fill m with zeros and wipe out every partial.
    if (depth < 1)
        return;
    const std::size_t count = SurfacePartials::tupleCount(static_cast<std::size_t>(depth)) - 1;
    QEL_2dVector m[PARTIAL_COUNT];
    // Entries above the map's depth are replaced by zero rather than read, since its deeper slots
    // may hold leftover values. The + 1 turns a slot into a tuple number.
    for (std::size_t s = 0; s < PARTIAL_COUNT; ++s)
        m[s] = s < count ? map.Derivative(SurfacePartials::orderInU(s + 1), SurfacePartials::orderInV(s + 1))
                         : QEL_2dVector::Zero;
    compose(m);
}

template <class D, class T>
void SurfacePointRecord<D, T>::applyTrafo(const double& angle)
{
    if (!isRegular())
        return;
    // The directions are turned first and rescaled afterwards, since turning alone changes the
    // lengths of the partials. With |Su| = 2, |Sv| = 3 and a quarter turn, a is (0, -1) and is
    // scaled by 2/3, so the new Su is -(2/3) Sv with length 2; b is scaled by 3/2, giving (3/2) Su
    // with length 3.
    QEL_2dVector a(std::cos(angle), -std::sin(angle));
    QEL_2dVector b(std::sin(angle), std::cos(angle));
    const Vector ta = get_1st_deriv(a);
    const Vector tb = get_1st_deriv(b);
    const double la = ta * ta, lb = tb * tb;
    // Unreachable for a regular record; no division by zero either way.
    if (!(la > 0.0) || !(lb > 0.0))
        return;
    a *= std::sqrt((su() * su()) / la);
    b *= std::sqrt((sv() * sv()) / lb);
    applyTrafo(a, b);
}

template <class D, class T>
typename T::Vector SurfacePointRecord<D, T>::getLinearPart(std::size_t k, const QEL_Curve2dPoint& c) const
{
    const int e = c.getDerivativeDepth();
    // The comparison is done in int because e is -1 for an unset curve point, which as an unsigned
    // value would look very deep. The surface needs only its first partials here, whatever k is.
    if (m_depth == 0 || k < 1 || k > MAX_DEPTH || e < static_cast<int>(k))
        return T::zeroVector();
    return get_1st_deriv(c.Derivative(k));
}

template <class D, class T>
typename T::Vector SurfacePointRecord<D, T>::getNonLinearPart(std::size_t k, const QEL_Curve2dPoint& c) const
{
    const int e = c.getDerivativeDepth();
    // The curve has to reach only order k - 1, as its k-th derivative occurs in the linear part
    // alone, while the surface needs its partials up to order k.
    if (k < 2 || k > MAX_DEPTH || m_depth < k || e < static_cast<int>(k) - 1)
        return T::zeroVector();
    // c2 and c3 may lie beyond the curve's depth for small k, but each case uses only derivatives
    // that the test above has ensured.
    const QEL_2dVector c1 = c.Derivative(1), c2 = c.Derivative(2), c3 = c.Derivative(3);
    switch (k) {
    // With c1 = (1, 1) this is Suu + 2 Suv + Svv.
    case 2: return get_2nd_deriv(c1, c1);
    case 3: return get_3rd_deriv(c1, c1, c1) + 3.0 * get_2nd_deriv(c1, c2);
    default:
        return get_4th_deriv(c1, c1, c1, c1) + 6.0 * get_3rd_deriv(c1, c1, c2) + 4.0 * get_2nd_deriv(c1, c3) +
               3.0 * get_2nd_deriv(c2, c2);
    }
}

template <class D, class T>
typename T::Vector SurfacePointRecord<D, T>::getNonLinearPart(std::size_t p, std::size_t q, const QEL_2dVector& a,
                                                              const QEL_2dVector& b) const
{
    const QEL_2dVector z = QEL_2dVector::Zero;
    // The number of map vectors fixes the order this overload answers for. Should p + q wrap
    // around to 2, slotOf still rejects the pair and nonLinearTerm returns zero.
    if (p + q != 2 || m_depth < 2)
        return T::zeroVector();
    const QEL_2dVector m[PARTIAL_COUNT] = {a, b, z, z, z, z, z, z, z, z, z, z, z, z};
    return nonLinearTerm(slotOf(p, q), m);
}

template <class D, class T>
typename T::Vector SurfacePointRecord<D, T>::getNonLinearPart(std::size_t p, std::size_t q, const QEL_2dVector& a,
                                                              const QEL_2dVector& b, const QEL_2dVector& c,
                                                              const QEL_2dVector& d, const QEL_2dVector& e) const
{
    const QEL_2dVector z = QEL_2dVector::Zero;
    if (p + q != 3 || m_depth < 3)
        return T::zeroVector();
    // Order three reads the map only up to its second partials, so the zeros in the remaining
    // entries do not affect the result.
    const QEL_2dVector m[PARTIAL_COUNT] = {a, b, c, d, e, z, z, z, z, z, z, z, z, z};
    return nonLinearTerm(slotOf(p, q), m);
}

template <class D, class T>
typename T::Vector SurfacePointRecord<D, T>::getNonLinearPart(std::size_t p, std::size_t q, const QEL_2dVector& a,
                                                              const QEL_2dVector& b, const QEL_2dVector& c,
                                                              const QEL_2dVector& d, const QEL_2dVector& e,
                                                              const QEL_2dVector& f, const QEL_2dVector& g,
                                                              const QEL_2dVector& h, const QEL_2dVector& i) const
{
    const QEL_2dVector z = QEL_2dVector::Zero;
    if (p + q != 4 || m_depth < 4)
        return T::zeroVector();
    const QEL_2dVector m[PARTIAL_COUNT] = {a, b, c, d, e, f, g, h, i, z, z, z, z, z};
    return nonLinearTerm(slotOf(p, q), m);
}

template <class D, class T>
typename T::CurvePoint SurfacePointRecord<D, T>::getCurvePoint(const QEL_Curve2dPoint& c) const
{
    // With the smaller depth neither part falls back to its "too shallow" zero, so each derivative
    // is complete. A surface of depth 4 and a curve of depth 2 give a curve point of depth 2; an
    // unset curve gives depth 0.
    const std::size_t k = std::min(m_depth, surface_record::depthOf(c.getDerivativeDepth()));
    Vector d[MAX_DEPTH];
    for (std::size_t j = 1; j <= k; ++j)
        d[j - 1] = getLinearPart(j, c) + getNonLinearPart(j, c);
    return surface_record::makeCurvePoint<CurvePoint>(m_position, d, k);
}

template <class D, class T>
typename T::CurvePoint SurfacePointRecord<D, T>::getCurvePoint(const QEL_2dVector& w) const
{
    // On a straight line the higher curve derivatives vanish, which leaves one form per order. The
    // length of w counts as speed: w = (2, 0) gives 2 Su, 4 Suu, 8 Suuu. All four are computed,
    // but only those up to the depth are passed on.
    const Vector d[MAX_DEPTH] = {get_1st_deriv(w), get_2nd_deriv(w, w), get_3rd_deriv(w, w, w),
                                 get_4th_deriv(w, w, w, w)};
    return surface_record::makeCurvePoint<CurvePoint>(m_position, d, m_depth);
}

template <class D, class T>
typename T::CurvePoint SurfacePointRecord<D, T>::getCurvePoint(QEL_ParamDirection dir) const
{
    if (dir != QEL_PARAM_U && dir != QEL_PARAM_V)
        return CurvePoint();
    Vector d[MAX_DEPTH];
    // The pure partials sit in slots 0, 2, 5, 9 for u and 1, 4, 8, 13 for v.
    for (std::size_t k = 1; k <= MAX_DEPTH; ++k)
        d[k - 1] = dir == QEL_PARAM_U ? m_partial[slotOf(k, 0)] : m_partial[slotOf(0, k)];
    return surface_record::makeCurvePoint<CurvePoint>(m_position, d, m_depth);
}

template <class D, class T>
D SurfacePointRecord<D, T>::getSurfacePoint(const QEL_Surface2dPoint& map) const
{
    const std::size_t k = std::min(m_depth, surface_record::depthOf(map.getDerivativeDepth()));
    D result(m_position);
    // At this point the result carries the position and the default axes as first partials, not
    // derivatives of the composition.
    if (k == 0)
        return result;
    const std::size_t count = SurfacePartials::tupleCount(k) - 1;
    QEL_2dVector m[PARTIAL_COUNT];
    for (std::size_t s = 0; s < PARTIAL_COUNT; ++s)
        m[s] = s < count ? map.Derivative(SurfacePartials::orderInU(s + 1), SurfacePartials::orderInV(s + 1))
                         : QEL_2dVector::Zero;
    SurfacePointRecord& r = result;
    r.m_depth = k;
    // No intermediate buffer is needed as in compose, because the old partials are read from this
    // record and the new ones go to the result. Slots above the common depth are set to zero,
    // whereas applyTrafo with a map recomputes all of them and keeps the depth.
    for (std::size_t s = 0; s < PARTIAL_COUNT; ++s)
        r.m_partial[s] = s < count ? get_1st_deriv(m[s]) + nonLinearTerm(s, m) : T::zeroVector();
    return result;
}

} // namespace qel_detail
