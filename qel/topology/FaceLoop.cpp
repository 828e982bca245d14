/*
 * Builds a closed chain of trims over a surface, joins them into one parameter curve, compares the
 * loop with the rectangle of the surface's domain, and reorders or maps it. The joining queries
 * rely on m_state, which checkState refreshes after construction, added curves, a rotation or a
 * transformation; a loop not yet evaluated yields no curve. Reversal and a change of surface leave
 * m_state as it was. createCurve hands convertible loops to createNurbsCurve and chains the others
 * itself, and getSurfaceCurve places that result on the first trim's surface.
 */
#include "qel/topology/FaceLoop.h"

#include "qel/curves/CompositeCurve.h"
#include "qel/curves/PolylineCurve2d.h"
#include "qel/math/BoundingBox.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/topology/detail/FaceLoopServices.h"

QEL_IMPLEMENT_CLASS(QEL_FaceLoop)
QEL_IMPLEMENT_LIST(QEL_FaceLoop_ptr)
QEL_IMPLEMENT_LIST(ListOfQEL_FaceLoop_ptr)

const double QEL_FaceLoop::RELATIVE_UV_RELEVANCE = 0.05;

namespace {

QEL_2dVector violationOf(QEL_Surface3d_ptr const& surface, double outTolerance)
{
    return surface.IsNull() ? QEL_2dVector::Unset : surface->getViolationTolerance(outTolerance);
}

} // namespace

QEL_FaceLoop::QEL_FaceLoop(Type type, double gapTolerance, double outTolerance, QEL_Surface3d_ptr const& surface,
                           ListOfQEL_Curve2d_ptr const& curves, bool skipCheck)
    : m_state(-1), m_type(type), m_gapTolerance(gapTolerance), m_trims(10)
{
    const QEL_2dVector violation = violationOf(surface, outTolerance);
    for (std::size_t i = 0; i < curves.size(); ++i) {
        QEL_FaceTrim_ptr trim;
        trim.Create(new QEL_FaceTrim(curves[i], surface, false, violation, skipCheck));
        m_trims.Append(trim);
    }
    // 0x7f is all seven bits (1 + 2 + 4 + 8 + 16 + 32 + 64). The trim mask is 0 because each trim
    // already received the skip flag in its own constructor.
    checkState(skipCheck ? 0 : 0x7f, 0);
}

// The list starts empty and the assignment fills it, so cloning is written in one place only.
QEL_FaceLoop::QEL_FaceLoop(QEL_FaceLoop const& other)
    : QEL_Geometry2d(), m_state(-1), m_type(other.m_type), m_gapTolerance(other.m_gapTolerance), m_trims(10)
{
    *this = other;
}

QEL_FaceLoop& QEL_FaceLoop::operator=(QEL_FaceLoop const& other)
{
    if (this == &other)
        return *this;
    QEL_Geometry2d::operator=(other);
    // Clones go into a separate list that replaces m_trims only when complete, so a clone that
    // throws leaves the old trims in place. Null entries stay null to preserve the indices.
    ListOfQEL_FaceTrim_ptr trims(other.m_trims.size() > 10 ? other.m_trims.size() : 10);
    for (std::size_t i = 0; i < other.m_trims.size(); ++i)
        trims.Append(other.m_trims[i].IsNull() ? QEL_FaceTrim_ptr() : QEL_FaceTrim_ptr(other.m_trims[i]->clone()));
    m_trims = trims;
    m_state = other.m_state;
    m_type = other.m_type;
    m_gapTolerance = other.m_gapTolerance;
    return *this;
}

QEL_FaceLoop::~QEL_FaceLoop() = default;

QEL_Geometry_ptr QEL_FaceLoop::clone() const
{
    QEL_Geometry_ptr copy;
    copy.Create(new QEL_FaceLoop(*this));
    return copy;
}

void QEL_FaceLoop::addTrimCurves(double outTolerance, QEL_Surface3d_ptr const& surface,
                                 ListOfQEL_Curve2d_ptr const& curves)
{
    if (curves.size() == 0)
        return;
    // The earlier verdict does not cover the longer chain, so the loop counts as unevaluated until
    // the check at the end.
    m_state = -1;
    const QEL_2dVector violation = violationOf(surface, outTolerance);
    for (std::size_t i = 0; i < curves.size(); ++i) {
        QEL_FaceTrim_ptr trim;
        trim.Create(new QEL_FaceTrim(curves[i], surface, false, violation, false));
        m_trims.Append(trim);
    }
    checkState(0x7f, 0);
}

