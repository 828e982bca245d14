#pragma once

#include <vector>

#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Geometry3d.h"
#include "qel/math/3dPoint.h"
#include "qel/operators/UndirectedGraph.h"

/// Finds the loops of curves in a curve network that bound surface patches. The host runs the
/// pipeline on its own curve list and graph: refineCurves (split where curves touch or cross),
/// graphFromCurves, refineGraph (drop loose curves), cyclesFromGraph (chordless cycles, shortest
/// first, each curve bounding at most two loops), loopsFromGraph (closed single curves). The graph
/// keeps the loop counts of its curves, so a second cyclesFromGraph sees the curves already used.
class QEL_SurfacesFromCurveNetAlgorithm {
public:
    /// What an edge of the graph carries: its curve and values of it.
    struct EdgeData {
        int markCount = 0; ///< accepted loops using this curve
        QEL_Curve3d_ptr curve; ///< the curve of the edge (shared)
        double arcLength = 0.0; ///< the curve's arc length
        QEL_3dPoint startPoint = QEL_3dPoint::Origin; ///< the curve's start point
        QEL_3dPoint midPoint = QEL_3dPoint::Origin; ///< the curve's point at its middle parameter
        QEL_3dPoint thirdPoint = QEL_3dPoint::Origin; ///< free for the host
    };
    /// The curve net as a graph of end points and curve edges, its edge handles, and loops as lists
    /// of edges.
    ///@{
    using Graph = QEL_UndirectedGraph<QEL_3dPoint, EdgeData>;
    using EdgeHandle = Graph::EdgeHandle;
    using Loops = std::vector<std::vector<EdgeHandle>>;
    ///@}

    /// A candidate loop: its edges and cached measures.
    struct Cycle {
        double arcLength = 0.0;         ///< cache, 0 = not computed
        double referenceDistance = 0.0; ///< cache, 0 = not computed
        std::vector<EdgeHandle> edges;  ///< the edges in order around the loop
    };

    /// A collection of static functions: assignments copy nothing.
    ///@{
    QEL_SurfacesFromCurveNetAlgorithm& operator=(const QEL_SurfacesFromCurveNetAlgorithm&) = default;
    QEL_SurfacesFromCurveNetAlgorithm& operator=(QEL_SurfacesFromCurveNetAlgorithm&&) = default;
    ///@}

    /// Each curve split where another (unsplit) curve meets its interior within tolerance.
    static bool refineCurves(ListOfQEL_Curve3d_ptr& curves, double tolerance);
    /// One edge per curve between its merged end vertices; false at the first curve that is empty
    /// or not valid (the curves before it stay in the graph).
    static bool graphFromCurves(const ListOfQEL_Curve3d_ptr& curves, Graph& graph, const double& tolerance);
    /// Removes the chains and trees of curves hanging off the loops of the graph; always true.
    static bool refineGraph(Graph& graph);
    /// Appends the accepted chordless cycles of 3 to maxLength edges; below 3 (negative included)
    /// none. Only mesh adapters among the references are used: cycles nearer to them come first.
    static bool cyclesFromGraph(Graph& graph, Loops& loops, const ListOfQEL_Geometry3d_ptr& references,
                                const int& maxLength);
    /// Appends a one-edge loop for every closed single curve.
    static void loopsFromGraph(Graph& graph, Loops& loops);

    /// Appends the parameters of a where b meets a within tolerance, away from a's ends.
    static void detectCurveSplitParameters(QEL_Curve3d_ptr& a, QEL_Curve3d_ptr& b, std::vector<double>& parameters,
                                           double tolerance);
    /// Sorted; of values closer than twice the tolerance (a distance, applied to parameters as it
    /// is) the first of each group stays.
    static void sortAndUniquifyCurveSplitParameters(std::vector<double>& parameters, const double& tolerance);
    /// Appends the pieces between the parameters strictly inside the domain and the rest; nothing
    /// for an empty parameter list.
    static void splitCurveAtParameters(const QEL_Curve3d& curve, const std::vector<double>& parameters,
                                       std::vector<QEL_Curve3d_ptr>& pieces);

private:
    static bool addCurve(Graph& graph, const QEL_Curve3d_ptr& curve, const double& tolerance);
    static bool pointEqual(const QEL_3dPoint& a, QEL_3dPoint b, double tolerance);
    static bool cycleLengthComperator(const Cycle& a, const Cycle& b);
    static double getCycleArchLength(Cycle& cycle);
    static int getMarkCount(Cycle& cycle);
    static double getReferenceDistance(Cycle& cycle, const ListOfQEL_Geometry3d_ptr& references);
    static bool gotDoubleMarkedEdge(Cycle& cycle);
    static void markEdges(Cycle& cycle);
    static void processCandidateRange(size_t first, size_t last, std::vector<Cycle>& cycles, Loops& loops,
                                      const ListOfQEL_Geometry3d_ptr& references);
};
