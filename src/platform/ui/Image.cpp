/*
 * Returns the image's own material as a shared pointer, not a copy, so writing to it changes this
 * image too.
 */
#include "pb/ui/Image.h"

namespace pb {

std::shared_ptr<Material> Image::materialForRendering() const {
    return material_;
}

}  // namespace pb
