/*
 * Sweeps a profile curve across two rails and adds the resulting surface pieces to the result
 * list. A ruled net between the rails comes first, because the profile's placement is read from
 * that surface; the profile's control points then replace the inner net points at one end of u,
 * and the net is completed along u. The far iso curve is handed back as the next profile before
 * the surface is raised. Splitting across v follows, with an optional rebuild of the pieces on the
 * profile pieces' own knots, so the order of these steps matters.
 */
#include <cmath>
#include <vector>

#include "qel/geometry/Curve3dPoint.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/math/Plane.h"
#include "qel/math/Transformation3d.h"
#include "qel/operators/detail/DuctConstruction.h"
#include "qel/utils/ConstructionUtils.h"

namespace qel_detail {
namespace {

constexpr double CLOSED_TOLERANCE = 1.490116119385e-8;
constexpr double SPLIT_TOLERANCE = 1.1920928955078125e-07;
// Curvatures up to this value count as straight, which is a radius of 10000 or more. Dividing by
// their square would throw the centre of curvature far away.
constexpr double FLAT = 0.0001;
// Splits at whole profile parameters stop here: a host profile on a huge domain must not
// make millions of pieces.
constexpr std::size_t MAX_WHOLE_SPLITS = 1024;

// The profile's control points in the order they go across, from the first rail to the second.
struct ProfileNet {
    std::vector<QEL_3dPoint> points;
    std::vector<double> weights;
    bool rational = false;
};

ProfileNet profileNet(QEL_NurbsCurve3d const& curve, bool reversed)
{
    ProfileNet net;
    const std::size_t count = curve.getControlPointCount();
    net.rational = curve.isRational();
    for (std::size_t i = 0; i < count; ++i) {
        // With three control points and reversed set, the indices read are 2, 1, 0. Points and
        // weights are taken with the same index, so they stay paired.
        const std::size_t k = reversed ? count - 1 - i : i;
        QEL_3dPoint p;
        curve.getControlPoint(k, p);
        net.points.push_back(p);
        net.weights.push_back(curve.getControlWeight(k));
    }
    return net;
}

// Where the profile goes, taken from the first (whole) surface and kept for rebuilt pieces.
struct Placement {
    QEL_Transformation3d T;
    // The axis through the centres of curvature at the rails' ends (closed rails).
    QEL_3dPoint centre;
    QEL_3dVector axis = QEL_3dVector::Zero;
    // Curvatures along u at the two rail ends; a value that is not finite is stored as 0. K is the
    // square of the larger one. These and the axis are filled only when the seam value is at least
    // 1.
    double k0 = 0.0;
    double k1 = 0.0;
    double K = 0.0;
};

// The numbers placeProfile needs. R and C are the net's row and column counts. A seam below 1
// selects the open treatment; otherwise rows 0 to seam are placed together with their counterparts
// at the end of the net. r0 and U name the same end of u, once as a row and once as a parameter.
struct SweepShape {
    std::size_t R;
    std::size_t C;
    int seam;
    std::size_t r0;
    double U;
    int scaling;
    bool netDifferences;
    QEL_CurveSide side;
};

// The ruled start between the boundary columns, the profile weights inside.
QEL_NurbsSurface3d_ptr ruledStart(QEL_KnotVector const& knotsU, QEL_KnotVector const& knotsV, bool rational,
                                  std::vector<QEL_3dPoint> const* columns, std::vector<double> const* weights,
                                  ProfileNet const& profile, std::size_t r0)
{
    QEL_NurbsSurface3d_ptr s;
    const bool isRational = rational || profile.rational;
    s.Create(new QEL_NurbsSurface3d(knotsU, knotsV, isRational));
    const std::size_t R = s->getControlPointCount(QEL_PARAM_U);
    const std::size_t C = s->getControlPointCount(QEL_PARAM_V);
    // The v knots must give exactly one column per profile control point. Requiring two columns
    // also keeps the division by L below away from zero.
    if (R != columns[0].size() || C != profile.points.size() || C < 2 || r0 >= R)
        return QEL_NurbsSurface3d_ptr();
    const std::size_t L = C - 1;
    // Scales the whole rail column by one factor so that its weight in row r0 equals the profile's
    // end weight while the ratios along the rail stay the same. With a profile weight of 2 and a
    // rail weight of 0.5 the factor is 4, and row r0 gets 4 * 0.5 = 2. A zero rail weight leaves
    // the column unscaled.
    const double wF = weights[0][r0] != 0.0 ? profile.weights[0] / weights[0][r0] : 1.0;
    const double wL = weights[1][r0] != 0.0 ? profile.weights[L] / weights[1][r0] : 1.0;
    for (std::size_t i = 0; i < R; ++i) {
        for (std::size_t j = 0; j <= L; ++j) {
            const QEL_3dVector a = columns[0][i] - QEL_3dPoint::Origin;
            const QEL_3dVector b = columns[1][i] - QEL_3dPoint::Origin;
            // Even spacing by column index: with L = 4, column 1 lies at 3/4 of the first rail's
            // point plus 1/4 of the second's. Columns 0 and L reproduce the rails.
            s->setControlPoint(i, j, QEL_3dPoint::Origin + (a * double(L - j) + b * double(j)) / double(L));
            if (!isRational)
                continue;
            const double w = j == 0 ? wF * weights[0][i] : (j == L ? wL * weights[1][i] : profile.weights[j]);
            s->setControlWeight(i, j, w);
        }
    }
    return s;
}

// The transformation of the profile's ends onto the surface's ends at the profile side.
QEL_Transformation3d placement(QEL_NurbsSurface3d const& s, ProfileNet const& profile, SweepShape const& shape)
{
    const QEL_Interval dv = s.getDomain(QEL_PARAM_V);
    const QEL_3dPoint S0 = s.getPointAt(shape.U, dv.getMin());
    const QEL_3dPoint S1 = s.getPointAt(shape.U, dv.getMax());
    const QEL_3dPoint& P0 = profile.points.front();
    const QEL_3dPoint& P1 = profile.points.back();
    QEL_Transformation3d T(P0, S0, P1, S1, shape.scaling == 3);
    const QEL_3dVector a = P1 - P0;
    const QEL_3dVector b = S1 - S0;
    // Scaling 2 adds a stretch along one direction by the ratio of the chord lengths, for instance
    // 3 when the profile's chord is 2 long and the rails' ends are 6 apart. Both chords must have
    // length, since a is a divisor and b spans the plane's normal.
    if (shape.scaling == 2 && a.LengthSqr() > CLOSED_TOLERANCE && b.LengthSqr() > CLOSED_TOLERANCE) {
        QEL_3dPoint p;
        QEL_3dVector t0, t1, sv;
        s.evalDeriv1At(shape.U, dv.getMin(), p, t0, sv);
        s.evalDeriv1At(shape.U, dv.getMax(), p, t1, sv);
        // The double cross product is the part of t0 + t1 perpendicular to the chord b, scaled by
        // b's squared length. The plane through S0 therefore contains the chord and faces along
        // the rails' mean direction.
        const QEL_3dVector normal = CrossProduct(CrossProduct(b, t0 + t1), b);
        T = QEL_Transformation3d(T, QEL_Transformation3d(QEL_Plane(S0, normal), b.Length() / a.Length()));
    }
    return T;
}

// The axis through the centres of curvature across u at the two ends of the profile row.
void curvatureAxis(QEL_NurbsSurface3d const& s, SweepShape const& shape, Placement& out)
{
    const QEL_Interval dv = s.getDomain(QEL_PARAM_V);
    QEL_3dPoint centres[2];
    double k[2];
    const double v[2] = {dv.getMin(), dv.getMax()};
    for (int e = 0; e < 2; ++e) {
        const QEL_Surface3dPoint record = s.getSurfacePointAt(shape.U, v[e], 2);
        const QEL_Curve3dPoint curve = record.getCurvePoint(QEL_PARAM_U);
        const QEL_3dPoint S = s.getPointAt(shape.U, v[e]);
        k[e] = curve.getCurvature();
        if (!std::isfinite(k[e]))
            k[e] = 0.0;
        centres[e] = S;
        if (k[e] > FLAT)
            centres[e] = S + curve.getCurvatureVector() / (k[e] * k[e]);
    }
    out.k0 = k[0];
    out.k1 = k[1];
    out.K = std::max(k[0], k[1]) * std::max(k[0], k[1]);
    out.centre = centres[0];
    out.axis = centres[1] - centres[0];
}

double distanceFromAxis(Placement const& at, QEL_3dPoint const& x)
{
    // The cross product's length over the axis length is the perpendicular distance. An axis
    // without length is treated as the single point centre.
    const double length = at.axis.Length();
    if (!(length > 0.0))
        return x.Dist(at.centre);
    return CrossProduct(x - at.centre, at.axis).Length() / length;
}

// The profile's control points placed into the net: row r0 on open rails, the rows about the
// seam on closed ones; then the net is completed along u.
void placeProfile(QEL_NurbsSurface3d_ptr& s, ProfileNet const& profile, SweepShape const& shape,
                  Placement const& at)
{
    const std::size_t L = shape.C - 1;
    if (shape.seam < 1) {
        // Columns 0 and L are left out because they hold the rails. A profile with only two
        // control points therefore places nothing and the surface stays ruled here.
        for (std::size_t j = 1; j < L; ++j) {
            QEL_3dPoint q = profile.points[j];
            at.T.applyTrafo(q);
            s->setControlPoint(shape.r0, j, q);
        }
        QEL_ConstructionUtils::completeSurface(QEL_PARAM_U, shape.side, s, shape.scaling, shape.netDifferences, false);
        return;
    }
    const QEL_Interval dv = s->getDomain(QEL_PARAM_V);
    const QEL_3dPoint S0 = s->getPointAt(shape.U, dv.getMin());
    const QEL_3dPoint S1 = s->getPointAt(shape.U, dv.getMax());
    const QEL_3dVector normal = S1 - S0;
    const double d0 = distanceFromAxis(at, S0);
    const double d1 = distanceFromAxis(at, S1);
    const std::size_t rows = std::size_t(shape.seam) + 1;
    // Distance between a row at the start of the net and its counterpart at the end. With R = 10
    // and seam = 2 there are 3 rows and a period of 7, so rows 0, 1, 2 pair with 7, 8, 9.
    const std::size_t period = shape.R - rows;
    std::vector<QEL_3dVector> D0(rows), D1(rows);
    for (std::size_t r = 0; r < rows && r < shape.R; ++r) {
        QEL_3dPoint a, b;
        s->getControlPoint(r, 0, a);
        s->getControlPoint(r, L, b);
        // The shape of each rail about the seam, stored relative to the rail's end point so that
        // it can be carried over to the profile's points.
        D0[r] = a - S0;
        D1[r] = b - S1;
    }
    const double along = normal * at.axis;
    for (std::size_t j = 1; j < L; ++j) {
        QEL_3dPoint Q = profile.points[j];
        at.T.applyTrafo(Q);
        // The distance from the axis that a straight blend between the rail ends would have at
        // this column; it is the reference for the profile point's actual distance.
        const double e = (double(L - j) * d0 + double(j) * d1) / double(L);
        double g = 1.0;
        // Without a usable axis (concentric rails give one centre) the offsets stay as they are.
        if (at.axis.Length() > 0.0 && along != 0.0 && std::isfinite(along)) {
            // X is the point of the axis in the plane through Q perpendicular to the chord S1 -
            // S0. The division by along is why a chord perpendicular to the axis is excluded
            // above.
            const QEL_3dPoint X = at.centre + at.axis * ((normal * (Q - at.centre)) / along);
            const double dist = Q.Dist(X);
            if (!(e > 0.0))
                g = 0.0;
            else if (at.k0 <= FLAT || at.k1 <= FLAT)
                g = (dist - e) * e * at.K + 1.0;
            else
                g = dist / e;
        }
        if (!std::isfinite(g))
            g = 1.0;
        for (std::size_t r = 0; r < rows; ++r) {
            const QEL_3dVector offset = (D0[r] * double(L - j) + D1[r] * double(j)) / double(L);
            // Writes the same point to the row and its counterpart one period on, which keeps the
            // net closed across the seam. A period of 0 would never advance, so the step is then R
            // and the row is written once.
            for (std::size_t row = r; row < shape.R; row += (period > 0 ? period : shape.R))
                s->setControlPoint(row, j, Q + offset * g);
        }
    }
    QEL_ConstructionUtils::completeSurface(QEL_PARAM_U, QEL_CURVE_BOTH_ENDS, s, shape.scaling, shape.netDifferences, false);
}

// The iso curve of the far end of u, running like the profile.
QEL_Curve3d_ptr farProfile(QEL_NurbsSurface3d const& s, QEL_CurveSide side, bool reversed)
{
    const QEL_Interval du = s.getDomain(QEL_PARAM_U);
    QEL_NurbsCurve3d_ptr iso;
    if (!s.createNurbsIsoCurve(QEL_PARAM_U, side == 0 ? du.getMax() : du.getMin(), iso) || iso.IsNull())
        return QEL_Curve3d_ptr();
    // The net was built from the reversed profile, so the iso curve is turned back into the
    // direction in which the caller supplied its profile.
    if (reversed)
        iso->revert();
    return QEL_Curve3d_ptr(iso);
}

void boundaryColumns(QEL_NurbsSurface3d const& s, std::vector<QEL_3dPoint>* columns, std::vector<double>* weights)
{
    const std::size_t R = s.getControlPointCount(QEL_PARAM_U);
    const std::size_t L = s.getControlPointCount(QEL_PARAM_V) - 1;
    for (int e = 0; e < 2; ++e) {
        columns[e].resize(R);
        weights[e].resize(R);
        for (std::size_t i = 0; i < R; ++i) {
            s.getControlPoint(i, e == 0 ? 0 : L, columns[e][i]);
            weights[e][i] = s.getControlWeight(i, e == 0 ? 0 : L);
        }
    }
}

// Splits pieces[k] across at v; the upper part follows it. False when the split is refused.
bool splitAcross(ListOfQEL_Surface3d_ptr& pieces, std::size_t k, double v)
{
    // A piece that is not a NURBS surface is refused. On every refusal the list stays untouched;
    // on success the indices after k move up by one.
    const QEL_NurbsSurface3d_ptr piece(pieces[k]);
    if (piece.IsNull())
        return false;
    QEL_NurbsSurface3d_ptr lower, upper;
    lower.Create(new QEL_NurbsSurface3d());
    upper.Create(new QEL_NurbsSurface3d());
    if (!piece->split(QEL_PARAM_V, v, *lower, *upper, SPLIT_TOLERANCE) || !lower->isValid() || !upper->isValid())
        return false;
    pieces[k] = QEL_Surface3d_ptr(lower);
    pieces.InsertAt(k + 1, QEL_Surface3d_ptr(upper));
    return true;
}

} // namespace

void DuctConstruction::sweep(MatrixOfQEL_3dPoint const& P, QEL_MatrixOfDouble const& W,
                             QEL_KnotVector const& knotsU, QEL_KnotVector const& knotsV, bool closed, bool rational,
                             bool reversed, QEL_CurveSide side, QEL_Curve3d_ptr& profile,
                             ListOfQEL_Curve3d_ptr& profiles) const
{
    // A closed profile has no chord between its ends to map onto the rails. The early returns up
    // to the usable check leave both the result list and profile unchanged.
    const QEL_NurbsCurve3d_ptr curve(profile);
    if ((side != 0 && side != 1) || curve.IsNull() || !curve->isValid() || curve->isClosed(CLOSED_TOLERANCE))
        return;
    const std::size_t R = knotsU.getControlPointCount();
    if (P.columnCount() != 2 || P.rowCount() != R || W.rowCount() != R || W.columnCount() != 2 || R < 2)
        return;
    SweepShape shape;
    shape.R = R;
    shape.C = knotsV.getControlPointCount();
    shape.seam = closed ? knotsU.getSupportedSeamContinuity() : -1;
    shape.r0 = side == 0 ? 0 : R - 1;
    shape.U = side == 0 ? knotsU.getDomain().getMin() : knotsU.getDomain().getMax();
    shape.scaling = settings.profileScalingDimension;
    shape.netDifferences = settings.crownEvaluationBase;
    shape.side = side;
    // With this many seam rows the period would drop to 0 or wrap below it, so the rails are
    // handled as open.
    if (shape.seam >= int(R) - 1)
        shape.seam = -1;

    const ProfileNet net = profileNet(*curve, reversed);
    std::vector<QEL_3dPoint> columns[2];
    std::vector<double> weights[2];
    for (int e = 0; e < 2; ++e) {
        for (std::size_t i = 0; i < R; ++i) {
            columns[e].push_back(P(i, e));
            weights[e].push_back(W(i, e));
        }
    }
    QEL_NurbsSurface3d_ptr s = ruledStart(knotsU, knotsV, rational, columns, weights, net, shape.r0);
    if (s.IsNull())
        return;
    Placement at;
    at.T = placement(*s, net, shape);
    if (shape.seam >= 1)
        curvatureAxis(*s, shape, at);
    placeProfile(s, net, shape, at);
    if (!usable(s))
        return;
    // Taken before the raise, so the profile handed back does not carry the raised degree and
    // segments.
    const QEL_Curve3d_ptr far = farProfile(*s, side, reversed);
    if (far.IsValid())
        profile = far;
    raise(s);

    ListOfQEL_Surface3d_ptr pieces;
    pieces.Append(QEL_Surface3d_ptr(s));
    const std::size_t nSplits = splitParametersV.size();
    for (std::size_t i = 0; i < nSplits; ++i) {
        // Each split acts on piece 0, the lowest remaining part, so the values must come in
        // descending order, which presumes an ascending list. Parameters 1 and 2 are used as 2, 1,
        // or when reversed as -1, -2, because reversing negates the parameter. A refused split is
        // passed over.
        const double v = reversed ? -splitParametersV[i] : splitParametersV[nSplits - 1 - i];
        splitAcross(pieces, 0, v);
    }

    // Pieces on the profile pieces' own knot vectors.
    const std::size_t nProfile = joinedProfilePieces.size();
    // A rebuilt piece takes its v knots from the profile piece and is not raised again. Any degree
    // or segment setting for v would be lost on it, hence the demand that all three are 0.
    if (settings.originalParameterizationV && settings.splitAtLinksV && settings.forceSplittingV && nProfile > 1 &&
        settings.degreeV == 0 && settings.segmentsV == 0 && settings.maxSegmentsV == 0) {
        for (std::size_t k = 0; k < nProfile && k < pieces.size(); ++k) {
            // Reversed pieces run against the profile list: with three profiles, piece 0 belongs
            // to entry 2. If there are fewer profiles than pieces the subtraction wraps to a huge
            // index, which the bounds check below turns into a null curve.
            const std::size_t q = reversed ? profiles.size() - 1 - k : k;
            const QEL_NurbsSurface3d_ptr N(pieces[k]);
            const QEL_NurbsCurve3d_ptr c(q < profiles.size() ? profiles[q] : QEL_Curve3d_ptr());
            if (N.IsNull() || c.IsNull() || !c->isValid())
                continue;
            QEL_KnotVector own = c->getKnotVector();
            if (reversed)
                own.revertKnotVector();
            // The knots are moved onto the piece's own v interval so that it still meets its
            // neighbours in parameter. A piece that already has these knots needs no rebuild.
            if (!own.setDomain(N->getDomain(QEL_PARAM_V)) || own.isEqual(N->getKnotVector(QEL_PARAM_V), CLOSED_TOLERANCE))
                continue;
            std::vector<QEL_3dPoint> nColumns[2];
            std::vector<double> nWeights[2];
            boundaryColumns(*N, nColumns, nWeights);
            const ProfileNet pieceNet = profileNet(*c, reversed);
            QEL_NurbsSurface3d_ptr rebuilt =
                ruledStart(N->getKnotVector(QEL_PARAM_U), own, rational || N->isRational(), nColumns, nWeights, pieceNet, shape.r0);
            if (rebuilt.IsNull())
                continue;
            SweepShape pieceShape = shape;
            pieceShape.R = rebuilt->getControlPointCount(QEL_PARAM_U);
            pieceShape.C = rebuilt->getControlPointCount(QEL_PARAM_V);
            placeProfile(rebuilt, pieceNet, pieceShape, at);
            if (!usable(rebuilt))
                continue;
            profiles[q] = farProfile(*rebuilt, side, reversed);
            pieces[k] = QEL_Surface3d_ptr(rebuilt);
        }
    }

    // Splits at whole parameters of the profile's domain.
    const QEL_Interval dv = knotsV.getDomain();
    std::size_t from = 0;
    std::size_t wholeSplits = 0;
    // The values count from the domain's start, not from whole numbers: a domain from 0.5 to 3.5
    // is split at 1.5 and 2.5. The upper bound keeps the last part at least 1 long, so a domain
    // shorter than 2 is not split here.
    for (double v = dv.getMin() + 1.0; v <= dv.getMax() - 1.0 && from < pieces.size() &&
                                       wholeSplits < MAX_WHOLE_SPLITS;
         v += 1.0) {
        std::size_t k = from;
        while (k < pieces.size() && pieces[k]->getDomain(QEL_PARAM_V).getMax() < v)
            ++k;
        if (k >= pieces.size())
            break;
        // After a split, k + 1 is the upper part, where the next value lies. A piece ending
        // exactly at v is also left behind, as the search above stops at it.
        from = k + 1;
        if (pieces[k]->getDomain(QEL_PARAM_V).contains(v, true) && splitAcross(pieces, k, v))
            ++wholeSplits;
    }

    if (side == 0) {
        for (std::size_t k = 0; k < pieces.size(); ++k)
            result.Append(pieces[k]);
        return;
    }
    // Inserting at the front from last to first keeps the pieces in ascending order ahead of the
    // earlier results: A and B before X are inserted as B, then A, giving A, B, X.
    for (std::size_t k = pieces.size(); k-- > 0;)
        result.InsertAt(0, pieces[k]);
}

} // namespace qel_detail
