/*
 * Gives the controls a common set of enums, with constexpr helpers for the ones used as bit sets,
 * since a scoped enum has no `|` or `&` of its own.
 */
#pragma once

#include <cstdint>

// The small value kinds that several controls share. Raw values follow the platform's where code
// hands them around as numbers (orientations, spinner styles).
namespace platform::ui {

enum class TextAlignment { Natural, Left, Center, Right, Justified };

enum class ContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Redraw, Center, Top, Bottom, Left, Right };

// Flags: a control's state is a combination; `Normal` is none of them.
enum class ControlState : unsigned { Normal = 0, Highlighted = 1u << 0, Disabled = 1u << 1, Selected = 1u << 2 };
// The result may be a value without an enumerator: Highlighted | Selected is 1 | 4 = 5.
constexpr ControlState operator|(ControlState a, ControlState b) {
    return static_cast<ControlState>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

// Flags: one registration may cover several events.
enum class ControlEvent : unsigned {
    TouchDown = 1u << 0,
    TouchUpInside = 1u << 6,
    ValueChanged = 1u << 12,
    EditingDidBegin = 1u << 16,
    EditingChanged = 1u << 17,
    EditingDidEnd = 1u << 18,
    EditingDidEndOnExit = 1u << 19,
};
constexpr ControlEvent operator|(ControlEvent a, ControlEvent b) {
    return static_cast<ControlEvent>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
// True when the two share at least one bit. With a combined `e` it therefore asks whether some of
// its events are in `set`, not whether all are.
constexpr bool contains(ControlEvent set, ControlEvent e) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(e)) != 0;
}

enum class KeyboardType { Default, AsciiCapable, NumbersAndPunctuation, URL, NumberPad, PhonePad, NamePhonePad,
                          EmailAddress, DecimalPad };
enum class ReturnKeyType { Default, Go, Next, Done, Send };

enum class ButtonType { Custom, System };

enum class BarButtonItemStyle { Plain, Done };

enum class ActivityIndicatorStyle : int { WhiteLarge = 0, White = 1, Gray = 2, Medium = 100, Large = 101 };

enum class ModalPresentationStyle { FullScreen, PageSheet, FormSheet, CurrentContext, OverFullScreen,
                                    OverCurrentContext, Automatic };

enum class AlertControllerStyle { ActionSheet, Alert };
enum class AlertActionStyle { Default, Cancel, Destructive };

enum class DeviceOrientation : int { Unknown = 0, Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 3,
                                     LandscapeRight = 4, FaceUp = 5, FaceDown = 6 };
// The landscape values are swapped against DeviceOrientation (left is 4 here, 3 there), so a plain
// cast between the two enums turns one landscape into the other.
enum class InterfaceOrientation : int { Unknown = 0, Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 4,
                                        LandscapeRight = 3 };

// Each single flag is 1 shifted by the raw value of the same InterfaceOrientation, which `allows`
// relies on; change the two enums together.
enum class InterfaceOrientationMask : unsigned {
    Portrait = 1u << 1,
    PortraitUpsideDown = 1u << 2,
    LandscapeRight = 1u << 3,
    LandscapeLeft = 1u << 4,
    Landscape = (1u << 3) | (1u << 4),
    All = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4),
    AllButUpsideDown = (1u << 1) | (1u << 3) | (1u << 4),
};
// AllButUpsideDown is 2 + 8 + 16 = 26. Portrait gives 1 << 1 = 2, which is in it;
// PortraitUpsideDown gives 1 << 2 = 4, which is not. Unknown would test bit 0 and is turned down
// first.
constexpr bool allows(InterfaceOrientationMask mask, InterfaceOrientation o) {
    return o != InterfaceOrientation::Unknown &&
           (static_cast<unsigned>(mask) & (1u << static_cast<unsigned>(o))) != 0;
}

enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };

}  // namespace platform::ui
