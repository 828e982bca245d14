#pragma once

#include "qel/foundation/List.h"
#include "qel/foundation/Matrix.h"
#include "qel/foundation/TriangleGrid.h"
#include "qel/math/2dPoint.h"
#include "qel/math/2fPoint.h"
#include "qel/math/3dPoint.h"

/// Nets of points and vectors: control nets of surfaces, nets of derivatives, matrices of nets
/// (the control nets of Bezier patches) and the triangular nets of triangle patches.
///@{
QEL_DECLARE_MATRIX(QEL_2dPoint, ListOfQEL_2dPoint);
QEL_DECLARE_MATRIX(QEL_2dVector, ListOfQEL_2dVector);
QEL_DECLARE_MATRIX(QEL_2fVector, ListOfQEL_2fVector);
QEL_DECLARE_MATRIX(QEL_3dPoint, ListOfQEL_3dPoint);
QEL_DECLARE_MATRIX(QEL_3dVector, ListOfQEL_3dVector);
///@}

QEL_DECLARE_LIST(MatrixOfQEL_3dPoint)
QEL_DECLARE_MATRIX(MatrixOfQEL_3dPoint, ListOfMatrixOfQEL_3dPoint);

QEL_DECLARE_TRIANGLE_GRID(QEL_3dPoint);
QEL_DECLARE_TRIANGLE_GRID(QEL_3dVector);
QEL_DECLARE_LIST(TriangleGridOfQEL_3dPoint)
