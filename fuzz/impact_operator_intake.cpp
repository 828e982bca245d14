// The impact operator fed random object lists (nulls, unknown kinds, immutable meshes, faces on
// other surfaces, degenerate curves and planes) and every setter with random values: nothing may
// crash, the counts follow the lists, the operator is bound exactly when both lists are set, and
// with a list empty run and project report code 2 or 3 and change no object.
#include "FuzzImpactObjects.h"
#include "qel/math/BoundingBox.h"
#include "qel/operators/ImpactOperator.h"

#include <cstring>
#include <vector>

namespace {

using namespace impact_fuzz;

// The bounding boxes of the objects, bit for bit (NaN compares by its bits).
std::vector<unsigned char> fingerprint(const ListOfQEL_Geometry3d_ptr& list)
{
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i < list.size(); ++i) {
        QEL_BoundingBox3d box;
        const bool ok = !list[i].IsNull() && list[i]->getBoundingBox(box);
        bytes.push_back(ok ? 1 : 0);
        if (!ok)
            continue;
        const QEL_3dPoint corners[2] = {box.getMinCorner(), box.getMaxCorner()};
        const auto* raw = reinterpret_cast<const unsigned char*>(corners);
        bytes.insert(bytes.end(), raw, raw + sizeof corners);
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    QEL_ImpactOperator op;
    ListOfQEL_Geometry3d_ptr references, geometry;
    for (int step = 0; step < 24 && !in.empty(); ++step) {
        switch (in.byte() % 20) {
        case 0: references = objects(in); op.setReferenceObjects(references); break;
        case 1: geometry = objects(in); op.setGeometryObjects(geometry); break;
        case 2: op.setCropping(in.byte() % 2); break;
        case 3: op.setControlPointMode(in.byte() % 2); break;
        case 4: op.setExtensionUsage(in.byte() % 2); break;
        case 5: op.setKeepRatio(in.byte() % 2); break;
        case 6: {
            // Degrees up to 12, and now and then one beyond 32 that is only stored: raising a
            // surface to degree 32 in control-point mode is costly, not a fault.
            const int degree = in.smallInt(-3, 12);
            op.setMinDegree(in.byte() % 8 == 0 ? 33 + in.smallInt(0, 7) : degree);
            break;
        }
        case 7: op.setImpactRadius(in.number()); break;
        case 8: {
            const double v[2] = {in.number(), in.number()};
            op.setParameterScale(in.byte() % 4 ? v : nullptr);
            op.setParameterShift(in.byte() % 4 ? v : nullptr);
            break;
        }
        case 9: op.setOrientation(in.smallInt(-8, 8), in.byte() % 2); break;
        case 10: op.setProjectionDirection(vector(in)); break;
        case 11: {
            QEL_ApproxUtils::Weight w(in.number(), in.number(), in.number());
            op.setSmoothingWeights(static_cast<QEL_ParamDirection>(in.smallInt(-3, 3)), w);
            break;
        }
        case 12: op.setTopology(in.byte() % 2); break;
        case 13: op.setTolerances(in.number(), in.number(), in.number(), in.number(), in.number()); break;
        case 14: op.setMaxContinuity(in.smallInt(-2, 6)); op.setContinuityCheck(in.byte() % 2); break;
        case 15: {
            ListOfQEL_3dPoint points;
            QEL_ListOfInt codes;
            op.getBorderInfo(points, codes);
            FUZZ_CHECK(points.size() == codes.size());
            op.getNeighborhoodInfo(points, codes);
            FUZZ_CHECK(points.size() == codes.size());
            break;
        }
        case 16: {
            QEL_SurfaceTopologyNeighborhoodInfo info;
            op.getNeighborhoodInfo(info);
            for (size_t k = 0; k < info.size(); ++k)
                for (int side = 0; side < 2; ++side)
                    FUZZ_CHECK(info.unit[side][k] < geometry.size());
            break;
        }
        default: {
            const std::vector<unsigned char> before = fingerprint(geometry);
            const bool moved = in.byte() % 2 ? op.run() : op.project();
            if (references.size() == 0 || geometry.size() == 0) {
                FUZZ_CHECK(!moved);
                FUZZ_CHECK(op.getProgressInfo().size() == 1);
                FUZZ_CHECK(op.getProgressInfo()[0] == (references.size() == 0 ? 2 : 3));
                FUZZ_CHECK(fingerprint(geometry) == before);
            }
            break;
        }
        }
        FUZZ_CHECK(op.getReferenceObjectCount() == references.size());
        FUZZ_CHECK(op.getGeometryObjectCount() == geometry.size());
        FUZZ_CHECK(op.isInitialized() == (references.size() > 0 && geometry.size() > 0));
    }
    return 0;
}
