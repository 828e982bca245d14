#pragma once

#include <cstdint>

// Small enumerations shared by every geometric interface. Their values are fixed: they index
// tables, are stored in records and compared as plain integers, so each is a signed 32-bit type
// that also carries values outside its named enumerators.

/// The one-sided limit in which a quantity at a parameter t is taken.
enum QEL_LimitSide : std::int32_t {
    /// The piece ending at t (parameters approaching t from below).
    QEL_LIMIT_FROM_BELOW = 0,
    /// The piece starting at t (parameters approaching t from above).
    QEL_LIMIT_FROM_ABOVE = 1
};

/// An end of a curve or of a parameter range.
enum QEL_CurveSide : std::int32_t {
    QEL_CURVE_START = 0,
    QEL_CURVE_END = 1,
    /// As an argument: both ends. As a result: neither end (also written when a query fails).
    QEL_CURVE_BOTH_ENDS = -1,
    QEL_CURVE_NEITHER_END = -1
};

/// A surface parameter direction.
enum QEL_ParamDirection : std::int32_t {
    QEL_PARAM_U = 0,
    QEL_PARAM_V = 1,
    QEL_PARAM_BOTH = -1
};

/// A side of a rectangular surface domain, counted counterclockwise from v = v_min.
enum QEL_SurfaceSide : std::int32_t {
    QEL_SIDE_V_MIN = 0,
    QEL_SIDE_U_MAX = 1,
    QEL_SIDE_V_MAX = 2,
    QEL_SIDE_U_MIN = 3,
    QEL_SIDE_NONE = -1
};

/// How a parameter-space curve lies in a surface domain: a sum of the flags below. The values
/// that occur are 0, 1, 2, 5, 6, 9 and 10.
enum QEL_IsoparametricType : std::int32_t {
    QEL_ISO_NONE = 0,
    /// u is constant along the curve (it runs in the v direction).
    QEL_ISO_U_CONSTANT = 1,
    /// v is constant along the curve (it runs in the u direction).
    QEL_ISO_V_CONSTANT = 2,
    /// The constant parameter is the first stored bound of its domain.
    QEL_ISO_AT_FIRST_BOUND = 4,
    /// The constant parameter is the second stored bound of its domain.
    QEL_ISO_AT_SECOND_BOUND = 8
};

/// A coordinate axis; the value is the coordinate index.
enum QEL_Direction : std::int32_t {
    QEL_AXIS_X = 0,
    QEL_AXIS_Y = 1,
    QEL_AXIS_Z = 2,
    QEL_AXIS_NONE = -1
};

/// The parameter direction held constant along a side: v for sides 0 and 2, u for 1 and 3;
/// QEL_PARAM_BOTH for a value that names no side.
constexpr QEL_ParamDirection QEL_getSideDirection(QEL_SurfaceSide side)
{
    return side == QEL_SIDE_V_MIN || side == QEL_SIDE_V_MAX ? QEL_PARAM_V
           : side == QEL_SIDE_U_MAX || side == QEL_SIDE_U_MIN ? QEL_PARAM_U
                                                              : QEL_PARAM_BOTH;
}

/// Which stored bound of that direction's domain a side lies on: 0 for the first (sides 0 and 3),
/// 1 for the second (sides 1 and 2); -1 for a value that names no side.
constexpr int QEL_getSideBound(QEL_SurfaceSide side)
{
    return side == QEL_SIDE_V_MIN || side == QEL_SIDE_U_MIN ? 0
           : side == QEL_SIDE_U_MAX || side == QEL_SIDE_V_MAX ? 1
                                                              : -1;
}

/// The side an iso-parametric type lies on: 5 -> u_min, 9 -> u_max, 6 -> v_min, 10 -> v_max;
/// every other value lies on no side.
constexpr QEL_SurfaceSide QEL_getSurfaceSideOf(QEL_IsoparametricType type)
{
    switch (static_cast<std::int32_t>(type)) {
    case QEL_ISO_U_CONSTANT | QEL_ISO_AT_FIRST_BOUND: return QEL_SIDE_U_MIN;
    case QEL_ISO_U_CONSTANT | QEL_ISO_AT_SECOND_BOUND: return QEL_SIDE_U_MAX;
    case QEL_ISO_V_CONSTANT | QEL_ISO_AT_FIRST_BOUND: return QEL_SIDE_V_MIN;
    case QEL_ISO_V_CONSTANT | QEL_ISO_AT_SECOND_BOUND: return QEL_SIDE_V_MAX;
    default: return QEL_SIDE_NONE;
    }
}