void QEL_FaceLoop::setSurface(QEL_Surface3d_ptr const& surface)
{
    for (std::size_t i = 0; i < m_trims.size(); ++i) {
        if (m_trims[i].IsValid())
            m_trims[i]->setSurface(surface);
    }
}

QEL_FaceTrim_ptr QEL_FaceLoop::getFaceTrim(std::size_t index) const
{
    return index < m_trims.size() ? m_trims[index] : QEL_FaceTrim_ptr();
}

bool QEL_FaceLoop::getBoundingBox(QEL_BoundingBox2d& box) const
{
    // After a false return the box may already hold some trims, so it is meaningful only on true.
    box.reset();
    for (std::size_t k = m_trims.size(); k-- > 0;) {
        QEL_BoundingBox2d trimBox;
        if (m_trims[k].IsNull() || !m_trims[k]->getBoundingBox(trimBox))
            return false;
        box.expandBy(trimBox);
    }
    return true;
}

// An empty loop is turned away explicitly, since the loop over the trims would otherwise let it
// pass every test.
bool QEL_FaceLoop::allTrims(bool (QEL_FaceTrim::*test)() const) const
{
    if (m_trims.size() == 0 || !isValid())
        return false;
    for (std::size_t i = 0; i < m_trims.size(); ++i) {
        if (!((*m_trims[i]).*test)())
            return false;
    }
    return true;
}

bool QEL_FaceLoop::isNurbsLike() const { return allTrims(&QEL_FaceTrim::isNurbsLike); }

bool QEL_FaceLoop::isNurbsConvertible() const { return allTrims(&QEL_FaceTrim::isNurbsConvertible); }

bool QEL_FaceLoop::createNurbsCurve(QEL_NurbsCurve2d_ptr& out) const
{
    // The output is assigned only after the last join has passed, so a failure on the way leaves
    // it empty and not half joined.
    out.Clear();
    if (!isValid() || m_trims.size() == 0)
        return false;
    QEL_NurbsCurve2d_ptr joined;
    if (!m_trims[0]->createNurbsCurve(joined))
        return false;
    for (std::size_t i = 1; i < m_trims.size(); ++i) {
        QEL_NurbsCurve2d_ptr next;
        if (!m_trims[i]->createNurbsCurve(next))
            return false;
        // The tolerance given to append is the measured gap plus one percent, a margin for
        // rounding: a gap of 0.002 gives 0.00202. The negated comparison also turns away a NaN or
        // unset distance.
        const double d = joined->getPointAtEnd().Dist(next->getPointAtStart());
        if (!(d < QEL_UNSET) || !joined->append(next, false, d * 1.01))
            return false;
    }
    // A join within its gap can still leave a curve that fails its own test (a domain that
    // overflows, points that stop being finite): no curve then.
    if (!joined->isValid())
        return false;
    out = joined;
    return true;
}

bool QEL_FaceLoop::createCurve(QEL_Curve2d_ptr& out) const
{
    // An invalid or empty loop is not convertible and falls through to the test below. On this
    // branch out takes the result even on failure, when createNurbsCurve has left it empty.
    if (isNurbsConvertible()) {
        QEL_NurbsCurve2d_ptr nurbs;
        const bool made = createNurbsCurve(nurbs);
        out = nurbs;
        return made;
    }
    out.Clear();
    // A loop checked with the skip flag is valid even without trims.
    if (!isValid() || m_trims.size() == 0 || !m_trims[0]->createCurve(out))
        return false;
    if (m_trims.size() == 1)
        return true;
    QEL_CompositeCurve2d_ptr chain;
    chain.Create(new QEL_CompositeCurve2d(out));
    for (std::size_t i = 1; i < m_trims.size(); ++i) {
        QEL_Curve2d_ptr next;
        if (!chain->isValid() || !m_trims[i]->createCurve(next))
            return false;
        const double d = chain->getPointAtEnd().Dist(next->getPointAtStart());
        if (!(d < QEL_UNSET) || !chain->append(next, true, false, d * 1.01))
            return false;
    }
    // Each join is within its gap, but the chain as a whole can still fail its own test.
    if (!chain->isValid()) {
        out.Clear();
        return false;
    }
    out = chain;
    return true;
}

