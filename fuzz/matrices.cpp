// Random sequences of matrix operations against a plain model (rows of cells, each either a known
// value or unknown where an operation exposes spare slots), followed by random small systems for
// the linear solvers. Any difference from the model, any out-of-bounds access and any true
// Cholesky result from a factorisation with a non-finite pivot end the run.
#include "FuzzInput.h"
#include "qel/foundation/MatrixOfDouble.h"
#include "qel/math/BandMatrixSolver.h"
#include "qel/math/CholeskySolver.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Tests the matrix class and the linear solvers, the first input byte choosing which. The matrix
// run applies up to 64 operations to a matrix and to a model of cells, and after each one check
// compares the shape and every known cell. Cells whose content an operation leaves open are marked
// unknown and skipped in the comparison. The solver run has no model: it feeds small random
// systems to the solvers and checks only the diagonal of a successful decomposition.
struct Cell {
    bool known;
    double value;
};
using Model = std::vector<std::vector<Cell>>;

// A model without rows cannot tell its width, so a 0 x 5 matrix needs the 5 from the fallback.
size_t columnsOf(const Model& model, size_t fallback) { return model.empty() ? fallback : model[0].size(); }

// Equal as the matrix compares, NaN matching NaN: a symmetric matrix may hold 0.0 and -0.0 in
// mirrored cells and is then left as it is by Transpose.
bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// The columns argument matters only while the model has no rows.
void check(const QEL_MatrixOfDouble& m, const Model& model, size_t columns)
{
    FUZZ_CHECK(m.rowCount() == model.size());
    FUZZ_CHECK(m.columnCount() == columnsOf(model, columns));
    for (size_t i = 0; i < model.size(); ++i)
        for (size_t j = 0; j < model[i].size(); ++j)
            FUZZ_CHECK(!model[i][j].known || same(m(i, j), model[i][j].value));
}

QEL_ListOfDouble drawList(FuzzInput& in, size_t size)
{
    QEL_ListOfDouble list;
    for (size_t k = 0; k < size; ++k)
        list.Append(in.number());
    return list;
}

// Mostly the right length, sometimes one off.
size_t drawLength(FuzzInput& in, size_t right)
{
    // Six of eight byte remainders give the right length; for 4 the others give 5 and 3. Zero
    // stays zero instead of wrapping around.
    switch (in.byte() % 8) {
    case 0: return right + 1;
    case 1: return right > 0 ? right - 1 : 0;
    default: return right;
    }
}

