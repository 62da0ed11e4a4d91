#include "gui/model_preview_view.h"

#include "gui/qt_text.h"

#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygonF>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace ardunel {

namespace {

constexpr int kViewWidth = 260;
constexpr int kViewHeight = 150;
constexpr int kMargin = 8;
const QColor kBackground(0x2b, 0x2f, 0x38);
const QColor kModelColour(0x9c, 0xc0, 0xe8);
const QColor kLabelColour(0xc8, 0xcc, 0xd4);

using Point3 = std::array<float, 3>;

Point3 Minus(const Point3& a, const Point3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

Point3 Cross(const Point3& a, const Point3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The brightness of a face lit from above and in front, both of its sides alike: a model's
// faces may point either way, and a preview has no inside to hide.
float Brightness(const Point3& a, const Point3& b, const Point3& c) {
    const Point3 normal = Cross(Minus(b, a), Minus(c, a));
    const float length =
        std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    if (!(length > 0.0f) || !std::isfinite(length))
        return 0.6f;
    const Point3 light{0.36f, -0.48f, 0.8f}; // of unit length
    const float facing =
        std::fabs(normal[0] * light[0] + normal[1] * light[1] + normal[2] * light[2]) / length;
    return 0.3f + 0.7f * facing;
}

QColor Shaded(float brightness) {
    return QColor::fromRgbF(kModelColour.redF() * brightness, kModelColour.greenF() * brightness,
                            kModelColour.blueF() * brightness);
}

// The triangles as seen along one axis: `right` and `up` are the axes on the screen, `depth`
// the one towards the eye; farther triangles come first so that nearer ones paint over them.
std::vector<ModelPreviewView::FlatTriangle>
Flattened(const std::vector<float>& triangles, int right, int up, int depth, float depthSign) {
    std::vector<ModelPreviewView::FlatTriangle> flat;
    flat.reserve(triangles.size() / 9);
    for (size_t at = 0; at + 9 <= triangles.size(); at += 9) {
        Point3 corners[3];
        for (size_t corner = 0; corner < 3; ++corner)
            for (size_t axis = 0; axis < 3; ++axis)
                corners[corner][axis] = triangles[at + corner * 3 + axis];
        ModelPreviewView::FlatTriangle triangle;
        for (size_t corner = 0; corner < 3; ++corner)
            triangle.corners[corner] = QPointF(corners[corner][right], corners[corner][up]);
        triangle.depth =
            depthSign * (corners[0][depth] + corners[1][depth] + corners[2][depth]) / 3.0f;
        triangle.colour = Shaded(Brightness(corners[0], corners[1], corners[2]));
        flat.push_back(triangle);
    }
    std::stable_sort(flat.begin(), flat.end(),
                     [](const auto& a, const auto& b) { return a.depth < b.depth; });
    return flat;
}

QRectF Bounds(const std::vector<ModelPreviewView::FlatTriangle>& triangles) {
    if (triangles.empty())
        return {};
    double left = triangles[0].corners[0].x(), right = left;
    double top = triangles[0].corners[0].y(), bottom = top;
    for (const auto& triangle : triangles) {
        for (const QPointF& corner : triangle.corners) {
            left = std::min(left, corner.x());
            right = std::max(right, corner.x());
            top = std::min(top, corner.y());
            bottom = std::max(bottom, corner.y());
        }
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// Draws the triangles fitted into `area`, their up axis pointing up the screen.
void PaintView(QPainter& painter, const std::vector<ModelPreviewView::FlatTriangle>& triangles,
               const QRectF& area, const QString& label) {
    painter.setPen(kLabelColour);
    painter.drawText(area.adjusted(4, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, label);
    const QRectF room = area.adjusted(kMargin, kMargin + 12, -kMargin, -kMargin);
    const QRectF bounds = Bounds(triangles);
    // A flat model (a floor seen from the side) has no height: it is fitted by its width alone.
    const double width = std::max(bounds.width(), 1e-12);
    const double height = std::max(bounds.height(), 1e-12);
    const double scale = std::min(room.width() / width, room.height() / height);
    if (!std::isfinite(scale) || scale <= 0.0)
        return;
    const QPointF centre = bounds.center();
    painter.save();
    painter.translate(room.center());
    painter.scale(scale, -scale);
    painter.translate(-centre);
    for (const auto& triangle : triangles) {
        // A cosmetic pen of the face's own colour closes the seams between faces and keeps a
        // face seen edge-on visible as a line.
        painter.setPen(QPen(triangle.colour, 0));
        painter.setBrush(triangle.colour);
        painter.drawPolygon(triangle.corners.data(), 3);
    }
    painter.restore();
}

} // namespace

class ModelPreviewView::Canvas : public QWidget {
public:
    Canvas(const ModelPreviewView& view, QWidget* parent) : QWidget(parent), view_(view) {
        setFixedSize(kViewWidth, 2 * kViewHeight);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Thousands of triangles take a noticeable moment to draw: they are drawn once, and
        // every later paint (the dialog moved, uncovered, refocused) copies the picture.
        const QSize pixels = size() * devicePixelRatio();
        if (drawn_.size() != pixels)
            drawn_ = Draw(pixels);
        QPainter(this).drawImage(rect(), drawn_);
    }

private:
    QImage Draw(const QSize& pixels) const {
        QImage image(pixels, QImage::Format_RGB32);
        image.setDevicePixelRatio(devicePixelRatio());
        QPainter painter(&image);
        painter.fillRect(rect(), kBackground);
        painter.setRenderHint(QPainter::Antialiasing, false);
        const QRectF above(0, 0, width(), height() / 2.0);
        const QRectF side(0, height() / 2.0, width(), height() / 2.0);
        PaintView(painter, view_.fromAbove_, above, QStringLiteral("From above"));
        PaintView(painter, view_.fromSide_, side, QStringLiteral("From the side"));
        painter.setPen(kLabelColour.darker(160));
        painter.drawLine(above.bottomLeft(), above.bottomRight());
        return image;
    }

    const ModelPreviewView& view_;
    QImage drawn_;
};

ModelPreviewView::ModelPreviewView(const ModelPreview& preview, QWidget* parent)
    : QWidget(parent),
      // The level's +Z is up. From above, +X runs right and +Y up the screen, the highest faces
      // nearest; from the side the eye looks along +Y, so the faces of least Y are nearest.
      fromAbove_(Flattened(preview.triangles, 0, 1, 2, 1.0f)),
      fromSide_(Flattened(preview.triangles, 0, 2, 1, -1.0f)),
      caption_(new QLabel(TextFromBytes(preview.caption), this)),
      noPreview_(new QLabel(QStringLiteral("No preview"), this)),
      picture_(new Canvas(*this, this)) {
    caption_->setWordWrap(true);
    caption_->setMaximumWidth(kViewWidth);
    noPreview_->setAlignment(Qt::AlignCenter);
    noPreview_->setFrameShape(QFrame::StyledPanel);
    noPreview_->setFixedSize(kViewWidth, 2 * kViewHeight);
    const bool hasTriangles = !fromAbove_.empty();
    picture_->setVisible(hasTriangles);
    noPreview_->setVisible(!hasTriangles);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(picture_);
    layout->addWidget(noPreview_);
    layout->addWidget(caption_);
    layout->addStretch(1);
}

} // namespace ardunel
