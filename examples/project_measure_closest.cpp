// Projects a curve onto a surface, measures how far the projection is from the surface with
// the deviation operator, and finds the closest points of many points on the surface. Truth:
// the saddle z = x y over [0, 2]^2 is exactly the bilinear patch of its four corners, the
// shadow of a line along -z lies on the saddle above the line's ground trace, and a closest
// point's offset p - foot is parallel to the surface normal there. Exits with 1 when wrong.
#include "qel/qel.h"

#include <cmath>
#include <cstdio>

static int fail(const char* what)
{
    std::printf("wrong: %s\n", what);
    return 1;
}

int main()
{
    QEL_NurbsSurface3d_ptr saddle;
    saddle.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(2, 0, 0), QEL_3dPoint(2, 2, 4),
                                         QEL_3dPoint(0, 2, 0), QEL_Interval(0, 1), QEL_Interval(0, 1)));
    QEL_NurbsCurve3d_ptr line;
    line.Create(new QEL_NurbsCurve3d(QEL_3dPoint(0.2, 0.5, 5), QEL_3dPoint(1.8, 1.5, 5), QEL_Interval(0, 1)));
    if (!saddle->isValid() || !line->isValid())
        return fail("the inputs could not be made");

    // The projection operator takes its base as a list of any geometry (surfaces, faces, meshes)
    // and approximates each projected piece by a NURBS curve within the deviation tolerance.
    QEL_Curve3dProjectionOperator projection;
    projection.setInputCurve(line);
    ListOfQEL_Geometry3d_ptr base;
    base.Append(saddle);
    projection.setProjectionBase(base);
    projection.setProjectionDirection(QEL_3dVector(0, 0, -1));
    projection.setDeviationEvaluation(true);
    projection.setDeviationTolerance(1e-5);
    if (!projection.run() || projection.getResult3d().size() != 1)
        return fail("the projection gave no single curve");
    const QEL_Curve3d_ptr shadow = projection.getResult3d()[0];
    const QEL_Interval domain = shadow->getDomain();
    double worst = 0.0;
    for (int k = 0; k <= 200; ++k) {
        const QEL_3dPoint p = shadow->getPointAt(domain.getValueAtBarycentricCoordinate(k / 200.0));
        // On the saddle, and above the line's trace y - 0.5 = (x - 0.2) / 1.6.
        worst = std::fmax(worst, std::fabs(p.z - p.x * p.y) + std::fabs(p.y - 0.5 - (p.x - 0.2) / 1.6));
    }
    std::printf("projected curve: operator's deviation %.2e, worst error against the closed form %.2e\n",
                projection.getMaxDeviation(nullptr, nullptr), worst);
    if (worst > 1e-4)
        return fail("the projection is off the saddle");

    // The deviation operator measures an object against references: here the shadow against the
    // saddle, sampled along the curve. getMinMax gives the extremes and where they are.
    QEL_DeviationOperator deviation;
    deviation.setInputObject(shadow);
    deviation.setReference(saddle);
    double smallest = 0.0, largest = 0.0;
    QEL_3dPoint atSmallest, atLargest;
    if (!deviation.run() || !deviation.getMinMax(smallest, largest, atSmallest, atLargest))
        return fail("the deviation could not be measured");
    std::printf("deviation of the shadow from the saddle: %.2e to %.2e\n", smallest, largest);
    if (std::fabs(largest) > 1e-4 || std::fabs(smallest) > 1e-4)
        return fail("the deviation is too large");

    // Closest points: the global form searches the whole surface; uv receives the foot's
    // parameters and sides the borders it lies on (QEL_SIDE_NONE, i.e. -1, inside).
    int inside = 0;
    double worstAngle = 0.0;
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 30; ++j) {
            const QEL_3dPoint p(2.0 * i / 29, 2.0 * j / 29, 1.0 + 0.1 * ((i * 7 + j * 3) % 5));
            QEL_3dPoint foot;
            QEL_2dPoint uv;
            double dist = 0.0;
            QEL_CurveSide sides[2];
            QEL_DistUtils::closestPoint(p, saddle, foot, &uv, &dist, sides);
            if (dist == QEL_UNSET)
                return fail("a closest point could not be found");
            if (sides[0] != -1 || sides[1] != -1 || dist < 1e-9)
                continue;  // on a border the offset need not be normal
            ++inside;
            const QEL_3dVector offset = (p - foot).normalized();
            const QEL_3dVector normal = saddle->getNormalAt(uv.x, uv.y);
            worstAngle = std::fmax(worstAngle, CrossProduct(offset, normal).Length());
        }
    std::printf("closest points: %d feet inside, worst angle of the offset to the normal %.2e\n", inside,
                worstAngle);
    return inside > 0 && worstAngle < 1e-8 ? 0 : fail("a foot is not a closest point");
}
