/*
 * Turns a loose set of curves into lists of edges that each close a loop, handing the data in
 * place from one static step to the next. Curves are cut against the uncut list, their ends are
 * merged into vertices, and candidate cycles are then accepted greedily, with markCount in the
 * edge data linking one decision to the next. Because acceptance depends on those counts, the
 * order in which cycles are tried shapes the result. The graph has to outlive the loops, since an
 * edge handle reaches its data through the graph.
 */
#include "qel/operators/SurfacesFromCurveNetAlgorithm.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "qel/geometry/MeshAdapter.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/MeasureUtils.h"

bool QEL_SurfacesFromCurveNetAlgorithm::refineCurves(ListOfQEL_Curve3d_ptr& curves, double tolerance)
{
    // Results go to a separate list so that each curve is tested against the uncut others; writing
    // into curves right away would make the outcome depend on the list order.
    ListOfQEL_Curve3d_ptr refined(curves.size());
    std::vector<double> parameters;
    std::vector<QEL_Curve3d_ptr> pieces;
    for (size_t i = 0; i < curves.size(); ++i) {
        parameters.clear();
        pieces.clear();
        for (size_t j = 0; j < curves.size(); ++j)
            if (j != i)
                detectCurveSplitParameters(curves[i], curves[j], parameters, tolerance);
        sortAndUniquifyCurveSplitParameters(parameters, tolerance);
        if (curves[i].IsValid())
            splitCurveAtParameters(*curves[i], parameters, pieces);
        // With no split parameter, or with an empty handle, the original handle goes on as it is,
        // so no input is dropped.
        if (pieces.empty())
            refined.Append(curves[i]);
        for (const QEL_Curve3d_ptr& piece : pieces)
            refined.Append(piece);
    }
    curves = refined;
    return true;
}

void QEL_SurfacesFromCurveNetAlgorithm::detectCurveSplitParameters(QEL_Curve3d_ptr& a, QEL_Curve3d_ptr& b,
                                                                   std::vector<double>& parameters, double tolerance)
{
    // The negated comparison also turns away a NaN tolerance.
    if (!a.IsValid() || !b.IsValid() || !a->isValid() || !b->isValid() || !(tolerance >= 0.0))
        return;
    const QEL_3dPoint s = a->getPointAtStart();
    const QEL_3dPoint e = a->getPointAtEnd();
    QEL_ListOfDouble dists;
    ListOfQEL_3dPoint points;
    QEL_ListOfDouble t;
    const size_t n = QEL_DistUtils::evalMinDists(a, b, dists, &points, nullptr, &t, nullptr);
    // A meeting point near an end of a needs no cut, since addCurve merges ends anyway. A cut
    // there would leave a piece whose two ends lie within tolerance of each other.
    for (size_t k = 0; k < n && k < dists.size() && k < points.size() && k < t.size(); ++k)
        if (dists[k] <= tolerance && points[k].Dist(s) > tolerance && points[k].Dist(e) > tolerance)
            parameters.push_back(t[k]);
}

void QEL_SurfacesFromCurveNetAlgorithm::sortAndUniquifyCurveSplitParameters(std::vector<double>& parameters,
                                                                            const double& tolerance)
{
    // NaN would break the ordering of the sort.
    parameters.erase(std::remove_if(parameters.begin(), parameters.end(), [](double t) { return std::isnan(t); }),
                     parameters.end());
    std::sort(parameters.begin(), parameters.end());
    std::vector<double> kept;
    kept.reserve(parameters.size());
    // Each value is compared with the last one kept, not with its direct neighbour. With tolerance
    // 0.01, the values 1.0, 1.015 and 1.03 give 1.0 and 1.03, as 0.015 is below 0.02 and 0.03 is
    // not.
    for (double t : parameters)
        if (kept.empty() || !(std::fabs(t - kept.back()) < 2.0 * tolerance))
            kept.push_back(t);
    parameters.swap(kept);
}

