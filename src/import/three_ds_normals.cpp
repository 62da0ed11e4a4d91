#include "import/three_ds_normals.h"

#include <cmath>
#include <cstdint>
#include <lib3ds/vector.h>
#include <unordered_set>
#include <vector>

namespace ardunel {

namespace {

bool NamesExistingPoints(const Lib3dsFace& face, size_t points) {
    return face.points[0] < points && face.points[1] < points && face.points[2] < points;
}

// For each point, the faces whose corners name it, the latest corner first: the order in
// which lib3ds sums the normals around a point, which decides how the sum rounds.
class CornersAtPoints {
public:
    CornersAtPoints(std::span<const Lib3dsFace> faces, size_t points) : start_(points + 1, 0) {
        for (const Lib3dsFace& face : faces)
            if (NamesExistingPoints(face, points))
                for (Lib3dsWord point : face.points)
                    ++start_[point + 1];
        for (size_t point = 0; point < points; ++point)
            start_[point + 1] += start_[point];
        faces_.resize(start_[points]);
        std::vector<size_t> next(start_.begin(), start_.end() - 1);
        for (size_t i = faces.size(); i-- > 0;) {
            if (!NamesExistingPoints(faces[i], points))
                continue;
            for (int corner = 2; corner >= 0; --corner)
                faces_[next[faces[i].points[corner]]++] = static_cast<uint32_t>(i);
        }
    }

    std::span<const uint32_t> At(size_t point) const {
        return std::span(faces_).subspan(start_[point], start_[point + 1] - start_[point]);
    }

private:
    std::vector<size_t> start_;
    std::vector<uint32_t> faces_;
};

// lib3ds's vector functions take no const arguments but change only their first.
float* Writable(const float* vector) {
    return const_cast<float*>(vector);
}

// The normal lib3ds gives a corner of `face`: the normals of the faces around the point that
// share a smoothing group with it, each direction counted once, summed and normalised; a face
// in no group keeps its own normal. lib3ds's own functions do the arithmetic, so that every
// result rounds as it would there.
void CornerNormal(const Lib3dsFace& face, std::span<const Lib3dsFace> faces,
                  std::span<const uint32_t> around, std::vector<const float*>& counted,
                  Lib3dsVector normal) {
    if (face.smoothing == 0) {
        lib3ds_vector_copy(normal, Writable(face.normal));
        lib3ds_vector_normalize(normal);
        return;
    }
    lib3ds_vector_zero(normal);
    counted.clear();
    for (uint32_t index : around) {
        float* other = Writable(faces[index].normal);
        bool alreadyCounted = false;
        for (const float* seen : counted)
            if (std::fabs(lib3ds_vector_dot(Writable(seen), other) - 1.0) < 1e-5) {
                alreadyCounted = true;
                break;
            }
        if (!alreadyCounted && (face.smoothing & faces[index].smoothing) != 0) {
            lib3ds_vector_add(normal, normal, other);
            counted.push_back(other);
        }
    }
    lib3ds_vector_normalize(normal);
}

bool IsFinite(const Lib3dsVector vector) {
    return std::isfinite(vector[0]) && std::isfinite(vector[1]) && std::isfinite(vector[2]);
}

} // namespace

void SmoothingGroupNormals(std::span<const Lib3dsFace> faces, std::span<ThreeDsVertex> vertices) {
    CornersAtPoints corners(faces, vertices.size());
    std::vector<const float*> counted;
    // Groups already found to overflow at the current point: every corner of such a group
    // there comes out the same, so none needs computing again.
    std::unordered_set<Lib3dsDword> overflowing;
    for (size_t point = 0; point < vertices.size(); ++point) {
        std::span<const uint32_t> around = corners.At(point);
        overflowing.clear();
        // The corner written last decides; one that overflows leaves the one before it.
        for (uint32_t index : around) {
            const Lib3dsFace& face = faces[index];
            if (face.smoothing != 0 && overflowing.count(face.smoothing) != 0)
                continue;
            Lib3dsVector normal;
            CornerNormal(face, faces, around, counted, normal);
            if (IsFinite(normal)) {
                vertices[point].normal = {normal[0], normal[1], normal[2]};
                break;
            }
            if (face.smoothing != 0)
                overflowing.insert(face.smoothing);
        }
    }
}

} // namespace ardunel