QEL_SurfaceCurve_ptr QEL_FaceLoop::getSurfaceCurve() const
{
    QEL_SurfaceCurve_ptr curve;
    if (m_trims.size() == 0 || m_trims[0].IsNull())
        return curve;
    QEL_Curve2d_ptr loopCurve;
    createCurve(loopCurve);
    curve.Create(new QEL_CurveOnSurface3d(loopCurve, m_trims[0]->getSurface(), m_trims[0]->getViolationTolerance(),
                                          false));
    return curve;
}

bool QEL_FaceLoop::getTrivialOuterLoopTrimCurves(QEL_Surface3d_ptr const& surface, ListOfQEL_Curve2d_ptr& curves)
{
    curves.RemoveAll(false);
    if (surface.IsNull() || !surface->isValid())
        return false;
    const QEL_BoundingBox2d box = surface->getDomain();
    if (!box.isValid())
        return false;
    // For the domain [0, 2] x [0, 1] the path is (2, 1), (0, 1), (0, 0), (2, 0), (2, 1). The first
    // corner is repeated so that the fourth side closes the loop without a special case.
    const QEL_2dPoint lo = box.getMinCorner(), hi = box.getMaxCorner();
    const QEL_2dPoint corners[5] = {QEL_2dPoint(hi.x, hi.y), QEL_2dPoint(lo.x, hi.y), QEL_2dPoint(lo.x, lo.y),
                                    QEL_2dPoint(hi.x, lo.y), QEL_2dPoint(hi.x, hi.y)};
    for (int k = 0; k < 4; ++k) {
        QEL_Curve2d_ptr side;
        side.Create(new QEL_PolylineCurve2d(corners[k], corners[k + 1], QEL_Interval::Unit));
        curves.Append(side);
    }
    return true;
}

bool QEL_FaceLoop::isTrivialOuterLoop(double tolerance) const
{
    if (m_type != OUTER || m_trims.size() != 4)
        return false;
    int sides[4];
    bool anySide = false, allSides = true;
    for (int i = 0; i < 4; ++i) {
        if (m_trims[i].IsNull() || m_trims[i]->getTrimCurve(false).IsNull())
            return false;
        sides[i] = m_trims[i]->getSurfaceSide();
        // Four trims must cover four different sides, so two on the same side settle the answer at
        // once. Trims on no side are exempt here and are resolved further down.
        for (int k = 0; k < i; ++k) {
            if (sides[i] != QEL_SIDE_NONE && sides[k] == sides[i])
                return false;
        }
        anySide = anySide || sides[i] != QEL_SIDE_NONE;
        allSides = allSides && sides[i] != QEL_SIDE_NONE;
    }
    // With every trim on its own side no distance needs measuring. A zero, negative or NaN
    // tolerance allows no comparison, so a trim off the sides then means false.
    if (!(tolerance > 0.0) || allSides)
        return allSides;
    if (!anySide)
        return false;
    for (int i = 0; i < 4; ++i) {
        if (sides[i] != QEL_SIDE_NONE)
            continue;
        // Sides are numbered 0 to 3 in loop order, so one known neighbour fixes the missing side:
        // if the next trim lies on side 2, c = 1 fits because (1 + 1) % 4 is 2. The side found is
        // stored in sides and helps to resolve later trims.
        const int s1 = sides[(i + 1) % 4], s2 = sides[(i + 2) % 4], s3 = sides[(i + 3) % 4];
        int side = QEL_SIDE_NONE;
        for (int c = 0; c < 4 && side == QEL_SIDE_NONE; ++c) {
            if (s1 == (c + 1) % 4 || s2 == (c + 2) % 4 || s3 == (c + 3) % 4)
                side = c;
        }
        if (side == QEL_SIDE_NONE)
            return false;
        sides[i] = side;
        QEL_FaceTrim const& trim = *m_trims[i];
        const QEL_SurfaceCurve_ptr curve = trim.getSurfaceCurve();
        if (curve.IsNull() || !curve->isValid())
            return false;
        // The limits are taken from inside the domain at both ends.
        const QEL_Interval domain = curve->getDomain();
        QEL_2dPoint a, b;
        if (!curve->evalPointAt(domain.getMin(), a, QEL_LIMIT_FROM_ABOVE) ||
            !curve->evalPointAt(domain.getMax(), b, QEL_LIMIT_FROM_BELOW))
            return false;
        // On a side of constant v only u varies, so x is the running coordinate; on the other two
        // sides it is y.
        const bool alongU = side == QEL_SIDE_V_MIN || side == QEL_SIDE_V_MAX;
        double from = alongU ? a.x : a.y, to = alongU ? b.x : b.y;
        QEL_CurveOnSurface3d_ptr boundary;
        boundary.Create(new QEL_CurveOnSurface3d(static_cast<QEL_SurfaceSide>(side), trim.getSurface()));
        // The side is cut to the stretch the trim covers and made to run the same way. A trim from
        // 0.8 to 0.2 gives the interval (0.2, 0.8) and a reverted boundary. Equal or NaN ends span
        // no interval and fail.
        const bool decreasing = from > to;
        if (decreasing)
            std::swap(from, to);
        if (!(from < to) || !boundary->trim(QEL_Interval(from, to)))
            return false;
        if (decreasing && !boundary->revert())
            return false;
        const double d =
            qel_detail::FaceLoopServices::library().maxDistance(QEL_Curve3d_ptr(boundary), QEL_Curve3d_ptr(curve));
        if (!(d <= tolerance))
            return false;
    }
    return true;
}