void QEL_SurfacesFromCurveNetAlgorithm::splitCurveAtParameters(const QEL_Curve3d& curve,
                                                               const std::vector<double>& parameters,
                                                               std::vector<QEL_Curve3d_ptr>& pieces)
{
    if (parameters.empty())
        return;
    QEL_Curve3d_ptr rest(curve.clone());
    if (!rest.IsValid())
        return;
    // Each cut takes the front off what remains, so the parameters have to ascend: the domain 0 to
    // 10 with 3 and 7 gives 0-3, 3-7 and 7-10. In the order 7, 3 the second value would lie
    // outside the remaining 7-10 and be skipped.
    for (double t : parameters) {
        const QEL_Interval domain = rest->getDomain();
        if (!(t > domain.getMin() && t < domain.getMax()))
            continue;
        // Trimming works on two clones, so a failed trim leaves rest whole and the stretch joins
        // the next piece.
        QEL_Curve3d_ptr piece(rest->clone());
        QEL_Curve3d_ptr tail(rest->clone());
        if (!piece.IsValid() || !tail.IsValid() || !piece->trim(QEL_Interval(domain.getMin(), t)) ||
            !tail->trim(QEL_Interval(t, domain.getMax())))
            continue;
        pieces.push_back(piece);
        rest = tail;
    }
    pieces.push_back(rest);
}

bool QEL_SurfacesFromCurveNetAlgorithm::graphFromCurves(const ListOfQEL_Curve3d_ptr& curves, Graph& graph,
                                                        const double& tolerance)
{
    for (size_t i = 0; i < curves.size(); ++i)
        if (!addCurve(graph, curves[i], tolerance))
            return false;
    return true;
}

bool QEL_SurfacesFromCurveNetAlgorithm::pointEqual(const QEL_3dPoint& a, QEL_3dPoint b, double tolerance)
{
    return a.Dist(b) <= tolerance;
}

bool QEL_SurfacesFromCurveNetAlgorithm::addCurve(Graph& graph, const QEL_Curve3d_ptr& curve, const double& tolerance)
{
    if (!curve.IsValid() || !curve->isValid())
        return false;
    const QEL_Interval domain = curve->getDomain();
    const QEL_3dPoint ends[2] = {curve->getPointAtStart(), curve->getPointAtEnd()};
    Graph::VertexHandle vertex[2];
    // A vertex keeps the position of the end that created it, so merging does not chain. With
    // tolerance 0.1 and ends at 0, 0.08 and 0.16 on a line, taken in that order, the second joins
    // the first and the third gets a vertex of its own.
    for (int k = 0; k < 2; ++k) {
        // The last matching vertex: a curve closing on itself finds the one its start just made.
        for (auto it = graph.vertexBegin(); it != graph.vertexEnd(); ++it)
            if (pointEqual(*it, ends[k], tolerance))
                vertex[k] = it.handle();
        if (!vertex[k].isValid()) {
            vertex[k] = graph.addVertex();
            graph.setVertexData(vertex[k], ends[k]);
        }
    }
    EdgeData data;
    data.curve = curve;
    data.arcLength = QEL_MeasureUtils::getArcLength(curve, nullptr);
    data.startPoint = ends[0];
    data.midPoint = curve->getPointAt(0.5 * (domain.getMin() + domain.getMax()), QEL_LIMIT_FROM_BELOW);
    // For a closed curve both handles name the same vertex; loopsFromGraph collects such edges.
    const EdgeHandle edge = graph.addEdge(vertex[0], vertex[1]);
    if (!edge.isValid())
        return false;
    graph.setEdgeData(edge, data);
    return true;
}

bool QEL_SurfacesFromCurveNetAlgorithm::refineGraph(Graph& graph)
{
    // An edge with a loose end cannot be part of a cycle, so this shrinks the later search without
    // losing a loop.
    graph.removeDanglingEdges();
    return true;
}

bool QEL_SurfacesFromCurveNetAlgorithm::cyclesFromGraph(Graph& graph, Loops& loops,
                                                        const ListOfQEL_Geometry3d_ptr& references,
                                                        const int& maxLength)
{
    // This also keeps a negative length from turning into a huge size_t in the cast below.
    if (maxLength < 3)
        return true;
    std::vector<Cycle> cycles;
    for (auto& edges : graph.findCycles(static_cast<size_t>(maxLength))) {
        Cycle cycle;
        cycle.edges = std::move(edges);
        cycles.push_back(std::move(cycle));
    }
    std::sort(cycles.begin(), cycles.end(), cycleLengthComperator);
    // Runs of equal edge count are handled one after the other: counts 3, 3, 4, 5, 5 give the
    // ranges 0-1, 2-2 and 3-4. Shorter cycles thus claim their edges before longer ones are looked
    // at.
    for (size_t first = 0; first < cycles.size();) {
        size_t last = first;
        while (last + 1 < cycles.size() && cycles[last + 1].edges.size() == cycles[first].edges.size())
            ++last;
        processCandidateRange(first, last, cycles, loops, references);
        first = last + 1;
    }
    return true;
}

