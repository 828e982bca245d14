#pragma once

#include <cstddef>

#include "qel/foundation/ListOfBool.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/foundation/Matrix.h"

/// The matrices of flags and numbers; their rows and columns are the named number lists.
///@{
QEL_DECLARE_MATRIX(bool, QEL_ListOfBool);
QEL_DECLARE_MATRIX(int, QEL_ListOfInt);
QEL_DECLARE_MATRIX(size_t, QEL_ListOfSizeType);
QEL_DECLARE_MATRIX(double, QEL_ListOfDouble);
///@}

// A named matrix over MatrixOf<X> that adds a constructor filling every cell with one value.
// Its moves copy and leave the source as it was.
#define QEL_DECLARE_FILLED_MATRIX(Name, X)                                                         \
    class Name : public MatrixOf##X {                                                              \
    public:                                                                                        \
        Name() = default;                                                                          \
        Name(size_t rows, size_t columns, X value) : MatrixOf##X(rows, columns) { SetAll(value); } \
        Name(const Name& other) = default;                                                         \
        Name& operator=(const Name& other) = default;                                              \
    }

QEL_DECLARE_FILLED_MATRIX(QEL_MatrixOfBool, bool);
QEL_DECLARE_FILLED_MATRIX(QEL_MatrixOfInt, int);
QEL_DECLARE_FILLED_MATRIX(QEL_MatrixOfSizeType, size_t);
