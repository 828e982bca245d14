#include "qel/math/detail/CoordinateTuple.h"

#include "qel/foundation/String.h"

void qel_detail::appendCoordinates(QEL_String& text, bool append, const double* coordinates, std::size_t count)
{
    if (!append)
        text = "";
    text += "( ";
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            text += ", ";
        text += QEL_String(coordinates[i]);
    }
    text += " )";
}