void QEL_SurfacesFromCurveNetAlgorithm::processCandidateRange(size_t first, size_t last, std::vector<Cycle>& cycles,
                                                              Loops& loops,
                                                              const ListOfQEL_Geometry3d_ptr& references)
{
    // Arc length counts only when the reference list is empty. If the list holds no mesh, each
    // cycle scores 0 and mark count and position decide.
    auto score = [&](Cycle& c) {
        return references.size() > 0 ? getReferenceDistance(c, references) : getCycleArchLength(c);
    };
    // A selection sort whose keys change while it runs: an accepted cycle raises the mark counts
    // of cycles sharing its edges, so the best of the rest is sought anew for each place. Fewest
    // marks win, then the lowest score. With marks 0, 1, 0 and scores 5, 1, 3 the third cycle
    // comes first.
    for (size_t p = first; p <= last; ++p) {
        size_t best = p;
        int bestMarks = getMarkCount(cycles[p]);
        double bestScore = score(cycles[p]);
        for (size_t q = p + 1; q <= last; ++q) {
            const int marks = getMarkCount(cycles[q]);
            if (marks > bestMarks)
                continue;
            const double s = score(cycles[q]);
            if (marks < bestMarks || s < bestScore) {
                best = q;
                bestMarks = marks;
                bestScore = s;
            }
        }
        std::swap(cycles[p], cycles[best]);
        if (gotDoubleMarkedEdge(cycles[p]))
            continue;
        markEdges(cycles[p]);
        loops.push_back(cycles[p].edges);
    }
}

bool QEL_SurfacesFromCurveNetAlgorithm::cycleLengthComperator(const Cycle& a, const Cycle& b)
{
    return a.edges.size() < b.edges.size();
}

double QEL_SurfacesFromCurveNetAlgorithm::getCycleArchLength(Cycle& cycle)
{
    if (cycle.arcLength == 0.0) {
        double sum = 0.0;
        for (const EdgeHandle& e : cycle.edges)
            if (e.isValid())
                sum += e.graph->getEdgeData(e).arcLength;
        cycle.arcLength = sum;
    }
    return cycle.arcLength;
}

int QEL_SurfacesFromCurveNetAlgorithm::getMarkCount(Cycle& cycle)
{
    // The sum ranks cycles but cannot reject them: edges marked 1, 1, 0 and edges marked 2, 0, 0
    // both give 2, yet only the second cycle is barred by gotDoubleMarkedEdge.
    int sum = 0;
    for (const EdgeHandle& e : cycle.edges)
        if (e.isValid())
            sum += e.graph->getEdgeData(e).markCount;
    return sum;
}

bool QEL_SurfacesFromCurveNetAlgorithm::gotDoubleMarkedEdge(Cycle& cycle)
{
    for (const EdgeHandle& e : cycle.edges)
        if (e.isValid() && e.graph->getEdgeData(e).markCount >= 2)
            return true;
    return false;
}

void QEL_SurfacesFromCurveNetAlgorithm::markEdges(Cycle& cycle)
{
    for (const EdgeHandle& e : cycle.edges)
        if (e.isValid())
            ++e.graph->getEdgeData(e).markCount;
}

double QEL_SurfacesFromCurveNetAlgorithm::getReferenceDistance(Cycle& cycle, const ListOfQEL_Geometry3d_ptr& references)
{
    if (cycle.referenceDistance != 0.0 || cycle.edges.empty())
        return cycle.referenceDistance;
    // g becomes the mean of the start and middle points. Four straight sides of a unit square,
    // each starting at a different corner, give its centre (0.5, 0.5); a corner where two curves
    // start counts twice.
    QEL_3dPoint g = QEL_3dPoint::Origin;
    for (const EdgeHandle& e : cycle.edges) {
        if (!e.isValid())
            continue;
        const EdgeData& data = e.graph->getEdgeData(e);
        g += data.startPoint;
        g += data.midPoint;
    }
    g /= 2.0 * static_cast<double>(cycle.edges.size());
    // Several meshes: the nearest one counts.
    double best = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < references.size(); ++i) {
        QEL_MeshAdapter_ptr mesh(references[i]);
        QEL_3dPoint c;
        if (mesh.IsValid() && mesh->getClosestPoint(g, c))
            best = std::min(best, g.Dist(c));
    }
    cycle.referenceDistance = std::isfinite(best) ? best : 0.0;
    return cycle.referenceDistance;
}

void QEL_SurfacesFromCurveNetAlgorithm::loopsFromGraph(Graph& graph, Loops& loops)
{
    // Mark counts are neither read nor raised here, so a second call on the same graph appends the
    // same loops again.
    for (const EdgeHandle& e : graph.getLoopEdges())
        loops.push_back({e});
}
