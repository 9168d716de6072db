/*
 * Builds the themed alert and draws detection boxes onto a copy of a picture. The two jobs share
 * no data: showAlertMessage works from the stored configuration, and visualization only from its
 * arguments. For an alert the action is created first, coloured if the host says so, and then
 * added, and the alert is presented last.
 */
#include "common/utils/TarnLoading.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "common/utils/UIColorExtension.h"
#include "core/ConfigConstant.h"
#include "core/ConfigTables.h"
#include "platform/graphics/DrawingContext.h"
#include "platform/ui/AlertAction.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace velmora {

using platform::graphics::AffineTransform;
using platform::graphics::Color;
using platform::graphics::DrawingContext;
using platform::graphics::Image;
using platform::graphics::LineJoin;
using platform::graphics::PathDrawingMode;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::AlertAction;
using platform::ui::AlertActionStyle;
using platform::ui::AlertController;
using platform::ui::AlertControllerStyle;

TarnLoading::TarnLoading() : configManager(std::make_shared<ConfigManager>()) {}

void TarnLoading::showAlertMessage(const std::shared_ptr<platform::ui::ViewController>& vc,
                                   const std::string& titleStr, const std::string& messageStr) {
    auto alert = AlertController::make(titleStr, messageStr, AlertControllerStyle::Alert);
    auto action = AlertAction::make("ok", AlertActionStyle::Default, [](AlertAction&) {});

    // A null configManager counts as an empty configuration and gives the plain alert.
    const nlohmann::json general =
        configManager ? configManager->getClientGeneral() : nlohmann::json::object();
    if (general.empty()) {
        alert->addAction(action);
    } else {
        // A colour that is missing or not text leaves its element in the platform's look; the
        // other element is still themed.
        const nlohmann::json colors = tableIn(general, ConfigConstant::GENERAL_COLOR);
        if (auto text = textIn(colors, ConfigConstant::COLOR_ERROR_POPUP_BUTTON_TEXT)) {
            action->setValue(colorWithHexString(*text, 1.0), "titleTextColor");
        }
        alert->addAction(action);
        if (auto text = textIn(colors, ConfigConstant::COLOR_ERROR_POPUP_TEXT)) {
            alert->view()->setTintColor(colorWithHexString(*text, 1.0));
        }
    }

    // Without a controller to present from, the alert is dropped and nothing is shown.
    if (vc) vc->present(alert, true);
}

Image TarnLoading::visualization(const Image& image,
                                 const std::vector<DetectedObjectObservation>& observations) const {
    const Size size = image.size();
    // Rounds a fractional side up so that the picture's edge still has a pixel: 100.2 points give
    // 101. Zero, negative, oversized and NaN sides all fail the range test and give 0, which also
    // keeps the cast to int within range.
    const auto pixels = [](double points) {
        const double side = std::ceil(points);
        return side >= 1 && side <= INT_MAX ? static_cast<int>(side) : 0;
    };
    auto context = DrawingContext::create(pixels(size.width), pixels(size.height), true);
    if (!image.hasBitmap() || !context) return image;

    // Turns the y axis top-down and places the unit square on the picture: (x, y) goes to
    // (x * width + 1, height * (1 - y)). The shift of one point to the right is the boxes' place.
    const AffineTransform box = AffineTransform::scale(size.width, size.height)
                                    .concatenating(AffineTransform::translation(1, -size.height))
                                    .concatenating(AffineTransform::scale(1, -1));

    context->drawImage(image, Rect(0, 0, size.width, size.height));
    context->saveState();
    context->setLineWidth(2.0);
    context->setLineJoin(LineJoin::Round);
    context->setStrokeColor(Color::black());
    context->setFillColor({0, 1, 0, 0.3});
    for (const DetectedObjectObservation& observation : observations) {
        const Rect& r = observation.boundingBox;
        // On a 200 by 100 picture, a box from (0.25, 0.1) to (0.75, 0.3) lands between x 51 and
        // 151 and between y 90 and 70.
        const Point corners[] = {box.apply({r.minX(), r.minY()}), box.apply({r.maxX(), r.minY()}),
                                 box.apply({r.maxX(), r.maxY()}), box.apply({r.minX(), r.maxY()})};
        double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
        // The flip of the y axis makes the box's lower edge the larger y, so the extremes are
        // searched over all four corners. The box above becomes the rectangle at (51, 70), 100
        // wide and 20 high, with no negative side.
        for (const Point& p : corners) {
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
        // The boxes collect in one path that is painted once after the loop, so the translucent
        // green is not laid twice where boxes overlap. An empty list leaves just the copied
        // picture.
        context->addRect(Rect(x0, y0, x1 - x0, y1 - y0));
    }
    context->drawPath(PathDrawingMode::FillStroke);
    context->restoreState();
    return context->makeImage();
}

}  // namespace velmora
