#pragma once

class QEL_BoundingBox3d;

namespace qel_detail {

class FaceReader;

/// The exact box of the faces a reader reads: their outer loops and their surface inside the
/// trims (samples and refined extremes on a loop within 1e-5 count as inside). A trivial face
/// takes its surface's box, faces on a NURBS plane their loops' box. The box is reset first and
/// stays empty for an invalid reader.
void evalFaceBox(FaceReader const& faces, QEL_BoundingBox3d& box);

} // namespace qel_detail
