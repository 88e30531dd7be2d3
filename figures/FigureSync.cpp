/*
 * Provides one shared sink, created on first use, whose operations do nothing.
 */
#include "figures/FigureSync.h"

namespace Kelvo3D::Figures {

FigureSync& FigureSync::Offline() {
    static FigureSync offline;
    return offline;
}

}  // namespace Kelvo3D::Figures