void matrixOperations(FuzzInput& in)
{
    QEL_MatrixOfDouble m;
    Model model;
    size_t columns = 0;  // the column count while the model has no rows
    for (int step = 0; step < 64 && !in.empty(); ++step) {
        // The shape before the operation; the cases below rely on it after m has already changed.
        const size_t rows = model.size(), cols = columnsOf(model, columns);
        switch (in.byte() % 16) {
        case 0: {
            const size_t r = in.index(7), c = in.index(7);
            m.resize(r, c);
            // Even cells inside both the old and the new shape become unknown.
            model.assign(r, std::vector<Cell>(c, Cell{false, 0.0}));
            columns = c;
            break;
        }
        case 1: {
            const double v = in.number();
            m.SetAll(v);
            for (auto& row : model)
                for (auto& cell : row)
                    cell = Cell{true, v};
            break;
        }
        case 2: {
            // Reaches rows + 1, so indices past the end are tried as well.
            const size_t i = in.index(rows + 2);
            const QEL_ListOfDouble row = drawList(in, drawLength(in, cols));
            const bool done = m.SetRow(i, row);
            FUZZ_CHECK(done == (i < rows && row.size() == cols));
            // After a refusal the model stays as it was, so the check after the switch also proves
            // that the matrix was not touched.
            if (done)
                for (size_t j = 0; j < cols; ++j)
                    model[i][j] = Cell{true, row[j]};
            break;
        }
        case 3: {
            const size_t pos = in.index(rows + 2);
            const QEL_ListOfDouble row = drawList(in, drawLength(in, cols));
            m.InsertRowAt(pos, row);
            // The insertion reports nothing here; whether it took place shows in the next check.
            // The length must match even when there are no rows yet.
            if (pos <= rows && row.size() == cols) {
                std::vector<Cell> cells;
                for (size_t j = 0; j < cols; ++j)
                    cells.push_back(Cell{true, row[j]});
                model.insert(model.begin() + std::ptrdiff_t(pos), cells);
                columns = cols;
            }
            break;
        }
        case 4: {
            const size_t pos = in.index(cols + 2);
            const QEL_ListOfDouble column = drawList(in, drawLength(in, rows));
            m.InsertColumnAt(pos, column);
            if (pos <= cols && column.size() == rows) {
                // Without rows the loop does nothing, yet an accepted empty column still widens
                // the matrix: 0 x 2 becomes 0 x 3.
                for (size_t i = 0; i < rows; ++i)
                    model[i].insert(model[i].begin() + std::ptrdiff_t(pos), Cell{true, column[i]});
                columns = cols + 1;
            }
            break;
        }
        case 5:
            m.PrependRow();
            // A prepended row must be zero, while the appended row in the default case is unknown.
            model.insert(model.begin(), std::vector<Cell>(cols, Cell{true, 0.0}));
            columns = cols;
            break;
        case 6:
            m.PrependColumn();
            for (auto& row : model)
                row.insert(row.begin(), Cell{true, 0.0});
            columns = cols + 1;
            break;
        case 7: {
            const size_t i = in.index(rows + 1);
            FUZZ_CHECK(m.RemoveRow(i) == (i < rows));
            if (i < rows)
                model.erase(model.begin() + std::ptrdiff_t(i));
            // Keeps the width when the last row goes: 1 x 4 becomes 0 x 4.
            columns = cols;
            break;
        }
        case 8: {
            const size_t j = in.index(cols + 1);
            FUZZ_CHECK(m.RemoveColumn(j) == (j < cols));
            if (j < cols) {
                for (auto& row : model)
                    row.erase(row.begin() + std::ptrdiff_t(j));
                // Inside the condition because cols may be 0, where the subtraction would wrap.
                columns = cols - 1;
            }
            break;
        }
        case 9: {
            const size_t r = in.index(8);
            m.resizeRows(r);
            // Rows that remain keep their cells and added rows are unknown, whereas columns added
            // by resizeColumns must be zero.
            model.resize(r, std::vector<Cell>(cols, Cell{false, 0.0}));
            columns = cols;
            break;
        }
        case 10: {
            const size_t c = in.index(8);
            m.resizeColumns(c);
            for (auto& row : model)
                row.resize(c, Cell{true, 0.0});
            columns = c;
            break;
        }
        case 11: {
            m.Transpose();
            Model transposed(cols, std::vector<Cell>(rows));
            for (size_t i = 0; i < rows; ++i)
                for (size_t j = 0; j < cols; ++j)
                    transposed[j][i] = model[i][j];
            // A symmetric matrix is left as it is, which its model also is.
            model = transposed;
            // Needed when there were no columns: 3 x 0 becomes 0 x 3, and the empty model cannot
            // hold the 3.
            columns = rows;
            break;
        }
        case 12:
            if (in.byte() % 2) {
                m.reverseRows();
                std::reverse(model.begin(), model.end());
            } else {
                m.reverseColumns();
                for (auto& row : model)
                    std::reverse(row.begin(), row.end());
            }
            break;
        case 13:
            // Without a row and a column there is no valid index to draw. Equal indices are
            // allowed and must change nothing.
            if (rows > 0 && cols > 0) {
                const size_t a = in.index(rows), b = in.index(rows), c = in.index(cols), d = in.index(cols);
                m.swapRows(a, b);
                std::swap(model[a], model[b]);
                m.swapColumns(c, d);
                for (auto& row : model)
                    std::swap(row[c], row[d]);
            }
            break;
        case 14: {
            // Copies and assignments see the same elements.
            QEL_MatrixOfDouble copy(m);
            check(copy, model, cols);
            // Starts with a shape of its own, filled with 1.0, so the assignment has to replace
            // both shape and contents.
            QEL_MatrixOfDouble target(in.index(5), in.index(5), 1.0);
            target = m;
            check(target, model, cols);
            // Later steps go on with a matrix that has been through two assignments.
            m = target;
            break;
        }
        default:
            m.AppendRow();
            model.push_back(std::vector<Cell>(cols, Cell{false, 0.0}));
            columns = cols;
            break;
        }
        check(m, model, columns);
        // Unknown cells are still readable: touch them so a sanitizer sees any stray slot.
        double sum = 0.0;
        for (size_t k = 0; k < m.size(); ++k)
            sum += m[k];
        (void)sum;
    }
}

void solverRuns(FuzzInput& in)
{
    // One to six unknowns, up to two more equations than unknowns, and one or two right-hand
    // sides.
    const size_t n = 1 + in.index(6), m = n + in.index(3), k = 1 + in.index(2);
    QEL_MatrixOfDouble a(m, n, 0.0), b(m, k), x(n, k, 0.0);
    for (size_t i = 0; i < m; ++i)
        for (size_t j = 0; j < n; ++j)
            if (in.byte() % 3)
                a(i, j) = in.number();
    for (size_t q = 0; q < b.size(); ++q)
        b[q] = in.number();
    // Either the largest size_t or a number up to m * n + 1, so widths beyond the matrix are tried
    // too.
    const size_t band = in.byte() % 4 ? in.index(m * n + 2) : size_t(-1);
    const size_t normalBand = in.byte() % 2 ? in.index(n + 1) : size_t(-1);
    QEL_CholeskySolver::solve(a, b, x, band, normalBand);

    if (m == n) {
        QEL_BandMatrixSolver::solve(a, b, x, in.index(5));
        QEL_CholeskySolver::solveSymmetric(a, b, x);
        QEL_MatrixOfDouble r(n, n, 0.0);
        // A true result promises a usable diagonal. A NaN fails the first comparison, but infinity
        // would pass it, hence the second test.
        if (QEL_CholeskySolver::decomposition(a, r, in.index(n + 1)))
            for (size_t i = 0; i < n; ++i)
                FUZZ_CHECK(r(i, i) > 0.0 && std::isfinite(r(i, i)));
        QEL_MatrixOfDouble product;
        // The result goes into the matrix that is also both factors, which must be square for
        // that. It stands after the solvers because it replaces a; the next product uses the new
        // a.
        evalProduct(a, a, a);
        evalProduct(a, x, product);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    if (in.byte() % 2)
        matrixOperations(in);
    else
        solverRuns(in);
    return 0;
}
