#pragma once

#include <memory>

#include "qel/utils/detail/FaceFoot.h"

class QEL_Face_ptr;
class QEL_MultiFace_ptr;

namespace qel_detail {

/// Readers over a face and over a face set; empty for an empty pointer. The loop tests use the
/// loops' curves sampled once, on first need.
///@{
std::unique_ptr<FaceReader> readFace(QEL_Face_ptr const& face);
std::unique_ptr<FaceReader> readFaceSet(QEL_MultiFace_ptr const& faces);
///@}

} // namespace qel_detail
