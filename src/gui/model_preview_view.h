#pragma once

#include "ui/user_interface.h"

#include <QColor>
#include <QPointF>
#include <QWidget>
#include <array>
#include <vector>

class QLabel;

namespace ardunel {

// The model about to be imported, drawn flat-shaded from above and from the side, each fitted
// to its half of the picture, with a caption naming the file, its meshes and triangles. A model
// without triangles shows "No preview" instead of the picture.
class ModelPreviewView : public QWidget {
public:
    explicit ModelPreviewView(const ModelPreview& preview, QWidget* parent = nullptr);

    // One triangle as a view sees it: its corners on the view's plane, and its shade.
    struct FlatTriangle {
        std::array<QPointF, 3> corners;
        float depth = 0.0f; // farther from the eye is smaller
        QColor colour;
    };

    int TriangleCount() const { return static_cast<int>(fromAbove_.size()); }
    QLabel& Caption() { return *caption_; }
    QLabel& NoPreview() { return *noPreview_; }
    // The widget the two views are painted on.
    QWidget& Picture() { return *picture_; }

private:
    class Canvas;

    std::vector<FlatTriangle> fromAbove_;
    std::vector<FlatTriangle> fromSide_;
    QLabel* caption_;
    QLabel* noPreview_;
    QWidget* picture_;
};

} // namespace ardunel