bool QEL_FaceLoop::revert()
{
    if (m_trims.size() == 0)
        return false;
    // Both reversals are needed to keep the chain connected: A to B, B to C becomes C to B, B to
    // A. Reordering alone would put B to C before A to B.
    m_trims.reverse();
    for (std::size_t i = 0; i < m_trims.size(); ++i) {
        if (m_trims[i].IsValid())
            m_trims[i]->revert();
    }
    return true;
}

bool QEL_FaceLoop::synchronize(QEL_FaceLoop_ptr const& other)
{
    // Tolerance 0 demands that every trim of this loop lies on a side, which also rules out null
    // trims, so m_trims[i] is used untested below. The other loop may have null entries, which are
    // skipped.
    if (!isTrivialOuterLoop(0.0) || other.IsNull() || other->m_type != OUTER || other->m_trims.size() != 4)
        return false;
    int s1 = QEL_SIDE_NONE, s2 = QEL_SIDE_NONE;
    for (std::size_t i = 0; i < 4; ++i) {
        if (other->m_trims[i].IsNull())
            continue;
        const int a = m_trims[i]->getSurfaceSide();
        const int b = other->m_trims[i]->getSurfaceSide();
        if (a != QEL_SIDE_NONE && b != QEL_SIDE_NONE) {
            s1 = a;
            s2 = b;
            break;
        }
    }
    if (s1 == QEL_SIDE_NONE)
        return false;
    // The difference of the sides is the number of trims to move from front to back. For s1 = 3
    // and s2 = 0, -3 % 4 is -3 in C++; adding 4 before the second modulo gives 1.
    const int k = ((s2 - s1) % 4 + 4) % 4;
    for (int r = 0; r < k; ++r) {
        const QEL_FaceTrim_ptr first = m_trims.Start();
        m_trims.RemoveStart();
        m_trims.Append(first);
    }
    // The domains are taken over after the rotation, when equal indices stand for matching sides.
    for (std::size_t i = 0; i < 4; ++i) {
        if (other->m_trims[i].IsValid())
            m_trims[i]->setDomain(other->m_trims[i]->getDomain());
    }
    // A new first trim changes which junctions the ordering and closing tests see.
    if (k != 0 && m_state != -1)
        checkState(0x78, 0);
    return true;
}

bool QEL_FaceLoop::transform(QEL_Transformation2d const& trafo)
{
    bool all = true;
    for (std::size_t k = m_trims.size(); k-- > 0;) {
        if (m_trims[k].IsNull() || !m_trims[k]->transform(trafo)) {
            all = false;
            break;
        }
    }
    // A failure leaves the later trims mapped and the earlier ones not, so every bit is open
    // again. The same holds for a loop that had no verdict to build on.
    checkState(all && m_state != -1 ? 4 : 0x7f, 0x1f);
    return all;
}
