// Draws one of the built-in shapes at its object's placement, with a material.
//
// Renderers share their material until one of them asks for its own with material(): from
// then on that renderer draws with its private copy and changes to it touch nobody else.
#pragma once

#include <memory>

#include "pb/core/Component.h"
#include "pb/render/Material.h"

namespace pb {

// Unit shapes around the object's origin: a sphere and a cylinder of diameter 1, a cube of
// side 1, a quad and a disc of size 1 in the x-y plane facing -z, a capsule 2 tall.
enum class MeshShape { Sphere, Cube, Quad, Cylinder, Disc, Capsule };

class MeshRenderer : public Behaviour<MeshRenderer> {
public:
    MeshRenderer() = default;
    // A copy shares the original's material, whether or not that was the original's own:
    // asking the copy for material() gives the copy its own.
    MeshRenderer(const MeshRenderer& o)
        : Behaviour(o), shape_(o.shape_), material_(o.material_), sortingOrder_(o.sortingOrder_) {}

    MeshShape shape() const { return shape_; }
    void setShape(MeshShape s) { shape_ = s; }

    // The material as assigned, possibly shared with other renderers (may be null: the
    // renderer's default look).
    const std::shared_ptr<Material>& sharedMaterial() const { return material_; }
    void setSharedMaterial(std::shared_ptr<Material> m);
    // This renderer's own material: the first call replaces the shared one by a copy of it
    // (a default material when there is none) and returns it; later calls return the same.
    const std::shared_ptr<Material>& material();
    // Assigns `m` as given (shared with whoever else holds it); material() still makes a
    // private copy the first time it is asked for.
    void setMaterial(std::shared_ptr<Material> m) { setSharedMaterial(std::move(m)); }
    // Whether the current material is this renderer's own copy.
    bool hasOwnMaterial() const { return ownsMaterial_; }

    // Among renderers at one distance from the camera, a higher order is drawn over a lower
    // one; nearer renderers are always drawn over farther ones.
    int sortingOrder() const { return sortingOrder_; }
    void setSortingOrder(int order) { sortingOrder_ = order; }

private:
    MeshShape shape_ = MeshShape::Cube;
    std::shared_ptr<Material> material_;
    bool ownsMaterial_ = false;
    int sortingOrder_ = 0;
};

}  // namespace pb
